// Fuzz input as a read-only stdio stream, the way the readers are fed from a
// file. The bytes are copied so that the stream never reads the fuzzer's own
// buffer past its end, and a zero-length input still gives a valid stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

class FuzzStream {
 public:
  FuzzStream(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
    bytes_.push_back('\0');  // never part of the stream: fmemopen is given `size`
    file_ = fmemopen(bytes_.data(), size, "r");
    if (file_ == nullptr) {
      std::abort();
    }
  }
  ~FuzzStream() { std::fclose(file_); }
  FuzzStream(const FuzzStream&) = delete;
  FuzzStream& operator=(const FuzzStream&) = delete;

  std::FILE* get() const { return file_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::FILE* file_ = nullptr;
};

// Stops the run with a message when a reader breaks one of its promises, so
// the fuzzer records the input as a crash.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
