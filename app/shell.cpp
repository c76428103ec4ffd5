// Start-up and the paced loop.
#include "app/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/heap_policy.h"
#include "app/quit_signals.h"
#include "app/scene.h"
#include "app/sdl_event.h"
#include "core/input.h"
#ifdef __EMSCRIPTEN__
#include "app/web/web_loop.h"
#include "app/web/web_tick_clock.h"
#endif

Scene shellScene(&shell.active);

namespace {

// The window lost its picture, or it was not seen: the next tick draws,
// whatever LoopHooks::frameWanted says.
bool frameOwed = true;
// The last tick drew a frame: the sleeper keeps its pace closely.
bool lastTickDrew = true;

[[noreturn]] void fail(const char* message) {
  std::fprintf(stderr, message, SDL_GetError());
  std::exit(1);
}

// The hooks' keys around quivel's table.
void dispatchInput(const InputEvent& event, const LoopHooks& hooks) {
  if (hooks.beforeTable != nullptr && hooks.beforeTable(hooks.context, event)) {
    return;
  }
  handleInput(shellScene.input, event, *shellScene.sphere());
}

// Pending events always come first; returns only when the queue is empty.
void drainEvents(const LoopHooks& hooks) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    InputEvent input;
    if (toInputEvent(event, &input)) {
      dispatchInput(input, hooks);
      continue;
    }
    switch (event.type) {
      case SDL_ACTIVEEVENT: {
        const bool wasActive = shell.active;
        shell.active = activeAfter(shell.active, event.active);
        frameOwed = frameOwed || (shell.active && !wasActive);
        break;
      }
      case SDL_VIDEOEXPOSE:
        frameOwed = true;
        break;
      case SDL_QUIT:
        if (hooks.quit != nullptr) {
          hooks.quit(hooks.context);
        }
        std::exit(0);  // the atexit handler runs SDL_Quit
      case SDL_VIDEORESIZE:
        reshape(event.resize.w, event.resize.h);
        frameOwed = true;
        break;
      default:
        break;  // mouse motion included: steering reads SDL's accumulated motion
    }
  }
}

void runTick(Uint32 now, const LoopHooks& hooks) {
  int dx = 0;
  int dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);  // the motion since the previous tick
  if (hooks.update != nullptr) {
    hooks.update(hooks.context, dx, dy);
  } else {
    shellScene.update(dx, dy);
  }
  shell.lastTick = now;  // read before the update: its time counts toward the interval
  const bool wanted = hooks.frameWanted == nullptr || hooks.frameWanted(hooks.context);
  lastTickDrew = wanted || frameOwed;
  if (!lastTickDrew) {
    return;  // nothing changed: the window keeps its picture
  }
  frameOwed = false;
  shellScene.draw();
  if (hooks.overlay != nullptr) {
    hooks.overlay(hooks.context);
  }
  SDL_GL_SwapBuffers();
}

// A sleeper wakes this long before the tick is due and polls the rest, as
// quivel's own loop always does: a wake-up that comes late on a busy machine
// would otherwise stretch every tick past 51 ms.
constexpr Uint32 kWakeEarlyMs = 2;

// Sleeps until shortly before the next tick is due; returns at once when
// that is less than kWakeEarlyMs away. After a tick that drew nothing the
// next one most likely draws nothing either, and a late wake-up costs no
// picture: it sleeps the whole wait, without polling.
void waitForNextTick() {
  const Uint32 wait = msUntilTick(SDL_GetTicks(), shell.lastTick);
  const Uint32 early = lastTickDrew ? kWakeEarlyMs : 0;
  if (wait > early) {
    SDL_Delay(wait - early);
  }
}

}  // namespace

void handleInput(InputState& state, const InputEvent& event, SoftSphere& sphere) {
  performInputAction(applyEvent(state, event, sphere));
}

void performInputAction(InputAction action) {
  switch (action) {
    case InputAction::Quit:
      requestQuit();
      break;
    case InputAction::ToggleFullScreen:
      toggleFullScreen();
      break;
    case InputAction::None:
      break;
  }
}

void requestQuit() {
  SDL_Event quit;
  quit.type = SDL_QUIT;
  if (SDL_PushEvent(&quit) == -1) {
    std::fprintf(stderr, "SDL_QUIT event can't be pushed: %s\n", SDL_GetError());
    std::exit(1);
  }
}

void toggleFullScreen() {
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen == nullptr || SDL_WM_ToggleFullScreen(screen) != 1) {
    std::fprintf(stderr, "Unable to toggle fullscreen: %s\n", SDL_GetError());
  }
}

void echoArguments(int count, char** vector) {
  for (int i = 0; i < count; ++i) {
    std::fprintf(stderr, "%d/%d %s\n", i, count - 1, vector[i]);
    if (i >= 1 && std::strcmp(vector[i], "--version") == 0) {
      std::fprintf(stderr, "Brannocs SDL OpenGL Spring System Test Version %f",
                   static_cast<double>(kVersion));
    }
  }
}

void startShell(const char* caption) {
  keepFrameHeap();  // before the renderer starts freeing a frame's worth of memory per frame
  shell.fieldOfView = 45.0f;
  holdQuitSignals();
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    fail("Unable to open SDL: %s\n");
  }
  quitAtOnceDuringStartup();  // SIGTERM or SIGINT from here on ends start-up at once
  std::atexit(SDL_Quit);
  if (!openWindow()) {
    fail("Unable to open screen surface: %s\n");
  }
  SDL_WM_SetCaption(caption, nullptr);
  // The clock is SDL_GetTicks, which needs nothing beyond SDL_Init, and the
  // fixed OpenGL state cannot be refused: neither step can fail.
  initGL();
  if (!shellScene.init()) {
    fail("App init failed: %s\n");
  }
  handQuitSignalsToSdl();  // the loop answers them as SDL_QUIT, with status 0
}

void runLoopPass(const LoopHooks& hooks) {
  drainEvents(hooks);
  if (!shell.active) {
    return;
  }
  const Uint32 now = SDL_GetTicks();
  if (tickDue(now, shell.lastTick)) {
#ifdef __EMSCRIPTEN__
    runTick(webTickMark(now, shell.lastTick), hooks);  // the page's pace
#else
    runTick(now, hooks);
#endif
  }
}

void runLoop(const LoopHooks& hooks) {
#ifdef __EMSCRIPTEN__
  runWebLoop(hooks);  // a page cannot block: its animation frames run the passes
#endif
  for (;;) {
    runLoopPass(hooks);
    if (!shell.active) {
      SDL_WaitEvent(nullptr);  // blocks until an event is pending, leaves it queued
    } else if (hooks.waitForTick) {
      waitForNextTick();
    }
  }
}

void runShell(int count, char** vector) {
  echoArguments(count, vector);
  startShell(kCaption);
  runLoop(LoopHooks{});
}
