// The shell's decisions (tick pacing, activation) as plain functions, and its
// window, projection and fixed OpenGL state read back from a real context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/shell.h"
#include "core/input.h"
#include "core/input_event.h"
#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"

namespace {

struct TickCase {
  Uint32 now;
  Uint32 lastTick;
  bool due;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.now << " after " << c.lastTick << (c.due ? " is due" : " is not due");
}

class TickDueTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickDueTest, MoreThan50MsModulo2To32) {
  const TickCase& c = GetParam();
  EXPECT_EQ(tickDue(c.now, c.lastTick), c.due) << c.now << " after " << c.lastTick;
}

INSTANTIATE_TEST_SUITE_P(
    Pacing, TickDueTest,
    ::testing::Values(TickCase{0, 0, false},             // no time has passed
                      TickCase{50, 0, false},            // exactly 50 ms is not enough
                      TickCase{51, 0, true},             // the first tick once the count passes 50
                      TickCase{1050, 1000, false},       //
                      TickCase{1051, 1000, true},        //
                      TickCase{40, 0xFFFFFFF0u, true},   // 56 ms across the wrap of the count
                      TickCase{34, 0xFFFFFFF0u, false},  // 50 ms across the wrap
                      TickCase{0xFFFFFFFFu, 0xFFFFFFCCu, true}));  // 51 ms just before the wrap

// A program that waits sleeps exactly to the first due millisecond.
TEST_P(TickDueTest, WaitEndsWhereTheTickIsDue) {
  const TickCase& c = GetParam();
  const Uint32 wait = msUntilTick(c.now, c.lastTick);
  EXPECT_EQ(wait == 0, c.due);
  EXPECT_TRUE(tickDue(c.now + wait, c.lastTick));
  if (wait > 0) {
    EXPECT_FALSE(tickDue(c.now + wait - 1, c.lastTick));
  }
}

// Only an argument after the program's name that is exactly --version gets
// the version line, and that line has no newline of its own.
TEST(EchoArgumentsTest, EchoesEveryArgumentAndAnswersVersionOnly) {
  char a0[] = "--version";  // the program's name is never compared
  char a1[] = "--VERSION";
  char a2[] = "--versions";
  char a3[] = "--version";
  char a4[] = "x";
  char* argv[] = {a0, a1, a2, a3, a4};
  const quivel_test::MemoryLog log;
  echoArguments(log.file(), 5, argv);
  EXPECT_EQ(log.text(),
            "0/4 --version\n1/4 --VERSION\n2/4 --versions\n3/4 --version\n"
            "Brannocs SDL OpenGL Spring System Test Version 0.1500004/4 x\n");
}

SDL_ActiveEvent activeEvent(Uint8 state, Uint8 gain) {
  SDL_ActiveEvent e{};
  e.type = SDL_ACTIVEEVENT;
  e.state = state;
  e.gain = gain;
  return e;
}

TEST(ActiveAfterTest, OnlyTheAppActiveBitCounts) {
  EXPECT_FALSE(activeAfter(true, activeEvent(SDL_APPACTIVE, 0)));  // iconified
  EXPECT_TRUE(activeAfter(false, activeEvent(SDL_APPACTIVE, 1)));  // restored
  EXPECT_FALSE(activeAfter(true, activeEvent(SDL_APPACTIVE | SDL_APPINPUTFOCUS, 0)));
  // Focus changes alone leave the flag as it was, either way.
  EXPECT_TRUE(activeAfter(true, activeEvent(SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS, 0)));
  EXPECT_FALSE(activeAfter(false, activeEvent(SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS, 1)));
}

// The shell's refusals before SDL runs: each writes one line to the shell's
// log, none to the error stream. Without SDL's event queue the quit is
// refused and ends the loop with status 1; without a video surface the
// toggle is refused and the program goes on.
TEST(ShellRefusalTest, RefusedQuitEndsTheLoopWithStatus1) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL's queue would take the event";
  const quivel_test::MemoryLog log;
  Shell shell(log.file());
  shell.performInputAction(InputAction::Quit);
  EXPECT_EQ(log.text().rfind("SDL_QUIT event can't be pushed: ", 0), 0u) << log.text();
  EXPECT_TRUE(shell.ended());
  EXPECT_EQ(shell.exitStatus(), 1);
  EXPECT_FALSE(shell.runLoopPass(LoopHooks{}));  // nothing of the loop runs after it
}

