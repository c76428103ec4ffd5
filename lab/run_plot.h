// The run as a picture: kinetic and elastic energy (log scale) over ticks in
// the upper panel, the largest stretch ratio in the lower one, the push
// interval shaded in both. Drawn with PLplot's cairo PNG device.
#pragma once

#include <string>

#include "base/outcome.h"
#include "lab/push_run.h"

struct PlotLabels {
  std::string title;           // top line, e.g. the program and the CONFIG
  std::string verdict;         // second line: the verdict
  double maxLengthFactor = 0;  // MLF: drawn as the over-stretch line when in view
  int lastTickShown = 0;       // 0: every tick of the run
  bool settled = false;        // the run settled: energies need only six decades
};

// Fails with a one-line reason when FILE cannot be written.
Outcome plotRun(const std::string& path, const PushRun& run, const PlotLabels& labels);

// The ticks worth showing: the whole run unless it settled early, then about
// four times the settle time (at least 100 ticks past the last push), so that
// the wobble is not squeezed into the first few pixels.
int ticksWorthShowing(const PushRun& run, bool settled, int settleTick);
