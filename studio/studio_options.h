// StudioOptions: quivel-studio's command line, by the tools' convention
// (lab/command_line.h: --replay FILE or --replay=FILE).
//
//   quivel-studio [--replay FILE] [--out DIR] [--no-alarm-pause] [CONFIG]
//   quivel-studio --link [CONFIG]
//   quivel-studio --help | --version
#pragma once

#include <string>

#include "base/outcome.h"

struct StudioOptions {
  std::string configPath = "quivel.cfg";  // in the working directory unless a path is given
  std::string replayPath;                 // empty: the live studio
  std::string outDir;                     // pictures and recordings; empty: the working directory
  bool alarmPauses = true;                // the alarm pauses the ball (time_control.h)
  bool link = false;                      // print the page's link for CONFIG's setting
  bool help = false;
  bool version = false;
};

// Fails with a one-line reason on a bad command line.
Outcome parseStudioOptions(int argc, const char* const* argv, StudioOptions& options);

const std::string& studioUsage();  // several lines, each ending in a newline
