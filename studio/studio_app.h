// The live studio: quivel's shell, scene and key table, with the studio
// (studio.h: its keys, time control, reloads, recording, figures) and its
// panel, chart and pictures added through the loop's hooks. The only studio
// code that calls SDL.
//
// SDL calls it adds to the shell's: SDL_GetTicks.
#pragma once

#include "studio/studio_options.h"

// Starts the window with the studio's caption and runs the loop until the
// user quits. Returns the exit status: 0 on quit, 1 when start-up failed
// (after one line saying why) or a quit was refused.
int runStudio(const StudioOptions& options);
