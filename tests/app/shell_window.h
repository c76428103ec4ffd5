// The program's own window for tests: SDL's video subsystem, openWindow and
// initGL exactly as the shell runs them at start-up. Opened once per process.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "app/shell.h"

inline void openShellWindow() {
  static bool open = false;
  if (open) {
    return;
  }
  ASSERT_GE(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_TRUE(openWindow()) << SDL_GetError();
  ASSERT_TRUE(initGL());
  open = true;
}

inline int modelviewDepth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}
