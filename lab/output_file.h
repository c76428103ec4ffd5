// OutputFile: a file the lab writes, made whole beside its final name and
// renamed over it only once every byte reached the system. A run that fails
// or is stopped leaves the file that was there as it was, and nothing is
// ever written through a link planted at a fixed name: the file is created
// exclusively under a name of its own (PATH.XXXXXX in PATH's folder).
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the file made so far unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file beside path; false with "cannot write PATH: REASON".
  bool open(const std::string& path, std::string& error);
  std::FILE* stream() const { return file_; }

  // Writes out what is buffered so far; false with the system's reason.
  bool flush(std::string& error);

  // Puts the file in place under its name now, while it stays open for
  // more: a stopped run finds what was flushed under the name it gave.
  bool publish(std::string& error);

  // Flushes, syncs and closes the file and renames it over path (unless it
  // was published, when it already holds that name). False with the reason:
  // then the file is removed and path keeps what it held.
  bool commit(std::string& error);

 private:
  bool fail(std::string& error, int code);

  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  bool published_ = false;
};

// Why path cannot be an output: its folder does not exist or cannot be
// written, or it names a folder. Empty when it can be written. Creates and
// changes nothing.
std::string outputPathProblem(const std::string& path);

// Whether two paths name the same file (or would, once created).
bool sameOutputFile(const std::string& a, const std::string& b);

// The standard output flushed and checked; false with "cannot write the
// standard output: REASON".
bool flushStandardOutput(std::string& error);
