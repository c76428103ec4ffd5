// The file a plot is written to. PLplot ends the whole process when its
// device cannot open a file, and says nothing when its writes fail (a full
// disk leaves a PNG of 0 bytes), so the lab hands PLplot a stream in memory
// and writes the finished picture itself, checked through its close.
#pragma once

#include <cstdio>
#include <string>

#include "base/outcome.h"

// Whether path can be written (its folder exists and may be written, and it
// is no folder); else fails with "cannot write plot PATH: REASON". Changes
// nothing on disk.
Outcome plotFileWritable(const std::string& path);

// PlotImage: the picture PLplot draws, in memory until it is written.
class PlotImage {
 public:
  PlotImage();
  ~PlotImage();
  PlotImage(const PlotImage&) = delete;
  PlotImage& operator=(const PlotImage&) = delete;

  // For plstream::sfile: the stream closes when the plstream ends.
  std::FILE* stream();

  // Once the plstream has ended: the PNG into path, whole or not at all;
  // fails with "cannot write plot PATH: REASON".
  Outcome writeTo(const std::string& path);

 private:
  std::FILE* stream_ = nullptr;
  bool handedOver_ = false;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};
