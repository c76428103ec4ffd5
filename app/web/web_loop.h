// The shell's main-loop driver in the browser build. A page cannot block:
// the browser calls back once per display frame, and each call runs one
// runLoopPass (pending events, then a tick if one is due, paced by
// webTickMark) and returns.
#pragma once

#include "app/shell.h"

// Hands every animation frame to runLoopPass with a copy of `hooks` from now
// on and gives the thread back to the browser; never returns. Nothing on the
// caller's stack survives this call. The program ends through exit().
[[noreturn]] void runWebLoop(const LoopHooks& hooks);
