// ConfigReading: one reading of the studio's CONFIG (or of values changed
// in its panel), with what the lab's analysis says of it. The readers hand
// it back as a Result: the reading, or the one-line reason it cannot be
// used.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/result.h"
#include "sim/sphere_config.h"
#include "sim/sphere_grab.h"

class SoftSphere;

struct ConfigReading {
  SphereConfig config;  // what the file set: its lattice can be built
  // quivel-lab's whole verdict line (the lattice, then the scripted push);
  // empty for a start-up reading whose verdict comes later.
  std::string verdict;
  // GRABK and GRABD, where the reading was of CONFIG (grabSet); a change
  // made in the panel leaves the grab's spring as it stands.
  bool grabSet = false;
  GrabSpring grab;
};

// Whether a reading forms its verdict before it is handed back.
enum class Judging { Now, Later };

// The largest CONFIG read: a real one is under a KiB.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Reads `path` once, with the reading quivel makes (readConfigFile: a FIFO,
// a device, a folder, a missing file or an integer past its range is
// refused at once), under the studio's rules: at most kMaxConfigBytes, and
// every line understood (config_text_check.h). Then analyses what it read as
// analyseStudioConfig does, or with Judging::Later only builds its ball, with
// no verdict (start-up's reading, whose first frame waits for no analysis).
// Never blocks on the file.
Result<ConfigReading> readStudioConfig(const std::string& path,
                                       std::unique_ptr<SoftSphere>* ball = nullptr,
                                       Judging judging = Judging::Now);

// The lab's whole analysis of `config` (scriptedVerdict: its lattice, then
// the scripted push of `quivel-lab CONFIG`); usable with that verdict, or the
// reason the lattice cannot be built (`name` stands for the configuration in
// it). An unstable setting is usable: its verdict says what breaks. When
// `ball` is given and the reading is ok, a ball of `config` goes there:
// the one lattice the reading builds, without its build line, in the state
// it was built in (the verdict's push ran on it, and it was restored). Seconds at NZ = NXY = 200:
// call it off the frame's thread.
Result<ConfigReading> analyseStudioConfig(const SphereConfig& config, const std::string& name,
                                          std::unique_ptr<SoftSphere>* ball = nullptr,
                                          Judging judging = Judging::Now);

// The studio's reading of a file already read (readConfigFile, or
// configOfBase): its refusal, or analyseStudioConfig's reading of its
// setting with the file's grab spring.
struct ConfigFile;
Result<ConfigReading> readingOfFile(const Result<ConfigFile>& file, const std::string& path,
                                    std::unique_ptr<SoftSphere>* ball, Judging judging);

// The page's link for the setting in `path` (core/setting_link.h), as
// "index.html#NZ=...": read as the studio reads CONFIG, GRABK and GRABD
// included; or the reason the file cannot be used.
Result<std::string> configLink(const std::string& path);
