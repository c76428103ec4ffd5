#include "studio/config_reading.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "lab/stability_verdict.h"
#include "world/text_file.h"

ConfigReading readStudioConfig(const std::string& path) {
  ConfigReading reading;
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    reading.problem = "cannot open " + path + ": " + reason;
    return reading;
  }
  std::string problem;
  reading.config = readConfig(in, &problem);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) {
    reading.problem = "cannot read " + path + ": " + std::strerror(error);
    return reading;
  }
  if (!problem.empty()) {
    reading.problem = path + ": " + problem;
    return reading;
  }
  return analyseStudioConfig(reading.config, path);
}

ConfigReading analyseStudioConfig(const SphereConfig& config, const std::string& name) {
  ConfigReading reading;
  reading.config = config;
  StabilityVerdict verdict;
  try {
    verdict = analyseConfig(reading.config);
  } catch (const std::bad_alloc&) {
    reading.problem = "not enough memory for the lattice of " + name;
    return reading;
  }
  if (!verdict.usable()) {
    reading.problem = "cannot build the lattice of " + name + ": " + verdict.buildError;
    return reading;
  }
  reading.usable = true;
  reading.verdict = verdictLine(verdict);
  return reading;
}
