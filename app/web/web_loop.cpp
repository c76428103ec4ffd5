#include "app/web/web_loop.h"

#include <emscripten.h>

#include "app/web/web_tick_clock.h"

namespace {

// What each animation frame runs: the shell and a copy of the hooks, on the
// heap for the life of the run.
struct WebLoop {
  Shell* shell;
  LoopHooks hooks;
};

void runFrame(void* argument) {
  WebLoop& loop = *static_cast<WebLoop*>(argument);
  if (loop.shell->runLoopPass(loop.hooks)) {
    return;
  }
  // main unwound when the loop began and cannot return the status: the
  // run ends here, through the atexit handlers (SDL_Quit), and the page
  // hears the status as it would from main.
  emscripten_cancel_main_loop();
  emscripten_force_exit(loop.shell->exitStatus());
}

}  // namespace

void runWebLoop(Shell& shell, const LoopHooks& hooks) {
  shell.tickMark = webTickMark;
  EM_ASM({ Module['quivelShell'] = $0; }, &shell);
  auto* loop = new WebLoop{&shell, hooks};
  // 0 frames per second: the browser's animation frames set the rate. The
  // last argument makes this call unwind instead of returning to the caller.
  emscripten_set_main_loop_arg(runFrame, loop, 0, 1);
  __builtin_unreachable();
}
