// Fuzz target: the two-pass OBJ reader. The input is the OBJ text, optionally
// followed by a separator line and the text of its MTL library, which every
// mtllib line of the OBJ text then reads. The reader is never pointed at the
// fuzzer's file system.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/fuzz_stream.h"
#include "tests/fuzz/model_checks.h"
#include "world/model.h"

namespace {
constexpr char kSeparator[] = "\n--- mtl ---\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  const std::size_t separatorLength = std::strlen(kSeparator);
  const std::uint8_t* split = std::search(data, end, kSeparator, kSeparator + separatorLength);
  const std::uint8_t* library = split == end ? end : split + separatorLength;

  FuzzStream obj(data, static_cast<std::size_t>(split - data));
  FuzzStream mtl(library, static_cast<std::size_t>(end - library));
  Model model;
  const bool loaded = model.readObj(obj.get(), mtl.get());
  FUZZ_CHECK(loaded);  // a library given as a stream can always be read
  checkModel(model);
  // Skipped face lines are counted in one pass only: never more than lines.
  const long lines = std::count(data, split, '\n') + 1;
  FUZZ_CHECK(model.skippedFaceLines >= 0 && model.skippedFaceLines <= lines);
  return 0;
}
