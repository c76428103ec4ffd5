// The star field's construction against a real context: the stars' places,
// the rand values it consumes, the textures it renders and the state it
// leaves behind.
#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"
#include "world/star_field.h"

namespace {

// A window of its own for every test, and the log the star field's sky box
// writes its line to.
class StarFieldTest : public quivel_test::GlContextTest {
 protected:
  const quivel_test::MemoryLog log;
};

TEST_F(StarFieldTest, StarsTakeZYXFromRandAndColoursTakeThreeMorePerStarAndView) {
  std::srand(1234);
  const int first[3] = {std::rand(), std::rand(), std::rand()};
  std::srand(1234);
  for (int i = 0; i < 3 * StarField::kStarCount * 7; ++i) {
    std::rand();
  }
  const int afterConstruction = std::rand();

  std::srand(1234);
  const quivel_test::MemoryLog log;
  StarField field(log.file());
  EXPECT_EQ(log.text(), "Skybox init...finished\n");
  // Three values per star for its place, three per star in each of six views.
  EXPECT_EQ(std::rand(), afterConstruction);

  ASSERT_EQ(static_cast<int>(field.stars.size()), StarField::kStarCount);
  EXPECT_EQ(field.stars[0].z, (first[0] % 10000) * 1000.0f - 5000000.0f);
  EXPECT_EQ(field.stars[0].y, (first[1] % 10000) * 1000.0f - 5000000.0f);
  EXPECT_EQ(field.stars[0].x, (first[2] % 10000) * 1000.0f - 5000000.0f);
  int misplaced = 0;
  for (const Vector3& star : field.stars) {
    for (const float c : {star.x, star.y, star.z}) {
      const long v = static_cast<long>(c);
      misplaced += (v != c || v % 1000 != 0 || v < -5000000 || v > 4999000) ? 1 : 0;
    }
  }
  EXPECT_EQ(misplaced, 0);
}

TEST_F(StarFieldTest, LeavesTheWindowStateForTheFrames) {
  std::srand(1);
  StarField field(log.file());
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 800, 600}));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0, 0, 0, 1}));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);  // every push of the renders was popped
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<std::vector<unsigned char>> texturesOf(const StarField& field) {
  std::vector<std::vector<unsigned char>> textures;
  for (const GLuint texture : field.skyBox->textures) {
    textures.push_back(quivel_test::readTextureRgb(texture));
  }
  return textures;
}

TEST_F(StarFieldTest, TexturesHoldStarsThatFollowTheSeed) {
  std::srand(7);
  const StarField first(log.file());
  const auto textures = texturesOf(first);
  ASSERT_EQ(textures.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(textures[i].size(), 512u * 512u * 3u) << i;
    // Black sky with some thousands of points. Fog (0.2 grey) or the star's
    // own colour (at least 0.25 in each channel) lifts every lit channel.
    int lit = 0;
    int dim = 0;
    for (size_t p = 0; p < textures[i].size(); p += 3) {
      const unsigned char* t = &textures[i][p];
      if (t[0] != 0 || t[1] != 0 || t[2] != 0) {
        ++lit;
        dim += (t[0] < 40 || t[1] < 40 || t[2] < 40) ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 1000) << "texture " << i;
    EXPECT_LT(lit, 512 * 512 / 10) << "texture " << i;
    EXPECT_EQ(dim, 0) << "texture " << i;
  }
  EXPECT_NE(textures[0], textures[1]);

  std::srand(7);
  const StarField same(log.file());
  EXPECT_EQ(texturesOf(same), textures);
  std::srand(8);
  const StarField other(log.file());
  const auto otherTextures = texturesOf(other);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NE(otherTextures[i], textures[i]) << i;
  }
}

}  // namespace
