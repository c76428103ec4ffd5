// The key and button table and the steering, driven without a window: events
// are built by hand and fed to applyEvent; applySteering runs with SDL's
// relative mouse motion at rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/input.h"
#include "sim/soft_sphere.h"

namespace {

// Builds a keyboard event by hand. The type and the pressed state are set together so they agree
// whichever one the reader of the event looks at; of the key itself only the symbol is filled in.
SDL_Event key(SDLKey sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  return e;
}
SDL_Event press(SDLKey sym) {
  return key(sym, true);
}
SDL_Event release(SDLKey sym) {
  return key(sym, false);
}

// The argument named which is the button number, such as SDL_BUTTON_RIGHT, and goes to
// e.button.button; the event's own field called which is not set here.
SDL_Event button(Uint8 which, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.type = e.type;
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// The order matters to the positional initialisers in the table and is not the order of the digit
// keys: 1 flips forces, 2 velocities and 3 springs, so {false, true, false, true, false} means
// forces shown over the surface.
struct Flags {
  bool springs, forces, velocities, surface, box;
};

// One row of the table: the events go in order into a fresh state, and the other fields are what
// must hold after the last of them. lastAction is the answer to the final event alone.
struct Case {
  std::string name;
  std::vector<SDL_Event> events;
  // Forward is positive here, although an unturned object's forward axis is (0, 0, -1).
  Vector3 velocity;  // right, up, forward
  bool rollMode;
  int steeredIndex;
  Flags flags;
  InputAction lastAction;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Only the surface is shown at the start, so a row ending in kStart says that the views are
// unchanged or were switched back.
constexpr Flags kStart{false, false, false, true, false};
constexpr float k = 1.4f;

// Presses add to the speed and releases subtract: keypad 4 then 6 gives -1.4 + 1.4 = 0, and a
// release with no press before it leaves -1.4. Control passes on Tab's release, not its press. Key
// 4 inverts surface and box separately instead of choosing one: from (true, false) it gives
// (false, true), but after key 5 has made them (true, true) it gives (false, false).
std::vector<Case> cases() {
  return {
      {"Kp8PressMovesUp", {press(SDLK_KP8)}, {0, k, 0}, false, 0, kStart, InputAction::None},
      {"Kp8ReleaseUndoesPress",
       {press(SDLK_KP8), release(SDLK_KP8)},
       {0, 0, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"Kp2PressMovesDown", {press(SDLK_KP2)}, {0, -k, 0}, false, 0, kStart, InputAction::None},
      {"Kp4PressMovesLeft", {press(SDLK_KP4)}, {-k, 0, 0}, false, 0, kStart, InputAction::None},
      {"Kp6PressMovesRight", {press(SDLK_KP6)}, {k, 0, 0}, false, 0, kStart, InputAction::None},
      {"Kp5PressMovesForward", {press(SDLK_KP5)}, {0, 0, k}, false, 0, kStart, InputAction::None},
      {"Kp0PressMovesBack", {press(SDLK_KP0)}, {0, 0, -k}, false, 0, kStart, InputAction::None},
      {"OppositeKeysCancel",
       {press(SDLK_KP4), press(SDLK_KP6)},
       {0, 0, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"TwoAxesAtOnce",
       {press(SDLK_KP8), press(SDLK_KP6), press(SDLK_KP5)},
       {k, k, k},
       false,
       0,
       kStart,
       InputAction::None},
      {"ReleaseWithoutPressTakesAway",
       {release(SDLK_KP8)},
       {0, -k, 0},
       false,
       0,
       kStart,
       InputAction::None},
      {"TabPressAloneKeepsControl", {press(SDLK_TAB)}, {}, false, 0, kStart, InputAction::None},
      {"TabReleasePassesControl",
       {press(SDLK_TAB), release(SDLK_TAB)},
       {},
       false,
       1,
       kStart,
       InputAction::None},
      {"TwoTabReleasesReturnToSphere",
       {release(SDLK_TAB), release(SDLK_TAB)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"RightButtonStartsRoll",
       {button(SDL_BUTTON_RIGHT, true)},
       {},
       true,
       0,
       kStart,
       InputAction::None},
      {"RightButtonReleaseEndsRoll",
       {button(SDL_BUTTON_RIGHT, true), button(SDL_BUTTON_RIGHT, false)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"AnyKeyEndsRoll",
       {button(SDL_BUTTON_RIGHT, true), press(SDLK_a)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"LeftClickEndsRoll",
       {button(SDL_BUTTON_RIGHT, true), button(SDL_BUTTON_LEFT, true)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key1TogglesForces",
       {press(SDLK_1)},
       {},
       false,
       0,
       {false, true, false, true, false},
       InputAction::None},
      {"Key2TogglesVelocities",
       {press(SDLK_2)},
       {},
       false,
       0,
       {false, false, true, true, false},
       InputAction::None},
      {"Key3TogglesSprings",
       {press(SDLK_3)},
       {},
       false,
       0,
       {true, false, false, true, false},
       InputAction::None},
      {"Key3TwiceRestores",
       {press(SDLK_3), press(SDLK_3)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"DigitReleaseDoesNothing",
       {release(SDLK_1), release(SDLK_3), release(SDLK_4)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key4SwapsSurfaceForBox",
       {press(SDLK_4)},
       {},
       false,
       0,
       {false, false, false, false, true},
       InputAction::None},
      {"Key4TwiceSwapsBack",
       {press(SDLK_4), press(SDLK_4)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
      {"Key5ThenKey4FlipsBothFlags",
       {press(SDLK_5), press(SDLK_4)},
       {},
       false,
       0,
       {false, false, false, false, false},
       InputAction::None},
      {"EscapePressAsksToQuit", {press(SDLK_ESCAPE)}, {}, false, 0, kStart, InputAction::Quit},
      {"EscapeReleaseDoesNothing", {release(SDLK_ESCAPE)}, {}, false, 0, kStart, InputAction::None},
      {"F1PressAsksForFullScreen",
       {press(SDLK_F1)},
       {},
       false,
       0,
       kStart,
       InputAction::ToggleFullScreen},
      {"F1ReleaseDoesNothing", {release(SDLK_F1)}, {}, false, 0, kStart, InputAction::None},
      {"OtherKeysDoNothing",
       {press(SDLK_KP7), release(SDLK_KP9), press(SDLK_UP), press(SDLK_6), press(SDLK_SPACE)},
       {},
       false,
       0,
       kStart,
       InputAction::None},
  };
}

// GoogleTest makes a new fixture for each test, so view flags, speed and steered index never carry
// over from one row to the next.
class InputTest : public ::testing::Test {
 protected:
  // The smallest lattice that has every kind of spring and a surface.
  SoftSphere sphere{SphereConfig{3, 4}, kSceneCentre};
  Transform camera;
  InputState state;

  void SetUp() override {
    // The slots hold plain pointers to members of the fixture, which owns both objects.
    // steeredIndex selects the slot: 0 is the sphere, 1 the camera.
    state.steerables[0] = &sphere;
    state.steerables[1] = &camera;
  }
};

class InputTableTest : public InputTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InputTableTest, EventsGiveState) {
  const Case& c = GetParam();
  InputAction last = InputAction::None;
  for (const SDL_Event& e : c.events) {
    // The sphere is passed beside the state because the digit keys flip its view flags. Each
    // answer overwrites the previous one, so an action asked for by an earlier event of a row
    // would go unnoticed.
    last = applyEvent(state, e, sphere);
  }
  EXPECT_FLOAT_EQ(state.moveVelocity.x, c.velocity.x);
  EXPECT_FLOAT_EQ(state.moveVelocity.y, c.velocity.y);
  EXPECT_FLOAT_EQ(state.moveVelocity.z, c.velocity.z);
  EXPECT_EQ(state.rollMode, c.rollMode);
  EXPECT_EQ(state.steeredIndex, c.steeredIndex);
  EXPECT_EQ(sphere.showSprings, c.flags.springs);
  EXPECT_EQ(sphere.showForces, c.flags.forces);
  EXPECT_EQ(sphere.showVelocities, c.flags.velocities);
  EXPECT_EQ(sphere.showSurface, c.flags.surface);
  EXPECT_EQ(sphere.showBox, c.flags.box);
  EXPECT_EQ(last, c.lastAction);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, InputTableTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The name becomes the end of the test's full name, as in
                           // KeyTable/InputTableTest.EventsGiveState/Kp8PressMovesUp, so each row
                           // needs a unique one without spaces or punctuation.
                           return info.param.name;
                         });

TEST(SteerTurnTest, MouseTurnsOrRolls) {
  InputState state;
  // The two motions differ in size and sign, so a swapped axis or a lost sign shows up.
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

// A held keypad key moves the controlled object 1.4 along its own up axis at
// every steering, and keeps acting on the camera after Tab hands it control.
TEST_F(InputTest, SteeringMovesTheControlledObject) {
  applyEvent(state, press(SDLK_KP8), sphere);
  applySteering(state);
  EXPECT_FLOAT_EQ(sphere.position().y, 1.4f);
  // No new event is needed: the speed stays in the state until the release, so the second step
  // brings 1.4 to 2.8.
  applySteering(state);
  EXPECT_FLOAT_EQ(sphere.position().y, 2.8f);
  EXPECT_FLOAT_EQ(camera.position().y, 0.0f);

  // The speed belongs to the state and not to the steered object, so the camera takes it over at
  // once while the sphere stops at 2.8.
  applyEvent(state, release(SDLK_TAB), sphere);
  applySteering(state);
  EXPECT_FLOAT_EQ(camera.position().y, 1.4f);
  EXPECT_FLOAT_EQ(sphere.position().y, 2.8f);

  applyEvent(state, release(SDLK_KP8), sphere);
  applySteering(state);
  EXPECT_FLOAT_EQ(camera.position().y, 1.4f);
}

// The move follows the object's own axes: a camera turned to face +X moves
// along +X when flown forward.
TEST_F(InputTest, SteeringUsesTheObjectsAxes) {
  camera.rotateY(-90);  // forward (0, 0, -1) swings to (1, 0, 0)
  state.steeredIndex = 1;
  applyEvent(state, press(SDLK_KP5), sphere);
  applySteering(state);
  // An absolute tolerance, because a quarter turn in floating point can leave a tiny remainder on
  // z, which a comparison by relative precision against 0 would reject.
  EXPECT_NEAR(camera.position().x, 1.4f, 1e-5f);
  EXPECT_NEAR(camera.position().z, 0.0f, 1e-5f);
}

// Escape through the whole path: the key reaches handleInput, which queues
// SDL_QUIT for the shell's loop. SDL's dummy video driver gives an event queue
// without a display.
TEST_F(InputTest, EscapeQueuesAQuitEvent) {
  // Must come before SDL_Init, which is where SDL chooses its video driver.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_GE(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Event drained;
  // Start-up may queue events of its own; left there, one of them would be polled below in place
  // of the quit.
  while (SDL_PollEvent(&drained)) {
  }
  handleInput(state, press(SDLK_ESCAPE), sphere);
  SDL_Event e;
  // Fatal on failure, since e is filled in only when an event was there.
  ASSERT_EQ(SDL_PollEvent(&e), 1);
  EXPECT_EQ(e.type, SDL_QUIT);
  // Takes the event queue and video down again, as the full-screen test below counts on there
  // being no video surface.
  SDL_Quit();
}

// Without SDL's event queue the push is refused: the message, then status 1.
TEST(RequestQuitDeathTest, RefusedQuitEndsWithStatus1) {
  // The call runs in a child process, so its exit does not end the test program, and the pattern
  // is matched against the child's stderr. GoogleTest runs suites whose names end in DeathTest
  // before the others.
  EXPECT_EXIT(requestQuit(), ::testing::ExitedWithCode(1), "^SDL_QUIT event can't be pushed: ");
}

// Without a video surface the toggle is refused: one line, and the program
// goes on.
TEST(ToggleFullScreenTest, RefusalIsLoggedAndChangesNothing) {
  ::testing::internal::CaptureStderr();
  toggleFullScreen();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix.
  EXPECT_EQ(log.rfind("Unable to toggle fullscreen: ", 0), 0u) << log;
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(log.find('\n'), log.size() - 1);  // exactly one line
}

}  // namespace
