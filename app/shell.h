// The shell: start-up and the paced event loop, held by one Shell object
// that owns the window's state, the loop's clock and the scene. Nothing of
// the shell lives outside that object: a program makes its Shell in main
// and hands it on.
//
// SDL calls the shell makes, in full: SDL_Init, SDL_Quit (at exit),
// SDL_WM_SetCaption, SDL_GetError, SDL_PollEvent, SDL_WaitEvent,
// SDL_GetTicks, SDL_Delay (only for a program that asks to wait for its
// ticks), SDL_GetRelativeMouseState, SDL_GL_SwapBuffers, SDL_PushEvent,
// SDL_GetVideoSurface and SDL_WM_ToggleFullScreen. The window adds
// SDL_SetVideoMode (app/window.h), the scene its own few (app/scene.h).
//
// quivel runs runShell. A second program that shows the same scene (a face)
// reuses the parts: its own command line, then a Shell, start with its
// caption, then runLoop (or runLoopPass from a main loop of its own) with
// LoopHooks that add its keys, its own tick, its overlay and its end. The
// face reaches the scene through the Shell it made (shell.scene), and its
// hooks reach the face through their context.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>

#include "app/scene.h"
#include "app/window.h"
#include "core/input.h"  // InputAction, InputState
#include "core/input_event.h"
#include "core/pick_ray.h"  // PictureShape

class SoftSphere;

constexpr float kVersion = 0.15f;
constexpr char kCaption[] = "Spring Mass Damper System - Brannoc 2002";
// A tick runs when strictly more than this many milliseconds have passed.
constexpr Uint32 kTickIntervalMs = 50;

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

// The mark a due tick at `now` leaves as the shell's lastTick: quivel's own
// pace keeps `now`, the time read before the update, so that the update's
// time counts toward the interval. A platform whose loop is called back at
// its own rate sets another (Shell::tickMark).
inline Uint32 tickAtNow(Uint32 now, Uint32 /*lastTick*/) {
  return now;
}

// Logs every argument to `log` as "i/last arg"; an argument after the
// program's name that is exactly "--version" also gets the version line,
// without a newline.
void echoArguments(std::FILE* log, int count, char** vector);

// What a program built on the loop adds to it. Every member may stay null (or
// false): the default is quivel's own loop. `context` is handed to every hook
// and never touched by the shell; a face points it at itself.
struct LoopHooks {
  void* context = nullptr;
  // Offered each key and button event before quivel's key table; true takes
  // the event, and the table never sees it. A program that takes an event
  // carries out what it asks itself (Shell::performInputAction).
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
  // Called once when the loop ends on SDL_QUIT (status 0), before the pass
  // returns; nothing of the loop runs after it.
  void (*quit)(void* context) = nullptr;
  // While active, runLoop sleeps until the next tick is due instead of
  // polling without pause. Events that arrive meanwhile are handled at the
  // next pass, before that tick. After a tick that drew a frame it wakes a
  // little early and polls the rest, to keep the pace; after one that drew
  // none it sleeps the whole wait.
  bool waitForTick = false;
};

class Shell {
 public:
  // `log` takes every line the shell and its scene write: start-up's, the
  // refusals of the keys' requests, a failed step's. quivel's is stderr. Not
  // owned; it must outlive the shell.
  explicit Shell(std::FILE* log);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  ShellState window;  // field of view, the active flag, the last tick's mark
  Scene scene;        // assembled by start; before that its members are null
  // The pace: which mark a due tick leaves (tickAtNow natively).
  Uint32 (*tickMark)(Uint32 now, Uint32 lastTick) = tickAtNow;

  std::FILE* log() const { return log_; }

  // The picture as the window (or the page's canvas) shows it now, for a
  // ray through one of its pixels: its size and the shell's field of view.
  PictureShape picture() const;

  // Start-up after the command line, in order: SDL's video subsystem
  // (SDL_Quit registered for exit), the window, `caption`, the fixed OpenGL
  // state and the scene's init, which reads scene.configPath and builds the
  // ball from it. A failing step writes its message with SDL's reason and
  // gives false: the program then ends with status 1. SIGTERM or SIGINT
  // during these steps ends the process at once, killed by that signal
  // (app/quit_signals.h); once start returns, each is an SDL_QUIT.
  bool start(const char* caption);

  // start for a program that has read its configuration and built its ball
  // itself: `ball` (not null) becomes the scene's, and the scene reads no
  // file (Scene::initWithBall).
  bool start(const char* caption, std::unique_ptr<SoftSphere> ball);

  // One pass of the loop: handles every pending event, then, if the
  // application is active and a tick is due, runs at most one tick (update,
  // then, unless hooks.frameWanted declines it, draw, overlay, swap). Never
  // blocks, so a main loop that the platform drives may call it once per
  // callback. False once the loop has ended (SDL_QUIT, or a quit that SDL
  // refused): nothing of the loop runs after it, and exitStatus() says how
  // the program ends.
  bool runLoopPass(const LoopHooks& hooks);

  // runLoopPass until the loop ends; between passes it blocks in
  // SDL_WaitEvent while the application is inactive, and sleeps until the
  // next tick only if hooks.waitForTick asks for it. Call after start.
  // Returns the exit status: 0 on SDL_QUIT, 1 when a quit was refused.
  int runLoop(const LoopHooks& hooks);

  bool ended() const { return exitStatus_ >= 0; }
  int exitStatus() const { return exitStatus_; }  // -1 while the loop runs

  // applyEvent (core/input.h) on the scene's input state and ball, then the
  // action it asks for.
  void handleInput(const InputEvent& event);

  // What the key table asks of the shell: requestQuit or toggleFullScreen.
  void performInputAction(InputAction action);

  // Escape: pushes SDL_QUIT, which ends the loop at its next pass. If SDL
  // refuses the event, logs why and ends the loop with status 1.
  void requestQuit();

  // F1: toggles between window and full screen; a refusal is logged and the
  // program goes on in its current mode.
  void toggleFullScreen();

 private:
  bool startWindow(const char* caption);
  bool finishStart(bool sceneBuilt);
  bool fail(const char* message);
  void dispatchInput(const InputEvent& event, const LoopHooks& hooks);
  void drainEvents(const LoopHooks& hooks);
  void runTick(Uint32 mark, const LoopHooks& hooks);
  void waitForNextTick() const;

  std::FILE* log_;
  // The window lost its picture, or it was not seen: the next tick draws,
  // whatever LoopHooks::frameWanted says.
  bool frameOwed_ = true;
  // The last tick drew a frame: the sleeper keeps its pace closely.
  bool lastTickDrew_ = true;
  int exitStatus_ = -1;
};

// quivel's whole run: a Shell on `log`, echoArguments, start with kCaption,
// then runLoop with no hooks. Returns the exit status: 0 on SDL_QUIT, 1 when
// a start-up step fails or a quit is refused.
int runShell(std::FILE* log, int count, char** vector);
