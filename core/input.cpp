// The key table and the mouse steering.
#include "core/input.h"

#include "sim/soft_sphere.h"

namespace {

// Adds `sign` steps to one component of the velocity: a press adds what its
// release takes away, so a key moves the object only while it is held and
// two opposite keys held together cancel.
void nudge(float& component, int sign) {
  component += float(sign) * kKeypadStep;
}

// The component of `v` that a keypad key moves and the way it moves it
// (+1 or -1); null for every other key.
float* keypadComponent(Vector3& v, Key key, int* direction) {
  *direction = 1;
  switch (key) {
    case Key::Keypad6:
      return &v.x;
    case Key::Keypad8:
      return &v.y;
    case Key::Keypad5:
      return &v.z;
    default:
      break;
  }
  *direction = -1;
  switch (key) {
    case Key::Keypad4:
      return &v.x;
    case Key::Keypad2:
      return &v.y;
    case Key::Keypad0:
      return &v.z;
    default:
      return nullptr;
  }
}

// A press of 1 .. 5 flips the sphere's view flags; false for every other key.
bool toggleView(Key key, SoftSphere& sphere) {
  switch (key) {
    case Key::Digit1:
      sphere.views.forces = !sphere.views.forces;
      return true;
    case Key::Digit2:
      sphere.views.velocities = !sphere.views.velocities;
      return true;
    case Key::Digit3:
      sphere.views.springs = !sphere.views.springs;
      return true;
    case Key::Digit4:
      // Both flags flip: from the start state this swaps the surface for the
      // box, and with the box already on it turns both off.
      sphere.views.surface = !sphere.views.surface;
      sphere.views.box = !sphere.views.box;
      return true;
    case Key::Digit5:
      sphere.views.box = !sphere.views.box;
      return true;
    default:
      return false;
  }
}

InputAction applyKey(InputState& state, Key key, bool down, SoftSphere& sphere) {
  int direction = 0;
  if (float* component = keypadComponent(state.moveVelocity, key, &direction)) {
    nudge(*component, down ? direction : -direction);
    return InputAction::None;
  }
  if (down && toggleView(key, sphere)) {
    return InputAction::None;
  }
  switch (key) {
    case Key::Tab:
      // Control passes on the release, so a held Tab changes nothing yet.
      if (!down && ++state.steeredIndex >= kSteerableCount) {
        state.steeredIndex = 0;
      }
      return InputAction::None;
    case Key::Escape:
      return down ? InputAction::Quit : InputAction::None;
    case Key::F1:
      return down ? InputAction::ToggleFullScreen : InputAction::None;
    default:
      return InputAction::None;
  }
}

}  // namespace

InputAction applyEvent(InputState& state, const InputEvent& event, SoftSphere& sphere) {
  // Roll mode lasts from a right-button press to the next key or button event
  // of any kind.
  state.rollMode = false;
  switch (event.kind) {
    case InputEvent::Kind::ButtonDown:
      state.rollMode = event.button == MouseButton::Right;
      return InputAction::None;
    case InputEvent::Kind::ButtonUp:
      return InputAction::None;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
      return applyKey(state, event.key, event.kind == InputEvent::Kind::KeyDown, sphere);
  }
  return InputAction::None;
}

SteerTurn steerTurn(const InputState& state, int dx, int dy) {
  if (state.rollMode) {
    return SteerTurn{0, 0, dx};  // vertical motion is dropped while rolling
  }
  return SteerTurn{dy, dx, 0};
}

void applySteering(InputState& state, int dx, int dy) {
  Transform* target = state.steerables[state.steeredIndex];
  if (target == nullptr) {
    return;  // nothing registered yet
  }
  const SteerTurn turn = steerTurn(state, dx, dy);
  const Vector3& v = state.moveVelocity;
  target->steer(turn.pitch, turn.yaw, turn.roll, v.x, v.y, v.z);
}
