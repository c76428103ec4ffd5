// The loop as a second program uses it: a Shell started with its own
// caption, then runLoopPass with hooks, against the real window, scene and
// event queue.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene.h"
#include "app/shell.h"
#include "core/input.h"
#include "sim/soft_sphere.h"
#include "tests/support/data_dir.h"

namespace {

constexpr char kOtherCaption[] = "a second program";

// What the hooks saw, in order.
struct Recorder {
  std::vector<std::string> calls;
  Key takeKey = Key::Other;        // beforeTable takes presses of this key
  bool sceneUnderOverlay = false;  // the centre pixel was the lit ball when the overlay ran

  static bool before(void* context, const InputEvent& event) {
    auto* self = static_cast<Recorder*>(context);
    self->calls.push_back("before");
    return event.pressed(self->takeKey);
  }
  // Runs in place of the scene's update, and does nothing to the scene.
  static void update(void* context, int dx, int dy) {
    auto* self = static_cast<Recorder*>(context);
    self->calls.push_back("update " + std::to_string(dx) + " " + std::to_string(dy));
  }
  // Declines every frame.
  static bool frameWanted(void* context) {
    static_cast<Recorder*>(context)->calls.push_back("wanted");
    return false;
  }
  static void overlay(void* context) {
    auto* self = static_cast<Recorder*>(context);
    self->calls.push_back("overlay");
    unsigned char centre[3] = {0, 0, 0};
    glReadPixels(kWindowWidth / 2, kWindowHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
    self->sceneUnderOverlay = centre[0] > 60 && centre[0] > centre[2] + 20;
  }

  LoopHooks hooks() {
    LoopHooks h;
    h.context = this;
    h.beforeTable = before;
    h.update = update;
    h.overlay = overlay;
    return h;
  }
};

void pushKey(SDLKey sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 0) << SDL_GetError();
}

// A shell of the test's own, started in a copy of data/ (ctest runs each
// case in a process of its own; run together, each starts afresh).
class ShellLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.start(kOtherCaption)) << SDL_GetError();
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
    shell.window.lastTick = SDL_GetTicks();  // no tick due unless a test asks for one
  }

  void makeTickDue() { shell.window.lastTick = SDL_GetTicks() - 2 * kTickIntervalMs; }

  quivel_test::DataDir data{QUIVEL_DATA_DIR};
  Shell shell{stderr};
  Recorder recorder;
};

TEST_F(ShellLoopTest, StartOpensTheWindowWithTheGivenCaptionAndGoesActive) {
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, kOtherCaption);
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, kWindowWidth);
  EXPECT_EQ(screen->h, kWindowHeight);
  EXPECT_TRUE(shell.window.active);          // the loop's first pass ticks
  ASSERT_NE(shell.scene.sphere(), nullptr);  // the scene was assembled
  EXPECT_EQ(shell.scene.input.steerables[0], static_cast<Transform*>(shell.scene.sphere()));
  EXPECT_EQ(shell.scene.input.steerables[1], static_cast<Transform*>(shell.scene.camera.get()));
}

// A key the hook takes never reaches quivel's table; one it leaves passes
// through the table.
TEST_F(ShellLoopTest, HookSeesKeysBeforeTheTable) {
  SoftSphere& sphere = *shell.scene.sphere();
  const bool springs = sphere.views.springs;
  recorder.takeKey = Key::Digit3;
  const LoopHooks hooks = recorder.hooks();

  pushKey(SDLK_3, true);
  shell.runLoopPass(hooks);
  EXPECT_EQ(sphere.views.springs, springs);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"before"}));

  recorder.calls.clear();
  recorder.takeKey = Key::Other;
  pushKey(SDLK_3, true);
  pushKey(SDLK_KP8, true);
  shell.runLoopPass(hooks);
  EXPECT_NE(sphere.views.springs, springs);
  EXPECT_FLOAT_EQ(shell.scene.input.moveVelocity.y, 1.4f);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"before", "before"}));
  sphere.views.springs = springs;
}

