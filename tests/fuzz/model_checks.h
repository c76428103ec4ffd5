// The promises a loaded Model keeps whatever its files held: every count
// matches its list, every stored face selects a position and a normal that
// exist, and every name is a terminated string of at most 127 characters.
#pragma once

#include <cstring>

#include "tests/fuzz/fuzz_stream.h"
#include "world/model.h"

inline void checkModel(const Model& model) {
  FUZZ_CHECK(model.vertexCount >= 0 && model.normalCount >= 0 && model.materialCount >= 0);
  FUZZ_CHECK(static_cast<std::size_t>(model.vertexCount) == model.vertices.size());
  FUZZ_CHECK(static_cast<std::size_t>(model.normalCount) == model.normals.size());
  FUZZ_CHECK(static_cast<std::size_t>(model.materialCount) == model.materials.size());
  for (int i = 0; i < model.materialCount; ++i) {
    const Material& material = model.materials[i];
    FUZZ_CHECK(std::memchr(material.name, '\0', sizeof material.name) != nullptr);
    FUZZ_CHECK(material.faceCount >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(material.faceCount) == material.faces.size());
    for (const ModelFace& face : material.faces) {
      for (int number : face.corners) {
        FUZZ_CHECK(number >= 1 && number <= model.vertexCount && number <= model.normalCount);
        // What compile hands to OpenGL; read here, where ASan sees it.
        volatile float x = model.normals[number - 1].x + model.vertices[number - 1].z;
        (void)x;
      }
    }
    const int found = model.findMaterial(material.name);
    FUZZ_CHECK(found >= 0 && found <= i);
    FUZZ_CHECK(material.alpha == 1.0f || material.alpha == 0.3f || material.alpha == 0.2f);
    FUZZ_CHECK(material.ambient[3] == 1.0f && material.diffuse[3] == 1.0f &&
               material.specular[3] == 1.0f);
  }
}
