// A real OpenGL context for tests: the SDL 1.2 window that the program opens,
// through the program's own openWindow and initGL (app/window.h), so the
// tests see exactly the program's mode, projection and fixed OpenGL state.
// GL tests run under their own Xvfb (quivel_gl_test), where Mesa renders in
// software.
//
// State after openGlWindow() or openWindowOnce():
//  - viewport (0, 0, 800, 600); projection gluPerspective(45, 800 / 600,
//    1, 10000000); the modelview matrix current, identity, with two identity
//    matrices on its stack, as after the program's window set-up;
//  - clear colour (0, 0, 0, 0.1), clear depth 1, depth test on with
//    GL_LEQUAL, flat shading, GL_NICEST perspective hint, lighting on, back
//    faces culled (counter-clockwise front faces);
//  - no pending OpenGL error.
//
// Typical use:
//   class MyTest : public quivel_test::GlContextTest {};
//   TEST_F(MyTest, Something) { ... glGet...; quivel_test::readPixelsRgb(...); }
// or, where every test of a binary shares one window (a scene is costly to
// build), call openWindowOnce() in SetUp. Link with quivel_gl_context.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/window.h"

namespace quivel_test {

using ::kWindowHeight;  // the program's window size, as the tests name it
using ::kWindowWidth;

// Starts SDL's video subsystem and opens the window with the state above.
// False, with SDL's reason in *error, when either fails.
bool openGlWindow(std::string* error);

// Ends SDL, and with it the context and every OpenGL object in it. A later
// openGlWindow starts afresh.
void closeGlWindow();

// openGlWindow at the first call of the process, nothing after it; the
// window stays open until the process ends. Fails the current test fatally
// when the window cannot be opened.
void openWindowOnce();

// The depth of the model-view matrix stack (2 after every reshape).
int modelviewDepth();

// Reads a block of the current read buffer (the back buffer unless changed)
// as RGB bytes, three per pixel, rows from the bottom up.
std::vector<unsigned char> readPixelsRgb(int x, int y, int width, int height);

// Reads a 2D texture's level 0 as RGB bytes, three per texel, rows from the
// bottom up. Leaves that texture bound.
std::vector<unsigned char> readTextureRgb(unsigned int texture);

// One vertex as OpenGL's feedback mode reports it (GL_3D_COLOR): window
// coordinates (x, y in pixels, z in 0..1 depth) and the RGBA colour after
// lighting.
struct FeedbackVertex {
  float x, y, z;
  float colour[4];
};

// One primitive that survived clipping and culling: GL_POLYGON_TOKEN,
// GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN, ... with its vertices
// in the order OpenGL reports them.
struct FeedbackPrimitive {
  unsigned int token;
  std::vector<FeedbackVertex> vertices;
};

// Runs `draw` in GL_FEEDBACK render mode and returns what it would have
// rasterised, in order. Nothing reaches the frame buffer. Fails the current
// test if more than `capacity` floats were fed back.
std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw,
                                               int capacity = 1 << 20);

// Fixture: a fresh window and context for every test. SetUp fails the test
// fatally when the window cannot be opened.
class GlContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace quivel_test
