// The scene assembled for real (window, star field, lights, marker models
// read from a copy of data/) and its tick and frame, read back from OpenGL.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/scene.h"
#include "core/input.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/data_dir.h"
#include "tests/support/feedback.h"
#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"
#include "world/ground_field.h"
#include "world/light.h"

namespace {

class SceneTest : public ::testing::Test {
 protected:
  quivel_test::DataDir data{QUIVEL_DATA_DIR};
  const quivel_test::MemoryLog log;  // every start-up line of the scene
  Scene scene;
  InputState& input = scene.input;

  void SetUp() override { quivel_test::openWindowOnce(); }
  void TearDown() override { reshape(ShellState{}, kWindowWidth, kWindowHeight); }

  void initScene() {
    ASSERT_TRUE(scene.init(log.file())) << SDL_GetError();
    ASSERT_NE(scene.sphere(), nullptr);
  }

  // What a frame sends, and the state it leaves behind.
  std::vector<FeedbackPrimitive> drawFrame() {
    return captureFeedback([&] { scene.draw(); });
  }
};

void expectVector(const Vector3& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST_F(SceneTest, InitPlacesEveryObject) {
  initScene();

  // At (20, 35, 75), 28 degrees nose down.
  expectVector(scene.camera->position(), 20.0f, 35.0f, 75.0f, "camera position");
  expectVector(scene.camera->up(), 0.0f, 0.8829476f, -0.4694716f, "camera up");
  expectVector(scene.camera->forward(), 0.0f, -0.4694716f, -0.8829476f, "camera forward");
  expectVector(scene.light0->position(), 15.0f, 90.0f, 150.0f, "light0 position");
  expectVector(scene.light1->position(), 20.0f, 15.0f, 50.3f, "light1 position");
  EXPECT_EQ(scene.light0->lightId, static_cast<GLenum>(GL_LIGHT0));
  EXPECT_EQ(scene.light1->lightId, static_cast<GLenum>(GL_LIGHT1));
  const float warm[4] = {0.6f, 0.5f, 0.2f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(scene.light1->diffuse[i], warm[i]) << "light1 diffuse " << i;
    EXPECT_FLOAT_EQ(scene.light0->diffuse[i], i == 3 ? 1.0f : 0.5f) << "light0 diffuse " << i;
  }

  // The ground is turned upside down about its own x axis.
  EXPECT_NEAR(scene.groundField->up().y, -1.0f, 1e-5f);

  // The sphere at (20, 15, 40) with the shipped configuration.
  expectVector(scene.sphere()->centre, 20.0f, 15.0f, 40.0f, "sphere centre");
  EXPECT_EQ(scene.sphere()->nz, 10);
  EXPECT_EQ(scene.sphere()->nxy, 10);
  EXPECT_EQ(scene.sphere()->massCount, 200);

  // The sphere first, then the camera; the sphere is steered.
  EXPECT_EQ(input.steerables[0], static_cast<Transform*>(scene.sphere()));
  EXPECT_EQ(input.steerables[1], static_cast<Transform*>(scene.camera.get()));
  EXPECT_EQ(input.steeredIndex, 0);
}

// Every start-up line reaches the stream init was given, in the order the
// objects are built.
TEST_F(SceneTest, InitWritesTheWholeStartUpLogToItsStream) {
  initScene();
  const std::string text = log.text();
  ASSERT_EQ(text.rfind(kBanner, 0), 0u) << text;
  const char* const inOrder[] = {"\nseed = ",
                                 "\nReading quivel.cfg...\nNZ = 10\n",
                                 "\nSkybox init...finished\n",
                                 "\nlight 16385 init...finished\nexplosion.obj init...finished\n",
                                 "\nlight 16384 init...finished\nexplosion.obj init...finished\n",
                                 "\nSphere init..."};
  size_t at = 0;
  for (const char* line : inOrder) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "no \"" << line + 1 << "\" after byte " << at << ":\n"
                                        << text;
    at = found + 1;
  }
  EXPECT_EQ(text.substr(text.size() - 9), "finished\n");
}

// A ball given to the scene is the one it keeps: no file is read (a
// quivel.cfg that init would refuse is not looked at) and no other ball built.
TEST_F(SceneTest, InitWithBallKeepsTheBallAndReadsNoFile) {
  data.write("quivel.cfg", "NZ 0\n");
  SphereConfig config;
  config.nz = 6;
  config.nxy = 8;
  std::unique_ptr<SoftSphere> ball = makeSphere(config).ball;
  const SoftSphere* given = ball.get();
  ASSERT_TRUE(scene.initWithBall(log.file(), std::move(ball)));
  EXPECT_EQ(scene.sphere(), given);
  EXPECT_EQ(input.steerables[0], static_cast<Transform*>(scene.sphere()));
  EXPECT_EQ(input.steerables[1], static_cast<Transform*>(scene.camera.get()));
  const std::string text = log.text();
  EXPECT_EQ(text.find("Reading"), std::string::npos) << text;
  EXPECT_EQ(text.find("Sphere init"), std::string::npos) << text;
  EXPECT_NE(text.find("light 16384 init...finished\n"), std::string::npos) << text;
  ASSERT_NE(scene.starField, nullptr);  // the surroundings stand as for init
}

TEST_F(SceneTest, SurfaceIsDrawnLitFromBothSides) {
  initScene();
  const auto prims = drawFrame();
  int sphereTriangles = 0;
  for (const auto& p : prims) {
    // The sky box lies at least 100 units away, the ball within 65: with the
    // 1 .. 1e7 depth range a window depth below 1 - 1/90 is the ball.
    if (p.kind != FeedbackPrimitive::Polygon || p.vertices[0].z > 1.0f - 1.0f / 90.0f) {
      continue;
    }
    ++sphereTriangles;
    // Lit with the orange material (ambient alone on the far side).
    const auto& c = p.vertices[0].colour;
    EXPECT_GE(c[0], c[1]);
    EXPECT_GE(c[1], c[2]);
    EXPECT_GT(c[0], c[2]);
  }
  // Culling off: the far half of the ball is sent too.
  EXPECT_EQ(sphereTriangles, scene.sphere()->triangleCount);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(SceneTest, LineViewsAreDrawnUnlit) {
  initScene();
  scene.sphere()->views.surface = false;
  scene.sphere()->views.springs = true;
  const auto prims = drawFrame();
  int lines = 0;
  for (const auto& p : prims) {
    if (p.kind != FeedbackPrimitive::Line) {
      continue;
    }
    ++lines;
    // Lighting off: the springs' own colour (0.5, ...), not the material's.
    EXPECT_NEAR(p.vertices[0].colour[0], 0.5f, 2e-3f);
  }
  EXPECT_EQ(lines, scene.sphere()->springCount);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

// What the frame leaves in the back buffer: the ball in the middle, stars
// (or black) in a corner.
TEST_F(SceneTest, FrameShowsTheBallInFrontOfTheSky) {
  initScene();
  scene.draw();
  glReadBuffer(GL_BACK);
  unsigned char middle[3];
  unsigned char corner[3];
  // The ball's centre seen from the camera lands near the middle of the window.
  glReadPixels(400, 300, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, middle);
  glReadPixels(5, 595, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, corner);
  EXPECT_GT(middle[0], middle[1]);
  EXPECT_GT(middle[1], middle[2]);
  EXPECT_GT(middle[0], 60);
  EXPECT_LT(corner[0] + corner[1] + corner[2], middle[0] + middle[1] + middle[2]);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);  // the frame popped what it pushed
}

struct BadCounts {
  const char* config;
  const char* reasonWord;  // the key the reason must name
};

void PrintTo(const BadCounts& c, std::ostream* os) {
  *os << c.reasonWord;
}

class SceneFailureTest : public SceneTest, public ::testing::WithParamInterface<BadCounts> {};

TEST_P(SceneFailureTest, LatticeThatCannotBeBuiltFailsInit) {
  data.write("quivel.cfg", GetParam().config);
  SDL_ClearError();
  EXPECT_FALSE(scene.init(log.file()));
  const std::string reason = SDL_GetError();
  EXPECT_NE(reason.find(GetParam().reasonWord), std::string::npos) << reason;
  EXPECT_EQ(scene.sphere(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Counts, SceneFailureTest,
                         ::testing::Values(BadCounts{"NZ 0\n", "NZ"}, BadCounts{"NXY -3\n", "NXY"},
                                           BadCounts{"NZ 100000\nNXY 100000\n", "100000"}));

}  // namespace
