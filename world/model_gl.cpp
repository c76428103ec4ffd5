// The half of Model that talks to OpenGL: loading the marker model by path
// and compiling what the readers stored into a display list.
#include <GL/gl.h>

#include <cstdio>

#include "world/model.h"

static_assert(sizeof(GLuint) == sizeof(unsigned int), "displayList holds a GL list name");

Model::Model(const char* path, std::FILE* startLog) : log(startLog) {
  if (log != nullptr) {
    std::fprintf(log, "%s init...", path);
  }
  loadObj(path);
  compile();
  if (log == nullptr) {
    return;
  }
  std::fprintf(log, "finished\n");
  // A model from elsewhere is most often written in other face forms and
  // would otherwise keep nothing without a word.
  if (skippedFaceLines > 0) {
    std::fprintf(log,
                 "%s: %d face %s skipped; the one face form read is three corners v//vn, "
                 "as in \"f 1//1 2//2 3//3\"\n",
                 path, skippedFaceLines, skippedFaceLines == 1 ? "line" : "lines");
  }
}

void Model::compile() {
  if (displayList != 0) {
    glDeleteLists(displayList, 1);
  }
  displayList = glGenLists(1);
  glNewList(displayList, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (const Material& material : materials) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, material.ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material.diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, material.emission);
    if (useMaterialAlpha) {
      glColor4f(1.0f, 1.0f, 1.0f, material.alpha);
    }
    for (const ModelFace& face : material.faces) {
      if (!faceInRange(face)) {
        continue;  // only if the owner changed the data after loading
      }
      for (int number : face.corners) {
        const std::size_t index = std::size_t(number - 1);  // faceInRange: number is at least 1
        glNormal3fv(&normals[index].x);
        glVertex3fv(&vertices[index].x);
      }
    }
  }
  glEnd();
  glEndList();
}
