// The studio's verdict is quivel-lab's: for settings whose lattice holds but
// whose push breaks the ball, the line the studio forms off the frame's
// thread is the one `quivel-lab CONFIG` prints, tick and reason included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "studio/config_reading.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Setting {
  const char* name;
  const char* text;  // CONFIG
};

// The verdict line of `quivel-lab path`, without "verdict: ".
std::string labVerdict(const std::string& path) {
  const std::string command = std::string(QUIVEL_LAB_BINARY) + " " + path;
  std::FILE* lab = popen(command.c_str(), "r");
  if (lab == nullptr) {
    return "cannot run " + command;
  }
  std::string verdict;
  char line[512];
  while (std::fgets(line, sizeof line, lab) != nullptr) {
    const std::string text = line;
    if (text.rfind("verdict: ", 0) == 0) {
      verdict = text.substr(9, text.find_last_not_of('\n') - 8);
    }
  }
  pclose(lab);
  return verdict;
}

class StudioVerdictTest : public ::testing::TestWithParam<Setting> {
 protected:
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-verdict-XXXXXX"};
};

TEST_P(StudioVerdictTest, IsQuivelLabsWholeVerdict) {
  const std::string path = (dir_.path() / "quivel.cfg").string();
  std::ofstream(path) << GetParam().text;
  const std::string lab = labVerdict(path);
  ASSERT_EQ(lab.rfind("unstable: the push ", 0), 0u) << "a setting only the push breaks: " << lab;
  const Result<ConfigReading> studio = readStudioConfig(path);
  ASSERT_TRUE(studio) << studio.reason();
  EXPECT_EQ(studio->verdict, lab);
}

// NZ = NXY = 50 tears under the push as 200 does (springs past MLF), in a
// fraction of its time.
INSTANTIATE_TEST_SUITE_P(PushBreaks, StudioVerdictTest,
                         ::testing::Values(Setting{"FD1", "FD 1\n"}, Setting{"FD001", "FD 0.01\n"},
                                           Setting{"MLF101", "MLF 1.01\n"},
                                           Setting{"Large", "NZ 50\nNXY 50\n"},
                                           Setting{"RandomChoice", "STMM 1\nMLF 1.01\n"}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
