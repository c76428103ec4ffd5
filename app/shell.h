// The shell: the process's entry, start-up, and the paced event loop.
//
// SDL calls the shell makes, in full: SDL_Init, SDL_Quit (at exit),
// SDL_WM_SetCaption, SDL_GetError, SDL_PollEvent, SDL_WaitEvent,
// SDL_GetTicks, SDL_Delay (only for a program that asks to wait for its
// ticks), SDL_GetRelativeMouseState, SDL_GL_SwapBuffers, SDL_PushEvent,
// SDL_GetVideoSurface and SDL_WM_ToggleFullScreen. The window adds
// SDL_SetVideoMode (app/window.h), the scene its own few (app/scene.h).
//
// quivel runs runShell. A second program that shows the same scene reuses
// the parts: its own command line, then startShell with its caption, then
// runLoop (or runLoopPass from a main loop of its own) with LoopHooks that add
// its keys, its own tick, its overlay and its end.
#pragma once

#include <SDL.h>

#include "core/input.h"  // InputAction, InputState
#include "core/input_event.h"
#include "app/window.h"

class Scene;
class SoftSphere;

constexpr float kVersion = 0.15f;
constexpr char kCaption[] = "Spring Mass Damper System - Brannoc 2002";
// A tick runs when strictly more than this many milliseconds have passed.
constexpr Uint32 kTickIntervalMs = 50;

// The scene that the loop drives, one per process, with the input state
// that its key table changes (shellScene.input). The scene is assembled by
// startShell; before that its members are null.
extern Scene shellScene;

// Whether a tick is due at `now`: the difference is taken modulo 2^32, so the
// wrap of SDL's 32-bit millisecond count does not stop the ticks.
inline bool tickDue(Uint32 now, Uint32 lastTick) {
  return static_cast<Uint32>(now - lastTick) > kTickIntervalMs;
}

// How long a program that waits for its ticks sleeps at `now`: until the
// first millisecond at which tickDue holds, 0 when it already does.
inline Uint32 msUntilTick(Uint32 now, Uint32 lastTick) {
  const Uint32 since = now - lastTick;
  return since > kTickIntervalMs ? 0 : kTickIntervalMs + 1 - since;
}

// The active flag after an SDL_ACTIVEEVENT: only the SDL_APPACTIVE bit counts,
// mouse and input focus change nothing.
inline bool activeAfter(bool active, const SDL_ActiveEvent& event) {
  return (event.state & SDL_APPACTIVE) ? event.gain != 0 : active;
}

// applyEvent (core/input.h), then the action it asks for (performInputAction).
void handleInput(InputState& state, const InputEvent& event, SoftSphere& sphere);

// What the key table asks of the shell: requestQuit or toggleFullScreen.
void performInputAction(InputAction action);

// Escape: pushes SDL_QUIT. If SDL refuses the event, logs why and exits with
// status 1.
void requestQuit();

// F1: toggles between window and full screen; a refusal is logged and the
// program goes on in its current mode.
void toggleFullScreen();

// Logs every argument as "i/last arg"; an argument after the program's name
// that is exactly "--version" also gets the version line, without a newline.
void echoArguments(int count, char** vector);

// What a program built on the loop adds to it. Every member may stay null (or
// false): the default is quivel's own loop. `context` is handed to every hook
// and never touched by the shell.
struct LoopHooks {
  void* context = nullptr;
  // Offered each key and button event before quivel's key table; true takes
  // the event, and the table never sees it. A program that takes an event
  // carries out what it asks itself (performInputAction).
  bool (*beforeTable)(void* context, const InputEvent& event) = nullptr;
  // Runs a due tick in place of the scene's update, with the mouse motion
  // since the previous tick (dx right, dy down, pixels); the frame is drawn
  // after it and the pace kept either way.
  void (*update)(void* context, int mouseDx, int mouseDy) = nullptr;
  // Asked after each due tick's update: false skips the tick's frame (the
  // scene's draw, the overlay and the swap), and the window keeps the last
  // picture. A tick after the window was exposed, resized or made active
  // again draws whatever this says. Null: every tick draws, as in quivel.
  bool (*frameWanted)(void* context) = nullptr;
  // Draws over the frame, after the scene's draw and before the swap. It
  // must leave the OpenGL state as it found it.
  void (*overlay)(void* context) = nullptr;
  // Called once when the loop ends the process with status 0 (SDL_QUIT),
  // just before it exits.
  void (*quit)(void* context) = nullptr;
  // While active, runLoop sleeps until the next tick is due instead of
  // polling without pause. Events that arrive meanwhile are handled at the
  // next pass, before that tick. After a tick that drew a frame it wakes a
  // little early and polls the rest, to keep the pace; after one that drew
  // none it sleeps the whole wait.
  bool waitForTick = false;
};

// Start-up after the command line, in order: the field of view, SDL's video
// subsystem (SDL_Quit registered for exit), the window, `caption`, the fixed
// OpenGL state and the scene's init. A failing step writes its
// message with SDL's reason and ends the process with status 1. SIGTERM or
// SIGINT during these steps ends the process at once, killed by that signal
// (app/quit_signals.h); once startShell returns, each is an SDL_QUIT.
void startShell(const char* caption);

// One pass of the loop: handles every pending event, then, if the
// application is active and a tick is due, runs at most one tick (update,
// then, unless hooks.frameWanted declines it, draw, overlay, swap). Never blocks, so a main loop
// that the platform drives may call it once per callback. SDL_QUIT ends the process with status 0;
// nothing of the loop runs after it.
void runLoopPass(const LoopHooks& hooks);

// runLoopPass for ever; between passes it blocks in SDL_WaitEvent while the
// application is inactive, and sleeps until the next tick only if
// hooks.waitForTick asks for it. Call after startShell.
[[noreturn]] void runLoop(const LoopHooks& hooks);

// quivel's entry: echoArguments, startShell with kCaption, then runLoop with
// no hooks. Never returns: the process ends with status 0 on SDL_QUIT and 1
// when a start-up step fails.
[[noreturn]] void runShell(int count, char** vector);
