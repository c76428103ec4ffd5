// LabOptions: quivel-lab's command line, by the tools' convention
// (command_line.h: --ticks 50 or --ticks=50).
//
//   quivel-lab [--push-ticks N] [--ticks N] [--json] [--strict]
//              [--plot FILE.png] [--csv FILE] [--input FILE.rec | CONFIG]
//   and a map of many settings (lab/map_options.h)
#pragma once

#include <string>

#include "base/outcome.h"
#include "lab/map_options.h"

struct LabOptions {
  std::string configPath = "quivel.cfg";  // read through quivel's own reader
  std::string inputPath;  // a quivel-studio recording whose push replaces the scripted one
  int pushTicks = 20;     // ticks with keypad 8 held
  int freeTicks = 2000;   // ticks after the release
  bool json = false;      // one JSON object instead of plain lines
  bool strict = false;    // an unstable verdict exits with status 3
  bool help = false;
  std::string plotPath;  // empty: no plot
  std::string csvPath;   // empty: no series
  MapOptions map;        // --map and --merge
};

// The longest run a command line may ask for, push and free ticks together:
// every tick keeps one sample in memory.
constexpr int kMaxLabTicks = 1000000;

// Fills options from argv; fails with a one-line reason on a bad command line.
Outcome parseLabOptions(int argc, const char* const* argv, LabOptions& options);

const char* labUsage();  // several lines, each ending in a newline
