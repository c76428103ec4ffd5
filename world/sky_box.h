// SkyBox: six textured quads forming a cube of half-width 100 around the
// camera. Only the camera's position moves it; its axes stay the world's, so
// the stars keep their directions while the camera turns.
#pragma once

#include <cstdio>

#include "math/camera.h"
#include "math/vector3.h"

struct SkyBoxFace {
  Vector3 corners[4];    // counter-clockwise seen from the box's centre
  int textureIndex = 0;  // into SkyBox::textures
};

class SkyBox {
 public:
  static constexpr int kTextureSize = 512;  // pixels along each side

  Camera* camera = nullptr;  // not owned; the owner sets it before the first draw
  unsigned int textures[6] =
      {};  // GL texture names; texture i shows the stars seen in render direction i
  // A black material with white emission shows each texture in its own
  // colours whatever the lights do.
  float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float emission[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  SkyBoxFace faces[6];  // in drawing order: z+, z-, y-, y+, x-, x+

  // Logs "Skybox init...finished" to `log` (null: nowhere) and makes six
  // blank textures and the faces. Needs a current OpenGL context.
  explicit SkyBox(std::FILE* log);

  // Draws the six quads centred on the camera's position. The caller has set
  // `camera` and enabled GL_TEXTURE_2D.
  void draw() const;
};

// Makes one texture of size x size texels, all zero, with linear filtering,
// and stores its name at textures[index]. `components` is passed as the
// internal format, `format` as the pixel format of the zero data.
void createBlankTexture(unsigned int* textures, int size, int components, unsigned int format,
                        int index);
