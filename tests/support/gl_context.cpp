/*
 * Opens the program's SDL window for tests and reads back what OpenGL drew there, as pixels,
 * texels or feedback primitives. A window comes either fresh for each test through the fixture or
 * once per process through openWindowOnce. The readers work on whichever context is current, so
 * one of these must have succeeded first.
 */
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <SDL.h>

#include "app/window.h"

namespace quivel_test {

bool openGlWindow(std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    *error = std::string("SDL_Init: ") + SDL_GetError();
    return false;
  }
  if (!openWindow(ShellState{})) {
    *error = std::string("SDL_SetVideoMode: ") + SDL_GetError();
    // The reason is already copied into *error, so shutting SDL down cannot lose it.
    SDL_Quit();
    return false;
  }
  initGL();
  // The first reshape's pop underflows the stack by design; nothing reads it.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

void closeGlWindow() {
  SDL_Quit();
}

void openWindowOnce() {
  static bool open = false;
  if (open) {
    return;
  }
  std::string error;
  ASSERT_TRUE(openGlWindow(&error)) << error;
  // Reached only on success: ASSERT_TRUE returns from the function on failure, so the next call
  // tries again.
  open = true;
}

int modelviewDepth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}

std::vector<unsigned char> readPixelsRgb(int x, int y, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  // The default alignment of 4 pads rows: a width of 3 gives 9 bytes, padded to 12, and would
  // overrun the tightly sized vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<unsigned char> readTextureRgb(unsigned int texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw, int capacity) {
  std::vector<GLfloat> buffer(capacity);
  glFeedbackBuffer(capacity, GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative value on overflow.
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<FeedbackPrimitive> primitives;
  if (used < 0) {
    ADD_FAILURE() << "feedback buffer of " << capacity << " floats overflowed";
    return primitives;
  }
  GLint index = 0;
  auto readVertex = [&]() {
    FeedbackVertex v;
    v.x = buffer[index];
    v.y = buffer[index + 1];
    v.z = buffer[index + 2];
    for (int c = 0; c < 4; ++c) {
      v.colour[c] = buffer[index + 3 + c];
    }
    index += 7;
    return v;
  };
  while (index < used) {
    FeedbackPrimitive primitive;
    primitive.token = static_cast<unsigned int>(buffer[index++]);
    int count = 0;
    switch (primitive.token) {
      case GL_POLYGON_TOKEN:
        count = static_cast<int>(buffer[index++]);
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        count = 2;
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++index;  // the marker value; no vertex
        break;
      default:  // points, bitmaps and pixel rectangles: one vertex
        count = 1;
        break;
    }
    for (int i = 0; i < count; ++i) {
      primitive.vertices.push_back(readVertex());
    }
    // A pass-through marker is kept too, with an empty vertex list.
    primitives.push_back(primitive);
  }
  return primitives;
}

void GlContextTest::SetUp() {
  std::string error;
  ASSERT_TRUE(openGlWindow(&error)) << error;
}

// GoogleTest calls this even after a fatal failure in SetUp.
void GlContextTest::TearDown() {
  closeGlWindow();
}

}  // namespace quivel_test
