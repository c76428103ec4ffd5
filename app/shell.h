// The shell: the process's entry, the window and the fixed OpenGL state, and
// the paced event loop.
//
// SDL calls the shell makes, in full: SDL_Init, SDL_Quit (at exit),
// SDL_SetVideoMode, SDL_WM_SetCaption, SDL_GetError, SDL_PollEvent,
// SDL_WaitEvent, SDL_GetTicks, SDL_GL_SwapBuffers. The input handling and the
// scene add their own few (app/input.h, app/scene.h).
#pragma once

#include <SDL.h>

constexpr float kVersion = 0.15f;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kWindowBitsPerPixel = 16;
// Exactly these: no SDL_RESIZABLE, no SDL_FULLSCREEN. SDL_OPENGLBLIT includes
// SDL_OPENGL.
constexpr Uint32 kVideoFlags = SDL_HWSURFACE | SDL_OPENGLBLIT | SDL_DOUBLEBUF;
constexpr char kCaption[] = "Spring Mass Damper System - Brannoc 2002";
// A tick runs when strictly more than this many milliseconds have passed.
constexpr Uint32 kTickIntervalMs = 50;

struct ShellState {
  float fieldOfView = 45.0f;  // vertical, degrees; read by every reshape
  bool active = false;        // ticks run only while true; the scene's init sets it
  Uint32 lastTick = 0;        // SDL_GetTicks() read at the start of the last tick
};

// The one shell of the process.
extern ShellState shell;

// Whether a tick is due at `now`: the difference is taken modulo 2^32, so the
// wrap of SDL's 32-bit millisecond count does not stop the ticks.
inline bool tickDue(Uint32 now, Uint32 lastTick) {
  return static_cast<Uint32>(now - lastTick) > kTickIntervalMs;
}

// The active flag after an SDL_ACTIVEEVENT: only the SDL_APPACTIVE bit counts,
// mouse and input focus change nothing.
inline bool activeAfter(bool active, const SDL_ActiveEvent& event) {
  return (event.state & SDL_APPACTIVE) ? event.gain != 0 : active;
}

// Logs every argument as "i/last arg"; an argument after the program's name
// that is exactly "--version" also gets the version line, without a newline.
void echoArguments(int count, char** vector);

// 800 x 600 x 16 with kVideoFlags, then reshape(800, 600).
bool openWindow();

// Viewport and projection for a window of width x height pixels. Leaves the
// model-view matrix current with two identity matrices on its stack (it pops
// the one the previous call pushed). A height of 0 counts as 1 for the aspect.
void reshape(int width, int height);

bool initTimer();  // SDL_GetTicks needs nothing beyond SDL_Init
bool initGL();     // the fixed OpenGL state: depth test, flat shading, lighting, culling

// The entry: start-up, then the loop. Never returns: the process ends with
// status 0 on SDL_QUIT and 1 when a start-up step fails.
[[noreturn]] void runShell(int count, char** vector);
