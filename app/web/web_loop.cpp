#include "app/web/web_loop.h"

#include <emscripten.h>

namespace {

// A copy: the caller's stack frame does not survive the unwinding below.
LoopHooks loopHooks;

void runFrame() {
  runLoopPass(loopHooks);
}

}  // namespace

void runWebLoop(const LoopHooks& hooks) {
  loopHooks = hooks;
  // 0 frames per second: the browser's animation frames set the rate. The
  // last argument makes this call unwind instead of returning to the caller.
  emscripten_set_main_loop(runFrame, 0, 1);
  __builtin_unreachable();
}
