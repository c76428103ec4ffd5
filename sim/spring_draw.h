// The draw an over-stretched spring of STMM 1 makes to choose which end's
// velocity both take: the C library's rand(), unless the calling thread
// names a generator of its own. The C library keeps one sequence for the
// process, which a live ball's recordings and replays rely on; an analysis
// that pushes a ball of its own on another thread draws from its own
// generator, so that it neither takes draws from that ball nor races it.
#pragma once

// state is handed back to draw on every call; draw gives 0 .. 2^31 - 1.
using SpringDraw = int (*)(void* state);

// For the calling thread only; a null draw goes back to rand().
void setThreadSpringDraw(SpringDraw draw, void* state);

// One draw, from the thread's generator or from rand().
int springDraw();
