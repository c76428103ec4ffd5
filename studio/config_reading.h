// ConfigReading: one reading of the studio's CONFIG (or of values changed
// in its panel), with what the lab's analysis says of it, or the one-line
// reason it cannot be used.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sim/sphere_config.h"

class SoftSphere;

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

// Reads `path` once, with the reading quivel makes (readConfigFile: a FIFO,
// a device, a folder, a missing file or an integer past its range is
// refused at once), under the studio's rules: at most kMaxConfigBytes, and
// every line understood (config_text_check.h). Then analyses what it read as
// analyseStudioConfig does. Never blocks on the file.
ConfigReading readStudioConfig(const std::string& path,
                               std::unique_ptr<SoftSphere>* ball = nullptr);

// The lab's analysis of `config`: builds its lattice once and forms the
// verdict from that build; usable with its verdict, or the reason the
// lattice cannot be built (`name` stands for the configuration in it). An
// unstable setting is usable: its verdict says what breaks. When `ball` is
// given and the reading is usable, the ball the verdict was formed on goes
// there: freshly built from `config`, never stepped, without its build line.
ConfigReading analyseStudioConfig(const SphereConfig& config, const std::string& name,
                                  std::unique_ptr<SoftSphere>* ball = nullptr);
