/*
 * Switches one OpenGL light on at construction and sends its position and colours again on each
 * refresh, while an owned marker model takes on the same pose.
 */
#include "world/light.h"

#include <GL/gl.h>

#include <cstdio>
#include <type_traits>

static_assert(std::is_same<GLenum, unsigned int>::value, "lightId holds a GLenum");

Light::Light(unsigned int id, std::FILE* log) : lightId(id) {
  if (log != nullptr) {
    // Prints the enum value itself, so GL_LIGHT0 shows as 16384.
    std::fprintf(log, "light %d init...", static_cast<int>(lightId));
  }
  if (hasValidId()) {
    glEnable(lightId);
    send();
  }
  if (log != nullptr) {
    std::fprintf(log, "finished\n");
  }
  model = new Model("explosion.obj", log);
  model->useMaterialAlpha = true;  // the list is already compiled without it
}

Light::~Light() {
  delete model;
}

bool Light::hasValidId() const {
  return lightId >= GL_LIGHT0 && lightId <= GL_LIGHT7;
}

void Light::refresh() {
  if (hasValidId()) {
    send();
  }
  // Outside the id check, so the marker follows the pose even when nothing reaches OpenGL.
  model->copyFrom(*this);
}

void Light::send() const {
  const Vector3 p = position();
  const float place[4] = {p.x, p.y, p.z, 1.0f};
  glLightfv(lightId, GL_POSITION, place);
  glLightfv(lightId, GL_AMBIENT, ambient);
  glLightfv(lightId, GL_DIFFUSE, diffuse);
  glLightfv(lightId, GL_SPECULAR, specular);
}
