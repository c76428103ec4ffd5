// The key and button table and the steering, driven without a window or SDL:
// events are built by hand and fed to applyEvent, and applySteering gets the
// mouse motion as numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/input.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

// The three helpers name the direction at the call, so a table row reads as a sequence of presses
// and releases; the bool handed on is true for down and false for up.
InputEvent press(Key key) {
  return keyEvent(key, true);
}
InputEvent release(Key key) {
  return keyEvent(key, false);
}
InputEvent button(MouseButton which, bool down) {
  return buttonEvent(which, down);
}

// The view flags expected on the sphere once a case's events are done. The order follows neither
// the digit keys nor their numbers: key 1 flips the second field, key 2 the third and key 3 the
// first, so a brace list in the table has to be read by position.
struct Flags {
  bool springs, forces, velocities, surface, box;
};

// One row of the table: events fed in order to a fresh state and sphere, then everything expected
// afterwards. The name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
struct Case {
  std::string name;
  std::vector<InputEvent> events;
  Vector3 velocity;  // right, up, forward
  bool rollMode;
  // Index into the fixture's steerables, 0 for the sphere and 1 for the camera. Each Tab release
  // steps it and wraps round, so two releases end at 0 again.
  int steeredIndex;
  Flags flags;
  // What the last event returned; results of earlier events in the same row are not compared.
  InputAction lastAction;
};

// gtest finds this through the argument's namespace, so it has to stay beside Case. Failures then
// show the row's name instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The flags before any event: only the surface is shown. Rows whose events should leave the views
// alone expect exactly this.
constexpr Flags kStart{false, false, false, true, false};
constexpr float k = 1.4f;

