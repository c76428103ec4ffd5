// The window's mode, projection and fixed OpenGL state.
#include "app/window.h"

#include <GL/gl.h>
#include <GL/glu.h>

bool openWindow(const ShellState& window) {
  if (SDL_SetVideoMode(kWindowWidth, kWindowHeight, kWindowBitsPerPixel, kVideoFlags) == nullptr) {
    return false;
  }
  reshape(window, kWindowWidth, kWindowHeight);
  return true;
}

void reshape(const ShellState& window, int width, int height) {
  // Drops the matrix the previous reshape pushed; at the first call the stack
  // holds only its base and the underflow changes nothing.
  glPopMatrix();
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const int aspectHeight = height == 0 ? 1 : height;  // a minimised window must not divide by 0
  gluPerspective(window.fieldOfView, static_cast<double>(width) / static_cast<double>(aspectHeight),
                 1.0, 10000000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPushMatrix();
}

void initGL() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.1f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_FLAT);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);  // OpenGL's defaults: back faces culled, counter-clockwise front
}
