// The SDL, OpenGL and C library calls that quivel makes and the browser
// build's SDL 1.2, fixed-function GL emulation and C library do not provide,
// or provide otherwise. Each stand-in does what quivel relies on the native
// call to do, so that the callers stay the same in both builds. The display
// lists, which need the emulation's state, are in quivel_web.js.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/additive_random.h"

extern "C" {

// The emulation's gluLookAt hands its arguments to its matrix library in the
// wrong order and replaces the matrix instead of multiplying it. This is
// GLU's own construction: a float basis from forward and up, multiplied onto
// the current matrix, then the eye moved to the origin.
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
  const auto normalize = [](float v[3]) {
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r != 0.0f) {
      v[0] /= r;
      v[1] /= r;
      v[2] /= r;
    }
  };
  const auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  float forward[3] = {static_cast<float>(centreX - eyeX), static_cast<float>(centreY - eyeY),
                      static_cast<float>(centreZ - eyeZ)};
  float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
  float side[3];
  normalize(forward);
  cross(forward, up, side);
  normalize(side);
  cross(side, forward, up);
  // Column-major: the basis vectors are the matrix's rows.
  const GLfloat m[16] = {side[0], up[0], -forward[0], 0.0f, side[1], up[1], -forward[1], 0.0f,
                         side[2], up[2], -forward[2], 0.0f, 0.0f,    0.0f,  0.0f,        1.0f};
  glMultMatrixf(m);
  glTranslated(-eyeX, -eyeY, -eyeZ);
}

// The page's loop never blocks: while quivel is inactive each frame returns
// at once, and the shell's loop, which calls this with a null event while
// inactive, does not run in the page. With a null event it reports an event
// as pending, as SDL_WaitEvent(NULL) does when it returns.
int SDL_WaitEvent(SDL_Event* event) {
  return event == nullptr ? 1 : SDL_PollEvent(event);
}

// The emulation's SDL_SetError drops the text and its SDL_GetError always
// says "unknown SDL-emscripten error": the reason why start-up failed would
// never reach the log. These keep the last message, as SDL does.
namespace {
char errorText[1024] = "";
}

void SDL_SetError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(errorText, sizeof errorText, format, arguments);
  va_end(arguments);
}

const char* SDL_GetError() {
  return errorText;
}

// The native C library's rand(), so that a seed gives the same stars and the
// same random choices as natively. Exported for the page's test, which
// compares the sequence with the native library's.
namespace {
AdditiveRandom randomNumbers;
}

EMSCRIPTEN_KEEPALIVE void srand(unsigned int seed) {
  randomNumbers.seed(seed);
}

EMSCRIPTEN_KEEPALIVE int rand() {
  return randomNumbers.next();
}

}  // extern "C"