// Rows for held keys rest on adding and subtracting: a press adds 1.4 along its axis and the
// release takes it away again. Opposite keys therefore sum to 0, and a release with no press
// before it gives -1.4. Key 4 flips surface and box separately: from the start (on, off) it gives
// (off, on), but after key 5 has turned the box on, (on, on) becomes (off, off).
std::vector<Case> cases() {
  return {
      {"Kp8PressMovesUp", {press(Key::Keypad8)}, {0, k, 0}, false, 0, kStart, InputAction::None},
      {"Kp8ReleaseUndoesPress",
       {press(Key::Keypad8), release(Key::Keypad8)},
       {0, 0, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"Kp2PressMovesDown", {press(Key::Keypad2)}, {0, -k, 0}, false, 0, kStart, InputAction::None},
      {"Kp4PressMovesLeft", {press(Key::Keypad4)}, {-k, 0, 0}, false, 0, kStart, InputAction::None},
      {"Kp6PressMovesRight", {press(Key::Keypad6)}, {k, 0, 0}, false, 0, kStart, InputAction::None},
      {"Kp5PressMovesForward",
       {press(Key::Keypad5)},
       {0, 0, k},
       false,
       0,
       kStart,
       InputAction::None},
      {"Kp0PressMovesBack", {press(Key::Keypad0)}, {0, 0, -k}, false, 0, kStart, InputAction::None},
      {"OppositeKeysCancel",
       {press(Key::Keypad4), press(Key::Keypad6)},
       {0, 0, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"TwoAxesAtOnce",
       {press(Key::Keypad8), press(Key::Keypad6), press(Key::Keypad5)},
       {k, k, k},
       false,
       0,
       kStart,
       InputAction::None},
      {"ReleaseWithoutPressTakesAway",
       {release(Key::Keypad8)},
       {0, -k, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"TabPressAloneKeepsControl", {press(Key::Tab)}, {}, false, 0, kStart, InputAction::None},
      {"TabReleasePassesControl",
       {press(Key::Tab), release(Key::Tab)},
       {},
       false,
       1,
       kStart,
       InputAction::None},
      {"TwoTabReleasesReturnToSphere",
       {release(Key::Tab), release(Key::Tab)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"RightButtonStartsRoll",
       {button(MouseButton::Right, true)},
       {},
       true,
       0,
       kStart,
       InputAction::None},
      {"RightButtonReleaseEndsRoll",
       {button(MouseButton::Right, true), button(MouseButton::Right, false)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"AnyKeyEndsRoll",
       {button(MouseButton::Right, true), press(Key::A)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"LeftClickEndsRoll",
       {button(MouseButton::Right, true), button(MouseButton::Left, true)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key1TogglesForces",
       {press(Key::Digit1)},
       {},
       false,
       0,
       {false, true, false, true, false},
       InputAction::None},
      {"Key2TogglesVelocities",
       {press(Key::Digit2)},
       {},
       false,
       0,
       {false, false, true, true, false},
       InputAction::None},
      {"Key3TogglesSprings",
       {press(Key::Digit3)},
       {},
       false,
       0,
       {true, false, false, true, false},
       InputAction::None},
      {"Key3TwiceRestores",
       {press(Key::Digit3), press(Key::Digit3)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"DigitReleaseDoesNothing",
       {release(Key::Digit1), release(Key::Digit3), release(Key::Digit4)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key4SwapsSurfaceForBox",
       {press(Key::Digit4)},
       {},
       false,
       0,
       {false, false, false, false, true},
       InputAction::None},
      {"Key4TwiceSwapsBack",
       {press(Key::Digit4), press(Key::Digit4)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key5ThenKey4FlipsBothFlags",
       {press(Key::Digit5), press(Key::Digit4)},
       {},
       false,
       0,
       {false, false, false, false, false},
       InputAction::None},
      {"EscapePressAsksToQuit", {press(Key::Escape)}, {}, false, 0, kStart, InputAction::Quit},
      {"EscapeReleaseDoesNothing", {release(Key::Escape)}, {}, false, 0, kStart, InputAction::None},
      {"F1PressAsksForFullScreen",
       {press(Key::F1)},
       {},
       false,
       0,
       kStart,
       InputAction::ToggleFullScreen},
      {"F1ReleaseDoesNothing", {release(Key::F1)}, {}, false, 0, kStart, InputAction::None},
      {"OtherKeysDoNothing",
       {press(Key::Keypad7), release(Key::Keypad9), press(Key::Other), press(Key::Digit6),
        press(Key::Other)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
  };
}

class InputTest : public ::testing::Test {
 protected:
  // The smallest lattice that has every kind of spring and a surface.
  std::unique_ptr<SoftSphere> ball = makeSphere(SphereConfig{3, 4}).ball;
  // Bound to *ball while the fixture is constructed, so ball must stay declared above it; members
  // are initialised in the order of declaration.
  SoftSphere& sphere = *ball;
  Transform camera;
  InputState state;

  void SetUp() override {
    // Slot 0 is the sphere and slot 1 the camera. The table's steeredIndex values and the steering
    // tests depend on this order.
    state.steerables[0] = &sphere;
    state.steerables[1] = &camera;
  }
};

// Adds GetParam to the shared fixture. gtest builds a new fixture for every row, so no flag,
// velocity or steered index carries over to the next.
class InputTableTest : public InputTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InputTableTest, EventsGiveState) {
  const Case& c = GetParam();
  InputAction last = InputAction::None;
  for (const InputEvent& e : c.events) {
    // Overwritten on each pass, so only the final event's action survives the loop.
    last = applyEvent(state, e, sphere);
  }
  EXPECT_FLOAT_EQ(state.moveVelocity.x, c.velocity.x);
  EXPECT_FLOAT_EQ(state.moveVelocity.y, c.velocity.y);
  EXPECT_FLOAT_EQ(state.moveVelocity.z, c.velocity.z);
  EXPECT_EQ(state.rollMode, c.rollMode);
  EXPECT_EQ(state.steeredIndex, c.steeredIndex);
  EXPECT_EQ(sphere.views.springs, c.flags.springs);
  EXPECT_EQ(sphere.views.forces, c.flags.forces);
  EXPECT_EQ(sphere.views.velocities, c.flags.velocities);
  EXPECT_EQ(sphere.views.surface, c.flags.surface);
  EXPECT_EQ(sphere.views.box, c.flags.box);
  EXPECT_EQ(last, c.lastAction);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, InputTableTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Gives names such as
                           // KeyTable/InputTableTest.EventsGiveState/Kp8PressMovesUp in place of a
                           // running number, so a row can be picked with a filter.
                           return info.param.name;
                         });

// The turn comes back in raw pixels, 30 in and 30 out; the scale of 12 pixels per degree shows
// only in what applySteering does to the object.
TEST(SteerTurnTest, MouseTurnsOrRolls) {
  InputState state;
  SteerTurn t = steerTurn(state, 30, -20);
  EXPECT_EQ(t.pitch, -20);  // vertical motion pitches
  EXPECT_EQ(t.yaw, 30);     // horizontal motion turns
  EXPECT_EQ(t.roll, 0);
  state.rollMode = true;
  t = steerTurn(state, 30, -20);
  EXPECT_EQ(t.pitch, 0);  // vertical motion is dropped while rolling
  EXPECT_EQ(t.yaw, 0);
  EXPECT_EQ(t.roll, 30);
}

// The motion handed in is the motion used: 1080 pixels right (12 per degree)
// turn the camera a quarter turn about its up axis, and in roll mode about its
// forward axis.
TEST_F(InputTest, SteeringTurnsByTheGivenMouseMotion) {
  state.steeredIndex = 1;
  applySteering(state, 1080, 0);
  EXPECT_NEAR(camera.forward().z, 0.0f, 1e-5f);
  // The absolute value leaves open which way the camera turns; only the quarter turn itself is
  // checked, 1080 / 12 = 90 degrees.
  EXPECT_NEAR(std::fabs(camera.forward().x), 1.0f, 1e-5f);
  EXPECT_NEAR(camera.up().y, 1.0f, 1e-5f);

  applyEvent(state, button(MouseButton::Right, true), sphere);
  // Kept from before the roll, because a turn about the forward axis must leave that axis where it
  // was. Had the 480 vertical pixels pitched the camera by 40 degrees, forward.x would have
  // changed.
  const Vector3 forward = camera.forward();
  applySteering(state, 1080, 480);  // vertical motion is dropped while rolling
  EXPECT_NEAR(camera.forward().x, forward.x, 1e-5f);
  EXPECT_NEAR(camera.up().y, 0.0f, 1e-5f);
  EXPECT_NEAR(sphere.forward().z, -1.0f, 1e-6f);  // the sphere was not steered
}

// A held keypad key moves the controlled object 1.4 along its own up axis at
// every steering, and keeps acting on the camera after Tab hands it control.
TEST_F(InputTest, SteeringMovesTheControlledObject) {
  applyEvent(state, press(Key::Keypad8), sphere);
  applySteering(state, 0, 0);
  EXPECT_FLOAT_EQ(sphere.position().y, 1.4f);
  applySteering(state, 0, 0);
  EXPECT_FLOAT_EQ(sphere.position().y, 2.8f);
  EXPECT_FLOAT_EQ(camera.position().y, 0.0f);

  // The release alone hands over control. The velocity lives in the state and not in the steered
  // object, so the key still held now moves the camera without a new press.
  applyEvent(state, release(Key::Tab), sphere);
  applySteering(state, 0, 0);
  EXPECT_FLOAT_EQ(camera.position().y, 1.4f);
  EXPECT_FLOAT_EQ(sphere.position().y, 2.8f);

  // Takes the 1.4 back out of the shared velocity, although the sphere was in control when the key
  // went down. Otherwise the next steering would carry the camera on to 2.8.
  applyEvent(state, release(Key::Keypad8), sphere);
  applySteering(state, 0, 0);
  EXPECT_FLOAT_EQ(camera.position().y, 1.4f);
}

// The move follows the object's own axes: a camera turned to face +X moves
// along +X when flown forward.
TEST_F(InputTest, SteeringUsesTheObjectsAxes) {
  camera.rotateY(-90);  // forward (0, 0, -1) swings to (1, 0, 0)
  state.steeredIndex = 1;
  applyEvent(state, press(Key::Keypad5), sphere);
  applySteering(state, 0, 0);
  // Compared with a tolerance, since the quarter turn goes through rounded sines and cosines and
  // may leave a tiny remainder on z.
  EXPECT_NEAR(camera.position().x, 1.4f, 1e-5f);
  EXPECT_NEAR(camera.position().z, 0.0f, 1e-5f);
}

}  // namespace
