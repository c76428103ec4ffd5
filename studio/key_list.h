// KeyList: every key of quivel-studio, quivel's own first, as the help list
// over the scene shows them. Each entry names the keys it describes, so a
// test can hold the list against the key tables.
#pragma once

#include <string>
#include <vector>

#include "core/input_event.h"

struct KeyHelp {
  std::vector<Key> keys;  // the keys the entry describes; empty for the mouse
  std::string name;       // as shown: "Keypad 8 2", "F5"
  const char* does;
};

struct KeyList {
  std::vector<KeyHelp> quivel;  // quivel's table, as in quivel
  std::vector<KeyHelp> studio;  // the studio's own, on top
};

const KeyList& studioKeyList();
