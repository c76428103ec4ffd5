// The one place where an SDL event becomes an InputEvent, for the shell's
// loop and for any program that reads SDL events of its own.
#pragma once

#include <SDL.h>

#include "core/input_event.h"

// Key and mouse-button events (SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN,
// SDL_MOUSEBUTTONUP) become *out and give true; every other type gives false
// and leaves *out as it was.
bool toInputEvent(const SDL_Event& event, InputEvent* out);
