// Replay: plays a recording back on a ball of its own, with no window and
// no keyboard, and compares the ball's hash after every tick with the one
// recorded, so that the first tick whose state differs is named exactly.
#pragma once

#include <cstdio>
#include <string>

#include "core/result.h"

// A recording played back to its end or to its first difference.
struct ReplayRun {
  long differingTick = -1;  // the first tick whose state differs; -1 when none did
  long ticks = 0;           // ticks played
  long hashesCompared = 0;
  bool cutShort = false;  // the recording says it stopped before its session did
  bool matched() const { return differingTick < 0; }
};

// Reads the recording from `in` as a stream, in memory that does not grow
// with its length: once through to check that it is a whole recording, then
// again to play it, so `in` must be a file that can be read from its start
// again. Builds the recorded start (a fresh ball, rand() seeded,
// input, time and camera as recorded), then applies each event before its
// tick and runs each tick through the studio's own event and tick path.
// Stops at the first differing hash; fails, with the reason, at the first
// line that is no recording's, or when a recorded ball cannot be built. The studio's
// lines (paused, reset, the alarm, ...) go to log; the alarm pauses the
// replay's time as it paused the live studio's when alarmPauses is as the
// live studio had it, which changes only those lines: every recorded tick
// runs, paused or not. Memory that runs out mid-way is a failure too ("not
// enough memory to replay it"): nothing is thrown.
Result<ReplayRun> replayRecording(std::FILE* in, std::FILE* log, bool alarmPauses = true);

// What `quivel-studio --replay` answers for the recording at `path`, named
// `name` in its lines: the exit status (0 all hashes matched, 1 the file
// cannot be replayed, 4 the state differs), the answer for the standard
// output (empty when the file could not be replayed) and the reason for the
// error stream (empty when it could).
struct ReplayAnswer {
  int status = 0;
  std::string answer;
  std::string problem;
};

// Every control byte in the answer and the reason (ESC, BEL, a CR that a
// name or a quoted line of the file brings) is shown as \xHH.
ReplayAnswer replayFile(const std::string& path, const std::string& name, bool alarmPauses = true);

// `text` with each control byte (below 0x20, and DEL) written as \xHH.
std::string withControlBytesEscaped(const std::string& text);