// The update hook runs the due tick in place of the scene's update, with
// the tick's mouse motion (none here): the frame is drawn, with the overlay
// over the scene, and the pace kept, but the scene does not move. Without
// the hook the same pass steers the sphere.
TEST_F(ShellLoopTest, UpdateHookRunsInPlaceOfTheScenesUpdate) {
  SoftSphere& pose = *shell.scene.sphere();
  pose.steer(0, 0, 0, 0.0f, 0.0f, 0.0f);
  const float y = pose.position().y;
  shell.scene.input.moveVelocity.y = 1.4f;  // keypad 8 held
  LoopHooks hooks = recorder.hooks();

  makeTickDue();
  const Uint32 before = SDL_GetTicks();
  shell.runLoopPass(hooks);
  const Uint32 after = SDL_GetTicks();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"update 0 0", "overlay"}));
  EXPECT_TRUE(recorder.sceneUnderOverlay);
  EXPECT_FLOAT_EQ(pose.position().y, y);
  EXPECT_GE(shell.window.lastTick, before);  // the pace counts from this tick
  EXPECT_LE(shell.window.lastTick, after);

  recorder.calls.clear();
  hooks.update = nullptr;
  makeTickDue();
  shell.runLoopPass(hooks);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"overlay"}));
  EXPECT_FLOAT_EQ(pose.position().y, y + 1.4f);  // the step, then the steer
}

// A frameWanted hook that declines skips the tick's frame, and with it the
// overlay and the swap, while the pace is kept; a tick after the window was
// exposed draws regardless, and the next one skips again.
TEST_F(ShellLoopTest, DeclinedFramesAreSkippedUntilTheWindowIsExposed) {
  LoopHooks hooks = recorder.hooks();
  hooks.frameWanted = Recorder::frameWanted;
  makeTickDue();
  shell.runLoopPass(hooks);  // draws if the window still owes a picture
  const std::vector<std::string> skipped{"update 0 0", "wanted"};
  const std::vector<std::string> drawn{"update 0 0", "wanted", "overlay"};

  recorder.calls.clear();
  makeTickDue();
  const Uint32 before = SDL_GetTicks();
  shell.runLoopPass(hooks);
  EXPECT_EQ(recorder.calls, skipped);
  EXPECT_GE(shell.window.lastTick, before);  // the pace counts from this tick

  SDL_Event expose{};
  expose.type = SDL_VIDEOEXPOSE;
  ASSERT_EQ(SDL_PushEvent(&expose), 0) << SDL_GetError();
  recorder.calls.clear();
  makeTickDue();
  shell.runLoopPass(hooks);
  EXPECT_EQ(recorder.calls, drawn);
  EXPECT_TRUE(recorder.sceneUnderOverlay);

  recorder.calls.clear();
  makeTickDue();
  shell.runLoopPass(hooks);
  EXPECT_EQ(recorder.calls, skipped);
}

// Iconified, the pass handles its events and runs no tick, however late.
TEST_F(ShellLoopTest, InactivePassRunsNoTick) {
  SDL_Event e{};
  e.type = SDL_ACTIVEEVENT;
  e.active.state = SDL_APPACTIVE;
  e.active.gain = 0;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
  makeTickDue();
  shell.runLoopPass(recorder.hooks());
  EXPECT_FALSE(shell.window.active);
  EXPECT_TRUE(recorder.calls.empty());
}

// Escape goes through the whole path: the table asks for quit and the shell
// queues SDL_QUIT for the next pass (the end-to-end cases e2e.escape and
// e2e.sigterm check the program's status).
TEST_F(ShellLoopTest, EscapeQueuesAQuitEvent) {
  shell.handleInput(keyEvent(Key::Escape, true));
  SDL_Event e;
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_ALLEVENTS), 1);
  EXPECT_EQ(e.type, SDL_QUIT);
  EXPECT_FALSE(shell.ended());
}

// The pass that takes SDL_QUIT calls the quit hook and ends the loop with
// status 0, handling nothing after it: no later event, no tick.
TEST_F(ShellLoopTest, QuitEndsTheLoopWithStatus0) {
  struct QuitSeen {
    int calls = 0;
    static void quit(void* context) { ++static_cast<QuitSeen*>(context)->calls; }
  } seen;
  LoopHooks hooks;
  hooks.context = &seen;
  hooks.quit = QuitSeen::quit;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 0);
  pushKey(SDLK_KP8, true);
  makeTickDue();
  EXPECT_FALSE(shell.runLoopPass(hooks));
  EXPECT_TRUE(shell.ended());
  EXPECT_EQ(shell.exitStatus(), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FLOAT_EQ(shell.scene.input.moveVelocity.y, 0.0f);  // the key after the quit never ran
  EXPECT_EQ(shell.runLoop(hooks), 0);                       // an ended loop runs no further pass
  EXPECT_EQ(seen.calls, 1);
}

}  // namespace
