// StarField: the scene's backdrop. 100000 coloured points in a cube of
// half-width five million around the origin are drawn once, at start-up, into
// the sky box's six textures; each frame then draws only the sky box.
#pragma once

#include <cstdio>
#include <vector>

#include "math/vector3.h"
#include "world/sky_box.h"

class StarField {
 public:
  static constexpr int kStarCount = 100000;

  SkyBox* skyBox = nullptr;    // owned
  std::vector<Vector3> stars;  // kStarCount positions, never changed after construction

  // Places the stars (three rand() values each: z, y, x), creates the sky box
  // (which logs its line to `log`) and renders its textures, drawing three more rand() values per
  // star in each of the six renders. The caller has seeded rand. Needs a current OpenGL context
  // with the window's 45-degree projection. Leaves the viewport at 800 x 600, the clear colour (0,
  // 0, 0, 1), texturing and fog off and lighting on.
  explicit StarField(std::FILE* log);
  ~StarField();
  StarField(const StarField&) = delete;
  StarField& operator=(const StarField&) = delete;

  // Draws the sky box; see SkyBox::draw for what the caller must have set.
  void draw() const;

  // Used by the constructor: six views from the origin, each copied into a
  // texture, and the stars of one view.
  void renderToTextures();
  void drawStars();
};
