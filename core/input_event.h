// InputEvent: a key or mouse-button event in quivel's own terms, so that the
// key table and the tools built on it never see a platform type. The shell
// makes one from each SDL key and button event (toInputEvent, app/sdl_event.h).
#pragma once

// The keys that some table acts on; every other key arrives as Key::Other.
// Each range runs in order (Digit0 .. Digit9, Keypad0 .. Keypad9, A .. Z,
// F1 .. F12), so a key can be formed as an offset from the range's first.
// clang-format off
enum class Key {
  Other,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Tab,
  Escape,
};
// clang-format on

enum class MouseButton { Other, Left, Middle, Right };

struct InputEvent {
  enum class Kind { KeyDown, KeyUp, ButtonDown, ButtonUp };
  Kind kind = Kind::KeyDown;
  Key key = Key::Other;                     // for KeyDown and KeyUp
  MouseButton button = MouseButton::Other;  // for ButtonDown and ButtonUp
  bool shift = false;                       // a Shift key was held; quivel's table never reads it

  bool isKey() const { return kind == Kind::KeyDown || kind == Kind::KeyUp; }
  bool pressed(Key which) const { return kind == Kind::KeyDown && key == which; }
};

inline InputEvent keyEvent(Key key, bool down) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  e.key = key;
  return e;
}

inline InputEvent buttonEvent(MouseButton button, bool down) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  e.button = button;
  return e;
}
