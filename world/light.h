// Light: one fixed-function OpenGL light tied to a placed pose. The pose's
// position is sent as a positional light (w = 1); its axes reach only the
// marker model.
#pragma once

#include <cstdio>

#include "math/transform.h"
#include "world/model.h"

class Light : public Transform {
 public:
  Model* model = nullptr;  // owned marker model, loaded from "explosion.obj"; never drawn
  float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  unsigned int lightId;  // GL_LIGHT0 + i, an OpenGL enum

  // Logs "light <id> init...finished" to `log` (null: nowhere), enables the light and sends
  // its position and colours, then loads the marker model from the working
  // directory, which logs its own lines there too. An id outside
  // GL_LIGHT0..GL_LIGHT7 is kept but never reaches OpenGL. Needs a current
  // OpenGL context.
  Light(unsigned int lightId, std::FILE* log);
  ~Light();
  Light(const Light&) = delete;
  Light& operator=(const Light&) = delete;

  // Once per frame, with the view as the current modelview matrix (OpenGL
  // takes the position in eye coordinates): sends position and colours, then
  // copies the pose into the marker model.
  void refresh();

  bool hasValidId() const;

 private:
  void send() const;
};
