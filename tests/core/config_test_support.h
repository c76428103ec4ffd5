// Helpers for the configuration tests: text as a stream, a stream's output as
// text, and comparison of whole configurations.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "core/config.h"

// Text as a read-only FILE*, for readConfig. Keeps its own copy of the text,
// which must outlive the stream.
class TextStream {
 public:
  explicit TextStream(std::string text) : text_(std::move(text)) {
    // fmemopen reads exactly text_.size() bytes; an empty text is an empty
    // stream, not an error, on glibc.
    stream_ = fmemopen(text_.data(), text_.size(), "r");
  }
  ~TextStream() {
    if (stream_ != nullptr)
      std::fclose(stream_);
  }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  std::FILE* get() const { return stream_; }

 private:
  std::string text_;
  std::FILE* stream_ = nullptr;
};

inline SphereConfig readText(const std::string& text) {
  TextStream stream(text);
  return readConfig(stream.get()).config;
}

// Exact comparison: the reader stores what fscanf converted, nothing is
// computed, so any difference is a fault.
inline bool operator==(const SphereConfig& a, const SphereConfig& b) {
  return a.nz == b.nz && a.nxy == b.nxy && a.forceDamp == b.forceDamp && a.ks == b.ks &&
         a.kd == b.kd && a.maxLengthFactor == b.maxLengthFactor &&
         a.stretchedToMaxMode == b.stretchedToMaxMode && a.drag == b.drag;
}

// Lets gtest show both configurations field by field when they differ.
inline void PrintTo(const SphereConfig& c, std::ostream* os) {
  *os << "{nz " << c.nz << ", nxy " << c.nxy << ", forceDamp " << c.forceDamp << ", ks " << c.ks
      << ", kd " << c.kd << ", maxLengthFactor " << c.maxLengthFactor << ", stretchedToMaxMode "
      << c.stretchedToMaxMode << ", drag " << c.drag << "}";
}
