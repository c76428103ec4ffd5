// The program's window and its fixed OpenGL state: the video mode, the
// projection that every reshape sets, and initGL. The shell runs these at
// start-up, and the GL tests open their window through the same functions,
// so both see one state.
//
// SDL calls made here: SDL_SetVideoMode.
#pragma once

#include <SDL.h>

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kWindowBitsPerPixel = 16;
// Exactly these: no SDL_RESIZABLE, no SDL_FULLSCREEN. SDL_OPENGLBLIT includes
// SDL_OPENGL.
#ifdef __EMSCRIPTEN__
// The page's SDL has no SDL_OPENGLBLIT; its SDL_OPENGL is the part that counts.
constexpr Uint32 kVideoFlags = SDL_HWSURFACE | SDL_OPENGL | SDL_DOUBLEBUF;
#else
constexpr Uint32 kVideoFlags = SDL_HWSURFACE | SDL_OPENGLBLIT | SDL_DOUBLEBUF;
#endif

// The window's part of the shell's state (Shell, app/shell.h owns one).
struct ShellState {
  float fieldOfView = 45.0f;  // vertical, degrees; read by every reshape
  bool active = false;        // ticks run only while true; raised once the scene is built
  Uint32 lastTick = 0;        // the mark the last tick left (SDL_GetTicks() read before it)
};

// 800 x 600 x 16 with kVideoFlags, then reshape(window, 800, 600). Call after
// SDL_Init(SDL_INIT_VIDEO); false, with SDL's reason, when SDL refuses the mode.
bool openWindow(const ShellState& window);

// Viewport and projection for a window of width x height pixels, with the
// window's field of view. Leaves the model-view matrix current with two
// identity matrices on its stack (it pops the one the previous call pushed).
// A height of 0 counts as 1 for the aspect.
void reshape(const ShellState& window, int width, int height);

// The fixed OpenGL state: depth test, flat shading, lighting, culling.
void initGL();
