// InputState and the keyboard and mouse controls.
//
// The shell's loop turns every key and mouse-button event into an InputEvent
// and hands it to applyEvent, a plain function of (state, event) that says
// which shell action, if any, the event calls for; the shell carries the
// action out (handleInput, app/shell.h). Once per tick the scene's update
// calls applySteering with the mouse motion the shell read, which turns the
// state and that motion into one steer of the controlled object. Nothing here
// needs SDL or a window.
#pragma once

#include "core/input_event.h"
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
// and says which action, if any, the event calls for.
InputAction applyEvent(InputState& state, const InputEvent& event, SoftSphere& sphere);

// The turn amounts for one tick's mouse motion (dx right, dy down, pixels):
// (pitch, yaw, roll) = (dy, dx, 0), or (0, 0, dx) in roll mode.
struct SteerTurn {
  int pitch;
  int yaw;
  int roll;
};
SteerTurn steerTurn(const InputState& state, int dx, int dy);

// Once per tick: one steer of steerables[steeredIndex] with the tick's mouse
// motion (dx right, dy down, pixels: SDL's relative motion since the previous
// tick, which the shell reads) and moveVelocity.
void applySteering(InputState& state, int dx, int dy);
