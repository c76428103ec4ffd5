// Fuzz target: the quivel.cfg reader, then what start-up does with its result
// before any allocation: the lattice check and the log block.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/config.h"
#include "sim/soft_sphere.h"
#include "tests/fuzz/fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzStream in(data, size);
  const ConfigRead read = readConfig(in.get());
  const SphereConfig& config = read.config;
  const std::string& valueProblem = read.values.reason();
  FUZZ_CHECK(read.values.ok() == valueProblem.empty());

  // Whatever the text, the reader consumed the whole stream.
  FUZZ_CHECK(std::feof(in.get()) || std::fgetc(in.get()) == EOF);

  // A value past the int range is reported in one line, naming its key.
  FUZZ_CHECK(valueProblem.find('\n') == std::string::npos);
  FUZZ_CHECK(valueProblem.empty() ||
             valueProblem.find(" is outside the range of an int") != std::string::npos);

  // The check the scene runs on the counts: a refusal is one line, and an
  // accepted lattice has counts that fit 32 bits.
  const std::string problem = latticeProblem(config.nz, config.nxy);
  FUZZ_CHECK(problem.find('\n') == std::string::npos);
  if (problem.empty()) {
    FUZZ_CHECK(config.nz >= 1 && config.nxy >= 1);
    FUZZ_CHECK(2LL * config.nz * config.nxy <= 2147483647LL);
  }

  static std::FILE* sink = std::fopen("/dev/null", "w");
  logConfig(sink, config);
  return 0;
}
