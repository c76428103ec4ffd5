// The built quivel-lab as its tests run it: a private folder per test (so
// tests may run in parallel), a shell command line with stdout and stderr
// kept in that folder, and how the run ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace lab_test {

inline const std::string kLab = QUIVEL_LAB_BINARY;
inline const std::string kShippedConfig = std::string(QUIVEL_DATA_DIR) + "/quivel.cfg";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  bool exited = false;  // ended by exit, not by a signal (or a shell's 128 + signal)
  int status = -1;      // the exit status, or the signal that ended it
  std::string out, err;
};

class LabBinaryTest : public ::testing::Test {
 private:
  quivel_test::ScratchDir scratch_{"/tmp/quivel-lab-test-XXXXXX"};

 protected:
  const std::string dir = scratch_.path().string();  // the test's folder, its working directory

  std::string path(const std::string& name) const { return dir + "/" + name; }

  std::string writeConfig(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
    return path(name);
  }

  // quivel-lab with args as /bin/sh reads them, after a prefix such as a
  // ulimit, a `timeout 10 ` or an `exec `; stdout and stderr go to out and
  // err in the folder.
  std::string command(const std::string& args, const std::string& prefix = "") const {
    return prefix + "'" + kLab + "' " + args + " >'" + path("out") + "' 2>'" + path("err") + "'";
  }

  Outcome run(const std::string& args, const std::string& prefix = "") const {
    const int raw = std::system(command(args, prefix).c_str());
    Outcome o;
    o.exited = WIFEXITED(raw) && WEXITSTATUS(raw) < 128;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw);
    o.out = readFile(path("out"));
    o.err = readFile(path("err"));
    return o;
  }
};

}  // namespace lab_test
