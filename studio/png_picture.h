// PngPicture: the window's pixels as read back from OpenGL, and their
// writing as an 8-bit RGB PNG with libpng.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/outcome.h"

struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // three bytes a pixel, rows from the top down
};

// glReadPixels of the whole back buffer of a window this size, turned so
// that the first row is the top one, as image files keep it.
PngPicture readWindowPicture(int width, int height);

// Writes the picture to `out` (left open). Fails with libpng's reason.
Outcome writePng(std::FILE* out, const PngPicture& picture);
