#include "lab/plot_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab/output_file.h"

bool plotFileWritable(const std::string& path, std::string& error) {
  const std::string problem = outputPathProblem(path);
  if (!problem.empty()) {
    error = "cannot write plot " + path + ": " + problem;
    return false;
  }
  return true;
}

PlotImage::PlotImage() : stream_(open_memstream(&bytes_, &size_)) {}

PlotImage::~PlotImage() {
  if (stream_ && !handedOver_) {
    std::fclose(stream_);
  }
  std::free(bytes_);
}

std::FILE* PlotImage::stream() {
  handedOver_ = stream_ != nullptr;
  return stream_;
}

bool PlotImage::writeTo(const std::string& path, std::string& error) {
  // A PNG ends with its IEND chunk: anything shorter was not drawn whole.
  static const unsigned char kEnd[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (!stream_ || !handedOver_ || !bytes_ || size_ < sizeof kEnd ||
      std::memcmp(bytes_ + size_ - sizeof kEnd, kEnd, sizeof kEnd) != 0) {
    error = "cannot write plot " + path + ": the plot was not drawn whole";
    return false;
  }
  OutputFile out;
  if (!out.open(path, error)) {
    error = "cannot write plot " + error.substr(std::strlen("cannot write "));
    return false;
  }
  std::fwrite(bytes_, 1, size_, out.stream());
  if (!out.commit(error)) {
    error = "cannot write plot " + error.substr(std::strlen("cannot write "));
    return false;
  }
  return true;
}
