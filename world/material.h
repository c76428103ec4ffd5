// Material: one newmtl entry of an MTL library, with the triangles of the
// OBJ file that were drawn with it.
#pragma once

#include <vector>

// One triangle. Each number is 1-based and selects both the corner's position
// and its normal. The corners are stored in reverse order of the face line:
// corners[0] is the line's third corner, corners[2] its first.
struct ModelFace {
  int corners[3] = {0, 0, 0};
};

struct Material {
  char name[128] = {};                           // the word after newmtl, cut to 127 characters
  int faceCount = 0;                             // == faces.size() once a model is loaded
  std::vector<ModelFace> faces;                  // in the order of the OBJ file's face lines
  float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // Ka; alpha always 1
  float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // Kd; alpha always 1
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // Ks; alpha always 1
  float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // no MTL keyword sets it: opaque black
  float alpha = 1.0f;                            // 0.3 for "front", 0.2 for "redFront", otherwise 1
};
