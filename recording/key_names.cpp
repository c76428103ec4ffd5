/*
 * Translates keys and mouse buttons to the names a recording holds, and back. keyFromName searches
 * by calling keyName, so the two directions cannot drift apart; the button functions share one
 * table.
 */
#include "recording/key_names.h"

namespace {

// A run of keys named by a prefix and a number or letter, in the order the
// enumeration keeps them.
struct KeyRange {
  Key first;
  int count;
  const char* prefix;
  char base;  // the first key's name character
};

// Each run relies on consecutive enumeration values: the key three past Keypad0 becomes "KP" and
// '0' + 3, so KP3.
constexpr KeyRange kRanges[] = {
    {Key::Digit0, 10, "", '0'},
    {Key::Keypad0, 10, "KP", '0'},
    {Key::A, 26, "", 'A'},
};

constexpr struct {
  Key key;
  const char* name;
} kSingles[] = {{Key::Tab, "Tab"}, {Key::Escape, "Escape"}, {Key::Other, "Other"}};

constexpr struct {
  MouseButton button;
  const char* name;
} kButtons[] = {{MouseButton::Left, "Left"},
                {MouseButton::Middle, "Middle"},
                {MouseButton::Right, "Right"},
                {MouseButton::Other, "Other"}};

}  // namespace

std::string keyName(Key key) {
  const int k = int(key);
  for (const KeyRange& r : kRanges) {
    if (k >= int(r.first) && k < int(r.first) + r.count) {
      return std::string(r.prefix) + char(r.base + (k - int(r.first)));
    }
  }
  // F10 to F12 need two digits, which a range's single character cannot give.
  if (k >= int(Key::F1) && k <= int(Key::F12)) {
    return "F" + std::to_string(k - int(Key::F1) + 1);
  }
  for (const auto& s : kSingles) {
    if (s.key == key) {
      return s.name;
    }
  }
  return "Other";
}

bool keyFromName(const std::string& name, Key& key) {
  // Needs Other to be the lowest value and Escape the highest. Starting at Other also matters
  // because keyName gives "Other" for an unnamed value too.
  for (int k = int(Key::Other); k <= int(Key::Escape); ++k) {
    if (keyName(Key(k)) == name) {
      key = Key(k);
      return true;
    }
  }
  return false;
}

std::string buttonName(MouseButton button) {
  for (const auto& b : kButtons) {
    if (b.button == button) {
      return b.name;
    }
  }
  return "Other";
}

bool buttonFromName(const std::string& name, MouseButton& button) {
  for (const auto& b : kButtons) {
    if (name == b.name) {
      button = b.button;
      return true;
    }
  }
  return false;
}
