// The key table, the mouse steering and the two shell actions of the keys.
#include "app/input.h"

#include <cstdio>
#include <cstdlib>

#include "sim/soft_sphere.h"

namespace {

// Adds `sign` steps to one component of the velocity: a press adds what its
// release takes away, so a key moves the object only while it is held and
// two opposite keys held together cancel.
void nudge(float& component, int sign) {
  component += sign * kKeypadStep;
}

InputAction applyKey(InputState& state, SDLKey key, bool down, SoftSphere& sphere) {
  const int sign = down ? 1 : -1;
  Vector3& v = state.moveVelocity;
  switch (key) {
    case SDLK_KP0:
      nudge(v.z, -sign);
      break;
    case SDLK_KP5:
      nudge(v.z, sign);
      break;
    case SDLK_KP2:
      nudge(v.y, -sign);
      break;
    case SDLK_KP8:
      nudge(v.y, sign);
      break;
    case SDLK_KP4:
      nudge(v.x, -sign);
      break;
    case SDLK_KP6:
      nudge(v.x, sign);
      break;
    case SDLK_TAB:
      // Control passes on the release, so a held Tab changes nothing yet.
      if (!down && ++state.steeredIndex >= kSteerableCount) {
        state.steeredIndex = 0;
      }
      break;
    case SDLK_ESCAPE:
      if (down) {
        return InputAction::Quit;
      }
      break;
    case SDLK_F1:
      if (down) {
        return InputAction::ToggleFullScreen;
      }
      break;
    case SDLK_1:
      if (down) {
        sphere.showForces = !sphere.showForces;
      }
      break;
    case SDLK_2:
      if (down) {
        sphere.showVelocities = !sphere.showVelocities;
      }
      break;
    case SDLK_3:
      if (down) {
        sphere.showSprings = !sphere.showSprings;
      }
      break;
    case SDLK_4:
      // Both flags flip: from the start state this swaps the surface for the
      // box, and with the box already on it turns both off.
      if (down) {
        sphere.showSurface = !sphere.showSurface;
        sphere.showBox = !sphere.showBox;
      }
      break;
    case SDLK_5:
      if (down) {
        sphere.showBox = !sphere.showBox;
      }
      break;
    default:
      break;
  }
  return InputAction::None;
}

}  // namespace

InputAction applyEvent(InputState& state, const SDL_Event& event, SoftSphere& sphere) {
  // Roll mode lasts from a right-button press to the next key or button event
  // of any kind.
  state.rollMode = false;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_RIGHT) {
        state.rollMode = true;
      }
      return InputAction::None;
    case SDL_MOUSEBUTTONUP:
      return InputAction::None;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return applyKey(state, event.key.keysym.sym, event.type == SDL_KEYDOWN, sphere);
    default:
      return InputAction::None;
  }
}

void handleInput(InputState& state, const SDL_Event& event, SoftSphere& sphere) {
  switch (applyEvent(state, event, sphere)) {
    case InputAction::Quit:
      requestQuit();
      break;
    case InputAction::ToggleFullScreen:
      toggleFullScreen();
      break;
    case InputAction::None:
      break;
  }
}

SteerTurn steerTurn(const InputState& state, int dx, int dy) {
  if (state.rollMode) {
    return SteerTurn{0, 0, dx};  // vertical motion is dropped while rolling
  }
  return SteerTurn{dy, dx, 0};
}

void applySteering(InputState& state) {
  int dx = 0;
  int dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);
  Transform* target = state.steerables[state.steeredIndex];
  if (target == nullptr) {
    return;  // nothing registered yet
  }
  const SteerTurn turn = steerTurn(state, dx, dy);
  const Vector3& v = state.moveVelocity;
  target->steer(turn.pitch, turn.yaw, turn.roll, v.x, v.y, v.z);
}

void requestQuit() {
  SDL_Event quit;
  quit.type = SDL_QUIT;
  if (SDL_PushEvent(&quit) == -1) {
    std::fprintf(stderr, "SDL_QUIT event can't be pushed: %s\n", SDL_GetError());
    std::exit(1);
  }
}

void toggleFullScreen() {
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen == nullptr || SDL_WM_ToggleFullScreen(screen) != 1) {
    std::fprintf(stderr, "Unable to toggle fullscreen: %s\n", SDL_GetError());
  }
}
