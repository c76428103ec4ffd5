// Start-up and the paced loop.
#include "app/shell.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/input.h"
#include "app/scene.h"

ShellState shell;

namespace {

InputState input;
Scene scene(&shell.active, &input);

[[noreturn]] void fail(const char* message) {
  std::fprintf(stderr, message, SDL_GetError());
  std::exit(1);
}

// Pending events always come first; returns only when the queue is empty.
void drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_ACTIVEEVENT:
        shell.active = activeAfter(shell.active, event.active);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        handleInput(input, event, *scene.sphere);
        break;
      case SDL_QUIT:
        std::exit(0);  // the atexit handler runs SDL_Quit
      case SDL_VIDEORESIZE:
        reshape(event.resize.w, event.resize.h);
        break;
      default:
        break;  // mouse motion included: steering reads SDL's accumulated motion
    }
  }
}

[[noreturn]] void runLoop() {
  for (;;) {
    drainEvents();
    if (!shell.active) {
      SDL_WaitEvent(nullptr);  // blocks until an event is pending, leaves it queued
      continue;
    }
    const Uint32 now = SDL_GetTicks();
    if (tickDue(now, shell.lastTick)) {
      scene.update();
      shell.lastTick = now;  // read before the update: its time counts toward the interval
      scene.draw();
      SDL_GL_SwapBuffers();
    }
  }
}

}  // namespace

void echoArguments(int count, char** vector) {
  for (int i = 0; i < count; ++i) {
    std::fprintf(stderr, "%d/%d %s\n", i, count - 1, vector[i]);
    if (i >= 1 && std::strcmp(vector[i], "--version") == 0) {
      std::fprintf(stderr, "Brannocs SDL OpenGL Spring System Test Version %f",
                   static_cast<double>(kVersion));
    }
  }
}

bool openWindow() {
  if (SDL_SetVideoMode(kWindowWidth, kWindowHeight, kWindowBitsPerPixel, kVideoFlags) == nullptr) {
    return false;
  }
  reshape(kWindowWidth, kWindowHeight);
  return true;
}

void reshape(int width, int height) {
  // Drops the matrix the previous reshape pushed; at the first call the stack
  // holds only its base and the underflow changes nothing.
  glPopMatrix();
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const int aspectHeight = height == 0 ? 1 : height;  // a minimised window must not divide by 0
  gluPerspective(shell.fieldOfView, static_cast<double>(width) / static_cast<double>(aspectHeight),
                 1.0, 10000000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPushMatrix();
}

bool initTimer() {
  return true;
}

bool initGL() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.1f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_FLAT);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);  // OpenGL's defaults: back faces culled, counter-clockwise front
  return true;
}

void runShell(int count, char** vector) {
  echoArguments(count, vector);
  shell.fieldOfView = 45.0f;
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fail("Unable to open SDL: %s\n");
  }
  std::atexit(SDL_Quit);
  if (!openWindow()) {
    fail("Unable to open screen surface: %s\n");
  }
  SDL_WM_SetCaption(kCaption, nullptr);
  if (!initTimer()) {
    fail("Can't init the timers: %s\n");
  }
  if (!initGL()) {
    fail("Can't init GL: %s\n");
  }
  if (!scene.init()) {
    fail("App init failed: %s\n");
  }
  runLoop();
}
