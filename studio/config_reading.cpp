#include "studio/config_reading.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "lab/stability_verdict.h"
#include "studio/config_text_check.h"
#include "world/text_file.h"

ConfigReading readStudioConfig(const std::string& path) {
  ConfigReading reading;
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    reading.problem = "cannot open " + path + ": " + reason;
    return reading;
  }
  // At most one byte past the bound: a file that keeps growing is refused
  // once it passes it, however fast it grows.
  std::string text(kMaxConfigBytes + 1, '\0');
  const std::size_t size = std::fread(&text[0], 1, text.size(), in);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  text.resize(size);
  if (failed) {
    reading.problem = "cannot read " + path + ": " + std::strerror(error);
    return reading;
  }
  if (size > kMaxConfigBytes) {
    reading.problem = path + " is too large: more than " + std::to_string(kMaxConfigBytes) +
                      " bytes, a thousand times any real configuration";
    return reading;
  }
  std::string problem = configTextProblem(text);
  if (!problem.empty()) {
    reading.problem = path + ": " + problem;
    return reading;
  }
  std::FILE* mem = fmemopen(&text[0], text.size(), "r");
  reading.config = readConfig(mem, &problem);
  std::fclose(mem);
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