TEST(ShellRefusalTest, RefusedFullScreenIsLoggedAndChangesNothing) {
  const quivel_test::MemoryLog log;
  Shell shell(log.file());
  shell.performInputAction(InputAction::ToggleFullScreen);
  const std::string text = log.text();
  EXPECT_EQ(text.rfind("Unable to toggle fullscreen: ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // exactly one line
  EXPECT_FALSE(shell.ended());
}

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { quivel_test::openWindowOnce(); }
  void TearDown() override { reshape(ShellState{}, kWindowWidth, kWindowHeight); }

  static void projection(float m[16]) { glGetFloatv(GL_PROJECTION_MATRIX, m); }
};

TEST_F(ShellWindowTest, WindowHasTheFixedModeAndFlags) {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 800);
  EXPECT_EQ(screen->h, 600);
  EXPECT_TRUE(screen->flags & SDL_OPENGL);
  EXPECT_FALSE(screen->flags & SDL_RESIZABLE);
  EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
  EXPECT_EQ(kVideoFlags, static_cast<Uint32>(SDL_HWSURFACE | SDL_OPENGLBLIT | SDL_DOUBLEBUF));
}

TEST_F(ShellWindowTest, InitGLSetsTheFixedState) {
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);
  EXPECT_FLOAT_EQ(clear[1], 0.0f);
  EXPECT_FLOAT_EQ(clear[2], 0.0f);
  EXPECT_NEAR(clear[3], 0.1f, 1e-6f);
  GLfloat depthClear = 0.0f;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
  EXPECT_FLOAT_EQ(depthClear, 1.0f);
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_FLAT);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
  EXPECT_EQ(value, GL_NICEST);
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_BACK);
  glGetIntegerv(GL_FRONT_FACE, &value);
  EXPECT_EQ(value, GL_CCW);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

struct ReshapeCase {
  int width;
  int height;
  double aspect;              // the aspect the projection must show
  float fieldOfView = 45.0f;  // the window's, in degrees
};

void PrintTo(const ReshapeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.fieldOfView << " degrees";
}

class ReshapeTest : public ShellWindowTest, public ::testing::WithParamInterface<ReshapeCase> {};

// gluPerspective(fov, aspect, 1, 1e7): m[5] = cot(fov / 2), m[0] = m[5] / aspect.
TEST_P(ReshapeTest, ViewportProjectionAndStack) {
  const ReshapeCase& c = GetParam();
  ShellState window;
  window.fieldOfView = c.fieldOfView;
  reshape(window, c.width, c.height);

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], c.width);
  EXPECT_EQ(viewport[3], c.height);

  float m[16];
  projection(m);
  const double f = 1.0 / std::tan(c.fieldOfView / 2.0 * 3.14159265358979 / 180.0);
  for (float v : m) {
    ASSERT_TRUE(std::isfinite(v));
  }
  EXPECT_NEAR(m[5], f, 1e-5);
  EXPECT_NEAR(m[0], f / c.aspect, 1e-5);
  EXPECT_NEAR(m[11], -1.0, 1e-6);  // a perspective projection
  // near 1, far 1e7: m[10] = -(f + n) / (f - n), m[14] = -2fn / (f - n)
  EXPECT_NEAR(m[10], -(1e7 + 1.0) / (1e7 - 1.0), 1e-6);
  EXPECT_NEAR(m[14], -2e7 / (1e7 - 1.0), 1e-5);

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(quivel_test::modelviewDepth(),
            2);  // the base and the pushed identity, however often it runs
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReshapeTest,
                         ::testing::Values(ReshapeCase{800, 600, 800.0 / 600.0},
                                           ReshapeCase{1024, 768, 1024.0 / 768.0},
                                           ReshapeCase{300, 900, 300.0 / 900.0},
                                           ReshapeCase{640, 0, 640.0},  // height 0 counts as 1
                                           ReshapeCase{800, 600, 800.0 / 600.0, 60.0f}));

TEST_F(ShellWindowTest, RepeatedReshapeKeepsTheStackDepth) {
  for (int i = 0; i < 5; ++i) {
    reshape(ShellState{}, 1024, 768);
  }
  EXPECT_EQ(quivel_test::modelviewDepth(), 2);
  // A frame pushes and pops its own matrix above the two.
  glPushMatrix();
  glTranslatef(1.0f, 2.0f, 3.0f);
  glPopMatrix();
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_FLOAT_EQ(m[12], 0.0f);
  EXPECT_EQ(quivel_test::modelviewDepth(), 2);
}

}  // namespace
