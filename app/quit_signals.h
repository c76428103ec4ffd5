// SIGTERM and SIGINT during start-up.
//
// SDL turns both signals into an SDL_QUIT event when its video subsystem
// starts, but start-up never polls events: a quit asked for during a long
// start-up (a large lattice, the star-field render, a slow file) would wait
// until the loop ran. So the shell holds both signals while SDL starts, then
// lets them end the process at once, as their default action does (the
// parent sees the process killed by that signal: status 128 + its number in
// a shell), until start-up is done and SDL's own handlers take over again.
// A signal the process was started with ignored stays ignored throughout.
#pragma once

// Blocks SIGTERM and SIGINT; call before SDL_Init. One that arrives now waits.
void holdQuitSignals();

// After SDL_Init: keeps SDL's handlers aside, makes each signal end the
// process at once, and unblocks them (a waiting one acts now).
void quitAtOnceDuringStartup();

// At the end of start-up: SDL's handlers again, so from now on each signal
// is an SDL_QUIT that the loop answers with status 0.
void handQuitSignalsToSdl();
