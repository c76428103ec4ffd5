// A temporary working directory holding copies of the shipped data files, so
// that code under test reads quivel.cfg and explosion.obj as the program
// does. The previous working directory comes back, and the copy goes, when
// the object ends (scratch_dir.h).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace quivel_test {

class DataDir {
 public:
  // `source` is an absolute path (QUIVEL_DATA_DIR): the copy is made from
  // inside the new working directory.
  explicit DataDir(const char* source) : dir_("/tmp/quivel-data-XXXXXX") {
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
      std::filesystem::copy_file(entry.path(), dir_.path() / entry.path().filename());
    }
  }

  // Replaces (or adds) one file of the copy.
  void write(const std::string& file, const std::string& text) {
    std::ofstream(dir_.path() / file) << text;
  }

 private:
  ScratchDir dir_;
};

}  // namespace quivel_test
