// SpringStretch: the largest length / restLength over springs taken in slot
// order, as one pass over them finds it. A spring without a rest length
// (restLength <= 0) is passed over; the first ratio that is NaN, in slot
// order, stands for all of them, since the largest is then not known. Runs
// of springs measured apart and joined in slot order give the one pass's
// answer, so the springs can be measured on several threads.
#pragma once

class Spring;

// length / restLength of a spring's ends as they stand, the length in double
// (Vector3::length), as the lab's figures form it.
double stretchRatio(const Spring& spring);

struct SpringStretch {
  bool measured = false;  // a ratio that is not NaN was taken
  double largest = 0.0;   // the largest such ratio
  int firstNaN = -1;      // the first spring whose ratio was NaN; -1 if none

  // Spring `index`'s ratio, the spring coming after every one taken so far.
  void take(int index, double ratio);
  // The springs of `later`, all of which come after these.
  void join(const SpringStretch& later);
  // The one pass's answer: the first NaN's ratio, formed again from
  // springs[firstNaN] (so the ends must stand where they were measured),
  // else the largest ratio, else 0.
  double value(const Spring* springs) const;
};
