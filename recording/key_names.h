// Key names: how a recording writes the keys of InputEvent, so that a
// recording still reads the same if the enumeration gains keys.
//
//   0 .. 9, KP0 .. KP9, A .. Z, F1 .. F12, Tab, Escape, Other
//   buttons: Left, Middle, Right, Other
#pragma once

#include <string>

#include "core/input_event.h"

std::string keyName(Key key);
bool keyFromName(const std::string& name, Key& key);  // false for no key's name

std::string buttonName(MouseButton button);
bool buttonFromName(const std::string& name, MouseButton& button);
