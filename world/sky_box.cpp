#include "world/sky_box.h"

#include <GL/gl.h>

#include <cstdio>
#include <type_traits>
#include <vector>

static_assert(std::is_same<GLuint, unsigned int>::value &&
                  std::is_same<GLenum, unsigned int>::value,
              "the header holds GL names and enums as unsigned int");

namespace {

// Texture coordinates of corners 0 to 3, the same on every face.
constexpr float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Corners of each face in units of the half-width. The texture of face i was
// rendered looking along direction i; the y textures land on the opposite
// faces (texture 2, looking along +y, on the floor).
constexpr float kCorners[6][4][3] = {
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // z = +100
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // z = -100
    {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},  // y = -100
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // y = +100
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // x = -100
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // x = +100
};

constexpr float kHalfWidth = 100.0f;

}  // namespace

void createBlankTexture(unsigned int* textures, int size, int components, unsigned int format,
                        int index) {
  const std::vector<GLuint> zeros(
      static_cast<size_t>(size) * static_cast<size_t>(size) * static_cast<size_t>(components), 0);
  glGenTextures(1, &textures[index]);
  glBindTexture(GL_TEXTURE_2D, textures[index]);
  glTexImage2D(GL_TEXTURE_2D, 0, components, size, size, 0, format, GL_UNSIGNED_INT, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

SkyBox::SkyBox(std::FILE* log) {
  if (log != nullptr) {
    std::fprintf(log, "Skybox init...");
  }
  for (int i = 0; i < 6; ++i) {
    createBlankTexture(textures, kTextureSize, 3, GL_RGB, i);
    faces[i].textureIndex = i;
    for (int c = 0; c < 4; ++c) {
      faces[i].corners[c] = Vector3(kCorners[i][c][0] * kHalfWidth, kCorners[i][c][1] * kHalfWidth,
                                    kCorners[i][c][2] * kHalfWidth);
    }
  }
  if (log != nullptr) {
    std::fprintf(log, "finished\n");
  }
}

void SkyBox::draw() const {
  const Vector3 centre = camera->position();
  glPushMatrix();
  glTranslatef(centre.x, centre.y, centre.z);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  for (const SkyBoxFace& face : faces) {
    glBindTexture(GL_TEXTURE_2D, textures[face.textureIndex]);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; ++c) {
      glTexCoord2f(kTexCoords[c][0], kTexCoords[c][1]);
      glVertex3fv(&face.corners[c].x);
    }
    glEnd();
  }
  glPopMatrix();
}
