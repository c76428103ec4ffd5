// The sky box's quads: where they are drawn for a moved and turned camera,
// and which texture shows in each direction seen from the centre.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "math/camera.h"
#include "tests/support/gl_context.h"
#include "tests/support/memory_log.h"
#include "world/sky_box.h"

namespace {

using quivel_test::captureFeedback;
using quivel_test::FeedbackPrimitive;

class SkyBoxTest : public quivel_test::GlContextTest {
 protected:
  const quivel_test::MemoryLog log;  // the box's init line
};

// The box around a camera at the origin, faces and corners in drawing order.
const float kBox[6][4][3] = {
    {{100, 100, 100}, {100, -100, 100}, {-100, -100, 100}, {-100, 100, 100}},
    {{-100, 100, -100}, {-100, -100, -100}, {100, -100, -100}, {100, 100, -100}},
    {{-100, -100, -100}, {-100, -100, 100}, {100, -100, 100}, {100, -100, -100}},
    {{-100, 100, 100}, {-100, 100, -100}, {100, 100, -100}, {100, 100, 100}},
    {{-100, 100, 100}, {-100, -100, 100}, {-100, -100, -100}, {-100, 100, -100}},
    {{100, 100, -100}, {100, -100, -100}, {100, -100, 100}, {100, 100, 100}},
};

TEST_F(SkyBoxTest, QuadsFollowTheCameraPositionButNotItsTurns) {
  SkyBox box(log.file());
  Camera camera;
  box.camera = &camera;
  // Window x = world x + 400, y = y + 300, and depth covers the box: the
  // fed-back corners give the world corners back.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-400, 400, -300, 300, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);

  const struct {
    int pitch, yaw, roll;
    float right, up, forward;
  } poses[] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 30, -20, 50}, {360, -480, 240, 0, 0, 0}};
  for (const auto& pose : poses) {
    camera.steer(pose.pitch, pose.yaw, pose.roll, pose.right, pose.up, pose.forward);
    const Vector3 at = camera.position();
    const std::vector<FeedbackPrimitive> out = captureFeedback([&] { box.draw(); });
    // Mesa feeds each quad back as two triangles that share a diagonal.
    ASSERT_EQ(out.size(), 12u);
    for (int f = 0; f < 6; ++f) {
      bool cornerSeen[4] = {false, false, false, false};
      for (const FeedbackPrimitive& triangle : {out[2 * f], out[2 * f + 1]}) {
        ASSERT_EQ(triangle.vertices.size(), 3u) << f;
        for (const auto& v : triangle.vertices) {
          // Back to world coordinates; depth runs from 0 at z = 1000 to 1 at -1000.
          const float world[3] = {v.x - 400, v.y - 300, float((0.5 - v.z) * 2000)};
          int match = -1;
          for (int c = 0; c < 4; ++c) {
            if (std::fabs(world[0] - (kBox[f][c][0] + at.x)) < 1e-2f &&
                std::fabs(world[1] - (kBox[f][c][1] + at.y)) < 1e-2f &&
                std::fabs(world[2] - (kBox[f][c][2] + at.z)) < 0.1f) {
              match = c;
            }
          }
          EXPECT_GE(match, 0) << "face " << f << " vertex " << world[0] << "," << world[1] << ","
                              << world[2];
          if (match >= 0) {
            cornerSeen[match] = true;
          }
        }
      }
      EXPECT_TRUE(cornerSeen[0] && cornerSeen[1] && cornerSeen[2] && cornerSeen[3]) << f;
    }
  }
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);  // the push of the draw was popped
}

// Each texture filled with its own colour, drawn lit with culling on as in a
// frame: seen from the centre, every direction shows a front face in its
// texture's own colour. The y textures lie on the opposite faces.
TEST_F(SkyBoxTest, EachDirectionShowsItsTextureOnAFrontFace) {
  SkyBox box(log.file());
  Camera camera;
  box.camera = &camera;
  const unsigned char colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                       {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  for (int i = 0; i < 6; ++i) {
    std::vector<unsigned char> texels(64 * 64 * 3);
    for (size_t p = 0; p < texels.size(); p += 3) {
      texels[p] = colours[i][0];
      texels[p + 1] = colours[i][1];
      texels[p + 2] = colours[i][2];
    }
    glBindTexture(GL_TEXTURE_2D, box.textures[i]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  }
  const struct {
    double look[3];
    double up[3];
    int texture;
  } views[] = {
      {{0, 0, 1}, {0, 1, 0}, 0},  {{0, 0, -1}, {0, 1, 0}, 1}, {{0, 1, 0}, {0, 0, 1}, 3},
      {{0, -1, 0}, {0, 0, 1}, 2}, {{-1, 0, 0}, {0, 1, 0}, 4}, {{1, 0, 0}, {0, 1, 0}, 5},
  };
  glEnable(GL_TEXTURE_2D);
  for (const auto& view : views) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0, 0, 0, view.look[0], view.look[1], view.look[2], view.up[0], view.up[1],
              view.up[2]);
    box.draw();
    const std::vector<unsigned char> centre = quivel_test::readPixelsRgb(400, 300, 1, 1);
    EXPECT_EQ(centre, std::vector<unsigned char>(colours[view.texture], colours[view.texture] + 3))
        << "looking along " << view.look[0] << "," << view.look[1] << "," << view.look[2];
  }
}

}  // namespace
