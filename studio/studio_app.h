// The live studio: quivel's shell, scene and key table, with the studio
// (studio.h: its keys, time control, reloads, recording, figures) and its
// panel, chart and pictures added through the loop's hooks. The only studio
// code that calls SDL.
//
// SDL calls it adds to the shell's: SDL_GetTicks.
#pragma once

#include "studio/studio_options.h"

// Starts the window with the studio's caption and runs the loop until the
// user quits (status 0); a failed start-up ends the process with status 1.
[[noreturn]] void runStudio(const StudioOptions& options);
