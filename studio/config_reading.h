// ConfigReading: one reading of the studio's CONFIG, with what the lab's
// analysis says of it, or the one-line reason it cannot be used.
#pragma once

#include <cstddef>
#include <string>

#include "app/config.h"

struct ConfigReading {
  bool usable = false;  // read, and its lattice can be built
  SphereConfig config;  // what the file set; meaningful only when usable
  std::string verdict;  // the lab's verdict line with its two ratios, when usable
  std::string problem;  // why the file cannot be used, when not usable
  // What brought it, as the log names it: empty for CONFIG, which the log
  // calls a reload; "KS 0.3 from the panel" for a value changed by hand.
  std::string origin;
};

// The largest CONFIG read: a real one is under a KiB.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Reads `path` with quivel's reader, after checking that the studio
// understands every line of it (config_text_check.h) and that it is at most
// kMaxConfigBytes long; refusing at once what quivel refuses
// (a FIFO, a device, a folder, a missing file, an integer past its range),
// and runs the lab's analysis on what it read. An unstable setting is
// usable: its verdict says what breaks. Never blocks on the file.
ConfigReading readStudioConfig(const std::string& path);

// The lab's analysis of `config` as readStudioConfig runs it on what a file
// held: usable with its verdict, or the reason its lattice cannot be built.
// `name` stands for the configuration in the reason.
ConfigReading analyseStudioConfig(const SphereConfig& config, const std::string& name);
