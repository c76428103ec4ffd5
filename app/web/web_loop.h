// The shell's main-loop driver in the browser build. A page cannot block:
// the browser calls back once per display frame, and each call runs one
// Shell::runLoopPass (pending events, then a tick if one is due, paced by
// webTickMark) and returns.
#pragma once

#include "app/shell.h"

// Sets the page's pace on `shell`, tells the page where the shell is (its
// exports take it as their first argument), hands every animation frame to
// shell.runLoopPass with a copy of `hooks` from now on and gives the thread
// back to the browser; never returns. Nothing on the caller's stack
// survives this call, so `shell` and whatever the hooks' context points at
// must live on the heap. When the loop ends, the run ends with its status.
[[noreturn]] void runWebLoop(Shell& shell, const LoopHooks& hooks);
