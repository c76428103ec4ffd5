// The camera's view, read back from a real OpenGL context.
#include <GL/gl.h>
#include <GL/glu.h>

#include "math/camera.h"
#include "tests/support/gl_context.h"

namespace {

class CameraView : public quivel_test::GlContextTest {
 protected:
  // The modelview matrix that applyView leaves on top of an identity.
  static void viewOf(const Camera& camera, GLdouble* out) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    camera.applyView();
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
  }
  static void lookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux,
                     double uy, double uz, GLdouble* out) {
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
  }
};

TEST_F(CameraView, LooksFromPositionAlongForwardWithUp) {
  Camera camera;
  camera.steer(0, 0, 0, 20, 35, -75);
  GLdouble got[16], want[16];
  viewOf(camera, got);
  lookAt(20, 35, 75, 20, 35, 74, 0, 1, 0, want);
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(got[i], want[i]) << "element " << i;
  }
}

TEST_F(CameraView, FollowsATurnedPose) {
  Camera camera;
  camera.steer(0, 0, 0, 20, 35, -75);
  camera.steer(336, 0, 0, 0, 0, 0);  // 28 degrees nose down
  GLdouble got[16];
  viewOf(camera, got);
  // The eye sits at the origin of the view: the camera's position maps there.
  const Vector3 p = camera.position();
  for (int r = 0; r < 3; ++r) {
    const double mapped = got[r] * p.x + got[4 + r] * p.y + got[8 + r] * p.z + got[12 + r];
    EXPECT_NEAR(mapped, 0.0, 1e-4) << "row " << r;
  }
  // forward maps to the view's -Z and up to its +Y.
  const Vector3 f = camera.forward();
  EXPECT_NEAR(got[2] * f.x + got[6] * f.y + got[10] * f.z, -1.0, 1e-6);
  const Vector3 u = camera.up();
  EXPECT_NEAR(got[1] * u.x + got[5] * u.y + got[9] * u.z, 1.0, 1e-6);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
