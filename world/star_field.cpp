#include "world/star_field.h"

#include <GL/glu.h>

#include <cstdlib>

#include "math/gl_immediate.h"

namespace {

// Where texture i is rendered from the origin: the point looked at, then the
// up vector.
constexpr double kRenderViews[6][6] = {
    {0, 0, 1, 0, -1, 0},   // toward +z
    {0, 0, -1, 0, -1, 0},  // toward -z
    {0, 1, 0, 0, 0, 1},    // toward +y, shown on the floor
    {0, -1, 0, 0, 0, -1},  // toward -y, shown on the ceiling
    {-1, 0, 0, 0, -1, 0},  // toward -x
    {1, 0, 0, 0, -1, 0},   // toward +x
};

// A multiple of 1000 from -5000000 to 4999000: exact in a float.
float starCoordinate() {
  return static_cast<float>((std::rand() % 10000) * 1000 - 5000000);
}

// offset + (rand mod range) / 255, formed in double from the float 1/255.
float starComponent(int range, double offset) {
  const double step = 1.0f / 255.0f;
  return static_cast<float>((std::rand() % range) * step + offset);
}

}  // namespace

StarField::StarField(std::FILE* log) : stars(kStarCount) {
  for (Vector3& star : stars) {
    star.z = starCoordinate();
    star.y = starCoordinate();
    star.x = starCoordinate();
  }
  skyBox = new SkyBox(log);
  renderToTextures();
}

StarField::~StarField() {
  delete skyBox;
}

void StarField::draw() const {
  skyBox->draw();
}

void StarField::renderToTextures() {
  const int size = SkyBox::kTextureSize;
  glEnable(GL_TEXTURE_2D);
  // The projection stays the window's; only the viewport shrinks to the
  // texture, so each view covers the window's field of view.
  glViewport(0, 0, size, size);
  for (int i = 0; i < 6; ++i) {
    const double* view = kRenderViews[i];
    glPushMatrix();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gluLookAt(0, 0, 0, view[0], view[1], view[2], view[3], view[4], view[5]);
    drawStars();
    glBindTexture(GL_TEXTURE_2D, skyBox->textures[i]);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, size, size, 0);
    glFlush();
    glPopMatrix();
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glViewport(0, 0, 800, 600);
  glDisable(GL_TEXTURE_2D);
}

void StarField::drawStars() {
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);

  // The fog start lies beyond its end, so the linear factor grows with
  // distance: a star nearer than 100000 shows only the fog colour, and one
  // shows its own colour more the farther away it is.
  const float fogColour[4] = {0.2f, 0.2f, 0.2f, 0.1f};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 10000000.0f);
  glFogf(GL_FOG_END, 100000.0f);
  glFogf(GL_FOG_DENSITY, 1.0f);
  glFogfv(GL_FOG_COLOR, fogColour);

  // Natively each star is a primitive of its own; where primitives are
  // costly the same points, colours and rand() calls go out as one.
  if (kGlPointsInOnePrimitive) {
    glBegin(GL_POINTS);
  }
  for (const Vector3& star : stars) {
    float colour[3];
    colour[0] = starComponent(64, 0.75);   // red
    colour[1] = starComponent(64, 0.75);   // green
    colour[2] = starComponent(192, 0.25);  // blue
    glColor3fv(colour);
    if (!kGlPointsInOnePrimitive) {
      glBegin(GL_POINTS);
    }
    glVertex3fv(&star.x);
    if (!kGlPointsInOnePrimitive) {
      glEnd();
    }
  }
  if (kGlPointsInOnePrimitive) {
    glEnd();
  }

  glDisable(GL_FOG);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glPopMatrix();
}
