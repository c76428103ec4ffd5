// SDL's key and button events in quivel's own terms.
#include "app/sdl_event.h"

namespace {

// SDL 1.2 numbers each range of keys in order, as Key does.
Key toKey(SDLKey sym) {
  const auto offset = [](SDLKey first, Key base, int from) {
    return static_cast<Key>(static_cast<int>(base) + (from - static_cast<int>(first)));
  };
  if (sym >= SDLK_0 && sym <= SDLK_9) {
    return offset(SDLK_0, Key::Digit0, sym);
  }
  // Keypad 1 to 9 run in order; 0 comes before them in SDL 1.2 and after
  // them in the browser build's SDL, so it is named on its own.
  if (sym == SDLK_KP0) {
    return Key::Keypad0;
  }
  if (sym >= SDLK_KP1 && sym <= SDLK_KP9) {
    return offset(SDLK_KP1, Key::Keypad1, sym);
  }
  if (sym >= SDLK_a && sym <= SDLK_z) {
    return offset(SDLK_a, Key::A, sym);
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    return offset(SDLK_F1, Key::F1, sym);
  }
  switch (sym) {
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_ESCAPE:
      return Key::Escape;
    default:
      return Key::Other;
  }
}

MouseButton toButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    default:
      return MouseButton::Other;
  }
}

}  // namespace

bool toInputEvent(const SDL_Event& event, InputEvent* out) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      *out = keyEvent(toKey(event.key.keysym.sym), event.type == SDL_KEYDOWN);
      out->shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      *out = buttonEvent(toButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    default:
      return false;
  }
}
