// Fuzz target: the two-pass MTL reader, read twice into one model as two
// mtllib lines do, then looked up by every name it holds.
#include <cstdint>

#include "tests/fuzz/fuzz_stream.h"
#include "tests/fuzz/model_checks.h"
#include "world/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzStream in(data, size);
  Model model;
  model.readMtl(in.get());
  checkModel(model);
  const int first = model.materialCount;

  std::rewind(in.get());
  model.readMtl(in.get());
  checkModel(model);
  FUZZ_CHECK(model.materialCount == 2 * first);
  return 0;
}
