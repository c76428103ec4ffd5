/*
 * Copies the window's pixels out of OpenGL into a top-down RGB buffer, and encodes such a buffer
 * as a PNG. On a fatal error libpng calls onPngError, which stores the reason in a string that
 * writePng owns and jumps back into writePng, where the structs are freed and the reason is
 * returned.
 */
#include "studio/png_picture.h"

#include <GL/gl.h>
#include <png.h>

#include <cstring>

PngPicture readWindowPicture(int width, int height) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  std::vector<unsigned char> bottomUp(std::size_t(width) * std::size_t(height) * 3);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // The default alignment of 4 would pad rows: at width 5 a row of 15 bytes would take 16 and
  // overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  glPopClientAttrib();
  picture.rgb.resize(bottomUp.size());
  const std::size_t row = std::size_t(width) * 3;
  for (int y = 0; y < height; ++y) {
    // With height 3, row 0 comes from source row 2 and row 2 from source row 0.
    std::memcpy(&picture.rgb[std::size_t(y) * row], &bottomUp[std::size_t(height - 1 - y) * row],
                row);
  }
  return picture;
}

namespace {

struct PngFailure {
  std::string* error;
};

// Must not return to libpng; the message is copied first because its buffer may not survive the
// jump.
void onPngError(png_structp png, png_const_charp message) {
  PngFailure* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  *failure->error = message;
  png_longjmp(png, 1);
}

// Given so that libpng does not print warnings to stderr itself.
void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

Outcome writePng(std::FILE* out, const PngPicture& picture) {
  // libpng's reason, set by its error handler before it jumps back here.
  std::string error;
  PngFailure failure{&error};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  if (png == nullptr) {
    return Outcome::failed("libpng cannot start");
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Outcome::failed("libpng cannot start");
  }
  // Rows are built before the jump point, so nothing that needs a
  // destructor lives between setjmp and a longjmp back to it.
  std::vector<png_const_bytep> rows(std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[std::size_t(y)] = &picture.rgb[std::size_t(y) * std::size_t(picture.width) * 3];
  }
  // Zero on the first pass, nonzero when onPngError jumps here; png and info are not changed in
  // between, so their values still hold.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Outcome::failed(error);
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}
