// Camera: the viewer, a Transform whose pose becomes the OpenGL view.
#pragma once

#include "math/transform.h"

class Camera : public Transform {
 public:
  Camera() = default;  // the scene moves it to its starting pose with steer

  // gluLookAt from position towards position + forward, with up. Multiplies
  // the current OpenGL matrix: the caller prepares the stack and calls this
  // once per frame before anything is drawn. Defined in camera_gl.cpp.
  void applyView() const;
};
