// Replay: plays a recording back on a ball of its own, with no window and
// no keyboard, and compares the ball's hash wherever the recording has one.
#pragma once

#include <cstdio>
#include <string>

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

// What `quivel-studio --replay` answers for the recording at `path`, named
// `name` in its lines: the exit status (0 all hashes matched, 1 the file is
// no recording or cannot be opened, 4 a hash differs), the answer for the
// standard output (empty when the file could not be replayed) and the
// reason for the error stream (empty when it could).
struct ReplayAnswer {
  int status = 0;
  std::string answer;
  std::string problem;
};

ReplayAnswer replayFile(const std::string& path, const std::string& name);
