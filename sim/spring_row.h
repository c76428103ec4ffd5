// SpringRow: what a spring's force is formed from besides its ends' motion,
// in 24 bytes where a Spring takes 72: its four constants, in the order the
// Spring holds them, and its ends as mass indices. A step that reads rows in
// place of the springs streams a third of the bytes; the rows must be taken
// again whenever a spring's constants change.
#pragma once

struct SpringRow {
  float restLength;
  float maxLength;
  float ks;
  float kd;
  int a;  // massA's index
  int b;  // massB's index
};
