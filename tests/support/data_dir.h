// A temporary working directory holding copies of the shipped data files, so
// that code under test reads quivel.cfg and explosion.obj as the program
// does. The previous working directory comes back, and the copy goes, when
// the object ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quivel_test {

class DataDir {
 public:
  explicit DataDir(const char* source) {
    char name[] = "/tmp/quivel-data-XXXXXX";
    dir_ = mkdtemp(name);
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~DataDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  // Replaces (or adds) one file of the copy.
  void write(const std::string& file, const std::string& text) {
    std::ofstream(dir_ / file) << text;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace quivel_test
