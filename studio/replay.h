// Replay: plays a recording back on a ball of its own, with no window and
// no keyboard, and compares the ball's hash wherever the recording has one.
#pragma once

#include <cstdio>

struct Recording;

struct ReplayOutcome {
  bool matched = false;
  long differingTick = -1;  // the first tick whose hash differs; -1 when all matched
  long ticks = 0;           // ticks played
  int hashesCompared = 0;
};

// Builds the recorded start (a fresh ball, rand() seeded, input, time and
// camera as recorded), then applies each event before its tick and runs
// each tick through the studio's own event and tick path. Stops at the
// first differing hash. The studio's lines (paused, reset, ...) go to log.
ReplayOutcome replayRecording(const Recording& recording, std::FILE* log);
