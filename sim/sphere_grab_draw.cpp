// drawGrabs: each grab as a line from its mass to its target, the mass
// marked, over whatever the frame drew, with OpenGL 1.x immediate mode in
// world coordinates. Both faces of the studio call it after the scene.
#include <GL/gl.h>

#include "math/gl_immediate.h"
#include "sim/sphere_grab.h"

namespace {

// Warm yellow: apart from every colour the ball's views use.
void grabColour() {
  glColor3f(1.0f, 0.85f, 0.2f);
}

}  // namespace

void drawGrabs(ListView<const Mass> masses, const SphereGrabs& grabs) {
  if (!grabs.any()) {
    return;
  }
  // Unlit and over the surface, so that a grab on the far side still shows;
  // what is changed here is put back.
  const GLboolean lighting = glIsEnabled(GL_LIGHTING);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean texture = glIsEnabled(GL_TEXTURE_2D);
  GLfloat lineWidth = 1.0f, pointSize = 1.0f, colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);

  glLineWidth(2.0f);
  glBegin(GL_LINES);
  for (const SphereGrab& slot : grabs.slots) {
    if (slot.held() && slot.mass < masses.size()) {
      grabColour();
      glVertex3fv(&masses[slot.mass].position.x);
      if (kGlAttributesPerVertex) {
        grabColour();
      }
      glVertex3fv(&slot.target.x);
    }
  }
  glEnd();
  glPointSize(9.0f);
  glBegin(GL_POINTS);
  for (const SphereGrab& slot : grabs.slots) {
    if (slot.held() && slot.mass < masses.size()) {
      grabColour();
      glVertex3fv(&masses[slot.mass].position.x);
    }
  }
  glEnd();

  glPointSize(pointSize);
  glLineWidth(lineWidth);
  glColor4fv(colour);
  if (lighting)
    glEnable(GL_LIGHTING);
  if (depth)
    glEnable(GL_DEPTH_TEST);
  if (texture)
    glEnable(GL_TEXTURE_2D);
}
