// InputState and the keyboard and mouse controls.
//
// The shell's loop hands every key and mouse-button event to handleInput;
// once per tick the scene's update calls applySteering, which turns the state
// and the mouse motion of the tick into one steer of the controlled object.
// What an event does to the state is decided by applyEvent, a plain function
// of (state, event) that runs without a window; handleInput adds the two
// actions that need SDL's video subsystem (quit and full screen).
#pragma once

#include <SDL.h>

#include "math/transform.h"
#include "math/vector3.h"
#include "sim/sphere_push.h"  // kPushStep

class SoftSphere;

// Distance per tick that one held keypad key adds to a component of
// moveVelocity: the step the sphere's push is scaled by.
constexpr float kKeypadStep = kPushStep;

constexpr int kSteerableCount = 2;

struct InputState {
  // Displacement per tick along the controlled object's own axes:
  // x = right, y = up, z = forward. Changed only by key events, never reset
  // when control passes to the other object.
  Vector3 moveVelocity;
  bool rollMode = false;  // horizontal mouse motion rolls instead of turning
  // Entry 0 the sphere's pose, entry 1 the camera's; filled by the scene.
  Transform* steerables[kSteerableCount] = {nullptr, nullptr};
  int steeredIndex = 0;  // index into steerables of the controlled object
};

// What an event asks of the shell beyond the state change.
enum class InputAction { None, Quit, ToggleFullScreen };

// The whole key and button table: updates state and the sphere's view flags
// and says which action, if any, the event calls for. Never calls SDL.
InputAction applyEvent(InputState& state, const SDL_Event& event, SoftSphere& sphere);

// applyEvent, then the action it asks for (requestQuit or toggleFullScreen).
// Takes SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN and SDL_MOUSEBUTTONUP.
void handleInput(InputState& state, const SDL_Event& event, SoftSphere& sphere);

// The turn amounts for one tick's mouse motion (dx right, dy down, pixels):
// (pitch, yaw, roll) = (dy, dx, 0), or (0, 0, dx) in roll mode.
struct SteerTurn {
  int pitch;
  int yaw;
  int roll;
};
SteerTurn steerTurn(const InputState& state, int dx, int dy);

// Once per tick: one steer of steerables[steeredIndex] with the mouse motion
// since the previous call (SDL_GetRelativeMouseState) and moveVelocity.
void applySteering(InputState& state);

// Escape: pushes SDL_QUIT. If SDL refuses the event, logs why and exits with
// status 1.
void requestQuit();

// F1: toggles between window and full screen; a refusal is logged and the
// program goes on in its current mode.
void toggleFullScreen();
