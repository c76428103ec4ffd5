/*
 * Keeps a drawn plot in a memory stream and writes it to disk only if it is complete. The stream
 * is handed out, its taker closes it, and writeTo then checks the bytes and passes them to an
 * OutputFile.
 */
#include "lab/plot_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab/output_file.h"

Outcome plotFileWritable(const std::string& path) {
  const std::string problem = outputPathProblem(path);
  if (!problem.empty()) {
    return Outcome::failed("cannot write plot " + path + ": " + problem);
  }
  return {};
}

namespace {

// OutputFile's "cannot write PATH: REASON" as a plot's.
Outcome asPlots(const Outcome& file) {
  // Relies on the reason starting with "cannot write ", as OutputFile's failures do.
  return Outcome::failed("cannot write plot " + file.reason().substr(std::strlen("cannot write ")));
}

}  // namespace

PlotImage::PlotImage() : stream_(open_memstream(&bytes_, &size_)) {}

PlotImage::~PlotImage() {
  // Closing an unclaimed stream can still set bytes_, so the free comes after it.
  if (stream_ && !handedOver_) {
    std::fclose(stream_);
  }
  std::free(bytes_);
}

std::FILE* PlotImage::stream() {
  handedOver_ = stream_ != nullptr;
  return stream_;
}

Outcome PlotImage::writeTo(const std::string& path) {
  // A PNG ends with its IEND chunk: anything shorter was not drawn whole.
  static const unsigned char kEnd[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (!stream_ || !handedOver_ || !bytes_ || size_ < sizeof kEnd ||
      std::memcmp(bytes_ + size_ - sizeof kEnd, kEnd, sizeof kEnd) != 0) {
    return Outcome::failed("cannot write plot " + path + ": the plot was not drawn whole");
  }
  OutputFile out;
  if (Outcome opened = out.open(path); !opened) {
    return asPlots(opened);
  }
  // A short write needs no check here, because commit reports the stream's error.
  std::fwrite(bytes_, 1, size_, out.stream());
  if (Outcome committed = out.commit(); !committed) {
    return asPlots(committed);
  }
  return {};
}
