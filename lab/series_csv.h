// The run's series as CSV, one tick a row, after a header line:
//
//   tick,pushed,kinetic,elastic,max_stretch,over_stretched,wobble
//
// Each row is the state after that tick's step (TickSample); pushed is 1 when
// the step found a steering displacement to push with, over_stretched counts
// the springs that step found too long. Numbers carry 9 significant digits.
#pragma once

#include <cstdio>

#include "lab/push_run.h"

// False when a write fails; the caller names the file.
bool writeSeriesCsv(std::FILE* out, const PushRun& run);
