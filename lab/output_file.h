// OutputFile: a file the lab writes, made whole beside its final name and
// renamed over it only once every byte reached the system. A run that fails
// or is stopped leaves the file that was there as it was, and nothing is
// ever written through a link planted at a fixed name: the file is created
// exclusively under a name of its own (PATH.XXXXXX in PATH's folder).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/outcome.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the file made so far unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file beside path; fails with "cannot write PATH: REASON".
  Outcome open(const std::string& path);
  std::FILE* stream() const { return file_; }
  int descriptor() const { return fd_; }

  // Writes out what is buffered so far; fails with the system's reason.
  Outcome flush();

  // Puts the file in place under its name now, while it stays open for
  // more: a stopped run finds what was flushed under the name it gave.
  Outcome publish();

  // Flushes, syncs and closes the file and renames it over path (unless it
  // was published, when it already holds that name). On a failure, its reason:
  // then the file is removed and path keeps what it held.
  Outcome commit();

 private:
  Outcome fail(int code);
  int firstError() const;  // the errno of the first write that failed, or of the last call

  std::string path_, temp_;
  int fd_ = -1;
  int writeError_ = 0;  // kept by the stream's writes: stdio forgets why a write failed
  std::FILE* file_ = nullptr;
  bool published_ = false;
};

// Why path cannot be an output: its folder does not exist or cannot be
// written, or it names a folder. Empty when it can be written. Creates and
// changes nothing.
std::string outputPathProblem(const std::string& path);

// Whether two paths name the same file (or would, once created).
bool sameOutputFile(const std::string& a, const std::string& b);

// Text onto the standard output, after whatever stdout holds, written with
// the system's own calls so that a failure keeps its reason; fails with
// "cannot write the standard output: REASON".
Outcome writeStandardOutput(const std::string& text);
Outcome flushStandardOutput();  // what stdout holds, the same way

// What `print` writes to a stream, as text.
template <class Print>
std::string printedText(const Print& print) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&bytes, &size);
  if (!memory) {
    return std::string();
  }
  print(memory);
  std::fclose(memory);
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}
