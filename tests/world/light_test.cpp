// Lights against a real context: what OpenGL holds after construction and
// after refresh, and that an invalid id never reaches OpenGL.
#include <GL/gl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"
#include "world/light.h"

namespace {

std::vector<float> lightParameter(GLenum light, GLenum name) {
  float values[4] = {-9, -9, -9, -9};
  glGetLightfv(light, name, values);
  return std::vector<float>(values, values + 4);
}

// Everything a Light could change in OpenGL, for all eight lights.
std::vector<float> allLightState() {
  std::vector<float> state;
  for (GLenum light = GL_LIGHT0; light <= GL_LIGHT7; ++light) {
    state.push_back(glIsEnabled(light) ? 1.0f : 0.0f);
    for (GLenum name : {GL_POSITION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
      const std::vector<float> values = lightParameter(light, name);
      state.insert(state.end(), values.begin(), values.end());
    }
  }
  return state;
}

// The lights load "explosion.obj" from the working directory.
class LightTest : public quivel_test::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    ASSERT_EQ(getcwd(savedDir_, sizeof savedDir_), savedDir_);
    ASSERT_EQ(chdir(QUIVEL_DATA_DIR), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(savedDir_), 0);
    GlContextTest::TearDown();
  }

 private:
  char savedDir_[4096];
};

TEST_F(LightTest, ConstructionLogsEnablesAndSendsThePositionalLight) {
  const quivel_test::MemoryLog log;
  Light light(GL_LIGHT1, log.file());
  EXPECT_EQ(log.text(), "light 16385 init...finished\nexplosion.obj init...finished\n");
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  // The modelview is the identity here, so the eye-space position read back
  // is the one sent.
  EXPECT_EQ(lightParameter(GL_LIGHT1, GL_POSITION), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT1, GL_AMBIENT), (std::vector<float>{0.6f, 0.6f, 0.6f, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT1, GL_DIFFUSE), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT1, GL_SPECULAR), (std::vector<float>{0.3f, 0.3f, 0.3f, 1}));
  ASSERT_NE(light.model, nullptr);
  EXPECT_TRUE(light.model->useMaterialAlpha);
  EXPECT_GE(light.model->materialCount, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightTest, ChangesReachOpenGlAtRefreshAndThePoseReachesTheModel) {
  const quivel_test::MemoryLog log;
  Light light(GL_LIGHT0, log.file());
  light.steer(120, -240, 360, 3.0f, 4.0f, 5.0f);
  light.diffuse[0] = 1.0f;
  light.diffuse[1] = 0.25f;
  light.specular[2] = 0.75f;
  // Not before the refresh.
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_DIFFUSE), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_POSITION), (std::vector<float>{0, 0, 0, 1}));

  light.refresh();
  const Vector3 p = light.position();
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_POSITION), (std::vector<float>{p.x, p.y, p.z, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_DIFFUSE), (std::vector<float>{1, 0.25f, 0.5f, 1}));
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_SPECULAR), (std::vector<float>{0.3f, 0.3f, 0.75f, 1}));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(light.model->elements[i], light.elements[i]) << i;
  }

  // The position goes through the modelview current at the refresh, as the
  // scene's view is during a frame.
  glTranslatef(10, 20, 30);
  light.refresh();
  EXPECT_EQ(lightParameter(GL_LIGHT0, GL_POSITION),
            (std::vector<float>{p.x + 10, p.y + 20, p.z + 30, 1}));
}

TEST_F(LightTest, InvalidIdLogsAndLoadsButMakesNoLightCall) {
  for (const GLenum id : {GLenum(GL_LIGHT0 - 1), GLenum(GL_LIGHT7 + 1)}) {
    const std::vector<float> before = allLightState();
    const quivel_test::MemoryLog log;
    Light light(id, log.file());
    light.steer(0, 0, 0, 1.0f, 2.0f, 3.0f);
    light.refresh();
    EXPECT_EQ(log.text(),
              "light " + std::to_string(id) + " init...finished\nexplosion.obj init...finished\n");
    // Any enable or light call with this id would leave GL_INVALID_ENUM.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << id;
    EXPECT_EQ(allLightState(), before) << id;
    EXPECT_GE(light.model->materialCount, 2);
    EXPECT_EQ(light.model->elements[13], 2.0f);
  }
}

}  // namespace
