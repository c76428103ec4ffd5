// An empty temporary directory that is the working directory for as long as
// the object lives, so that what the code under test reads and writes by a
// relative name (quivel.cfg, quivel-studio-0000.rec) is only what the test
// put there, and tests running in parallel never meet. At the end the
// previous working directory comes back and the directory goes, with all
// that is left in it.
//
// The working directory belongs to the whole process: threads that the test
// started (a studio's reload, say) must have stopped before the end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace quivel_test {

class ScratchDir {
 public:
  // `pattern` is mkdtemp's: a path ending in XXXXXX, such as
  // "/tmp/quivel-studio-live-XXXXXX", whose name says which test a
  // directory left behind by a crash came from. Throws when the directory
  // cannot be made or entered, which fails the test that wanted it.
  explicit ScratchDir(const char* pattern) : previous_(std::filesystem::current_path()) {
    std::string name = pattern;
    if (mkdtemp(name.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
    }
    dir_ = name;
    std::error_code error;
    std::filesystem::current_path(dir_, error);
    if (error) {
      std::filesystem::remove(dir_, error);
      throw std::filesystem::filesystem_error("cannot enter", name, error);
    }
  }
  ~ScratchDir() {
    // A destructor may not throw; a working directory not put back would
    // leave every later test of the process in the wrong place, so it fails
    // the test at hand instead.
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    EXPECT_FALSE(error) << "back to " << previous_ << ": " << error.message();
    std::filesystem::remove_all(dir_, error);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's absolute path, for names that must not depend on the
  // working directory (a test may leave it, or remove it under itself).
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace quivel_test
