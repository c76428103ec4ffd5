// Start-up and the paced loop.
#include "app/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/heap_policy.h"
#include "app/quit_signals.h"
#include "app/scene.h"
#include "app/sdl_event.h"
#include "core/input.h"

// A sleeper wakes this long before the tick is due and polls the rest, as
// quivel's own loop always does: a wake-up that comes late on a busy machine
// would otherwise stretch every tick past 51 ms.
constexpr Uint32 kWakeEarlyMs = 2;

Shell::Shell(std::FILE* log) : log_(log) {}

void echoArguments(std::FILE* log, int count, char** vector) {
  for (int i = 0; i < count; ++i) {
    std::fprintf(log, "%d/%d %s\n", i, count - 1, vector[i]);
    if (i >= 1 && std::strcmp(vector[i], "--version") == 0) {
      std::fprintf(log, "Brannocs SDL OpenGL Spring System Test Version %f",
                   static_cast<double>(kVersion));
    }
  }
}

bool Shell::fail(const char* message) {
  std::fprintf(log_, message, SDL_GetError());
  return false;
}

bool Shell::start(const char* caption) {
  if (!startWindow(caption)) {
    return false;
  }
  window.active = true;  // the loop's first pass is active
  return finishStart(scene.init(log_));
}

bool Shell::start(const char* caption, std::unique_ptr<SoftSphere> ball) {
  if (!startWindow(caption)) {
    return false;
  }
  window.active = true;
  return finishStart(scene.initWithBall(log_, std::move(ball)));
}

// Everything before the scene: SDL, the window, its caption and its fixed
// OpenGL state.
bool Shell::startWindow(const char* caption) {
  keepFrameHeap();  // before the renderer starts freeing a frame's worth of memory per frame
  holdQuitSignals();
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    return fail("Unable to open SDL: %s\n");
  }
  quitAtOnceDuringStartup();  // SIGTERM or SIGINT from here on ends start-up at once
  std::atexit(SDL_Quit);
  if (!openWindow(window)) {
    return fail("Unable to open screen surface: %s\n");
  }
  SDL_WM_SetCaption(caption, nullptr);
  // The clock is SDL_GetTicks, which needs nothing beyond SDL_Init, and the
  // fixed OpenGL state cannot be refused: neither step can fail.
  initGL();
  return true;
}

bool Shell::finishStart(bool sceneBuilt) {
  if (!sceneBuilt) {
    return fail("App init failed: %s\n");
  }
  handQuitSignalsToSdl();  // the loop answers them as SDL_QUIT, with status 0
  return true;
}

void Shell::handleInput(const InputEvent& event) {
  performInputAction(applyEvent(scene.input, event, *scene.sphere()));
}

void Shell::performInputAction(InputAction action) {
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

void Shell::requestQuit() {
  SDL_Event quit;
  quit.type = SDL_QUIT;
  if (SDL_PushEvent(&quit) == -1) {
    std::fprintf(log_, "SDL_QUIT event can't be pushed: %s\n", SDL_GetError());
    exitStatus_ = 1;
  }
}

void Shell::toggleFullScreen() {
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen == nullptr || SDL_WM_ToggleFullScreen(screen) != 1) {
    std::fprintf(log_, "Unable to toggle fullscreen: %s\n", SDL_GetError());
  }
}

// The hooks' keys around quivel's table.
void Shell::dispatchInput(const InputEvent& event, const LoopHooks& hooks) {
  if (hooks.beforeTable != nullptr && hooks.beforeTable(hooks.context, event)) {
    return;
  }
  handleInput(event);
}

// Pending events always come first; returns when the queue is empty or the
// loop has ended.
void Shell::drainEvents(const LoopHooks& hooks) {
  SDL_Event event;
  while (!ended() && SDL_PollEvent(&event)) {
    InputEvent input;
    if (toInputEvent(event, &input)) {
      dispatchInput(input, hooks);
      continue;
    }
    switch (event.type) {
      case SDL_ACTIVEEVENT: {
        const bool wasActive = window.active;
        window.active = activeAfter(window.active, event.active);
        frameOwed_ = frameOwed_ || (window.active && !wasActive);
        break;
      }
      case SDL_VIDEOEXPOSE:
        frameOwed_ = true;
        break;
      case SDL_QUIT:
        if (hooks.quit != nullptr) {
          hooks.quit(hooks.context);
        }
        exitStatus_ = 0;  // the atexit handler runs SDL_Quit once the program ends
        return;
      case SDL_VIDEORESIZE:
        reshape(window, event.resize.w, event.resize.h);
        frameOwed_ = true;
        break;
      default:
        break;  // mouse motion included: steering reads SDL's accumulated motion
    }
  }
}

void Shell::runTick(Uint32 mark, const LoopHooks& hooks) {
  int dx = 0;
  int dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);  // the motion since the previous tick
  if (hooks.update != nullptr) {
    hooks.update(hooks.context, dx, dy);
  } else {
    scene.update(dx, dy);
  }
  window.lastTick = mark;  // read before the update: its time counts toward the interval
  const bool wanted = hooks.frameWanted == nullptr || hooks.frameWanted(hooks.context);
  lastTickDrew_ = wanted || frameOwed_;
  if (!lastTickDrew_) {
    return;  // nothing changed: the window keeps its picture
  }
  frameOwed_ = false;
  scene.draw();
  if (hooks.overlay != nullptr) {
    hooks.overlay(hooks.context);
  }
  SDL_GL_SwapBuffers();
}

// Sleeps until shortly before the next tick is due; returns at once when
// that is less than kWakeEarlyMs away. After a tick that drew nothing the
// next one most likely draws nothing either, and a late wake-up costs no
// picture: it sleeps the whole wait, without polling.
void Shell::waitForNextTick() const {
  const Uint32 wait = msUntilTick(SDL_GetTicks(), window.lastTick);
  const Uint32 early = lastTickDrew_ ? kWakeEarlyMs : 0;
  if (wait > early) {
    SDL_Delay(wait - early);
  }
}

bool Shell::runLoopPass(const LoopHooks& hooks) {
  drainEvents(hooks);
  if (ended()) {
    return false;
  }
  if (!window.active) {
    return true;
  }
  const Uint32 now = SDL_GetTicks();
  if (tickDue(now, window.lastTick)) {
    runTick(tickMark(now, window.lastTick), hooks);
  }
  return true;
}

int Shell::runLoop(const LoopHooks& hooks) {
  while (runLoopPass(hooks)) {
    if (!window.active) {
      SDL_WaitEvent(nullptr);  // blocks until an event is pending, leaves it queued
    } else if (hooks.waitForTick) {
      waitForNextTick();
    }
  }
  return exitStatus_;
}

int runShell(std::FILE* log, int count, char** vector) {
  Shell shell(log);
  echoArguments(log, count, vector);
  if (!shell.start(kCaption)) {
    return 1;
  }
  return shell.runLoop(LoopHooks{});
}

PictureShape Shell::picture() const {
  PictureShape shape;
  if (const SDL_Surface* surface = SDL_GetVideoSurface()) {
    shape.width = surface->w;
    shape.height = surface->h;
  }
  shape.fieldOfView = window.fieldOfView;
  return shape;
}
