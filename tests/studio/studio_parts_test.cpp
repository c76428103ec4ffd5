// The studio's small parts: its command line, the pace figures and the
// watch on CONFIG's time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/config_watch.h"
#include "studio/studio_options.h"
#include "studio/tick_meter.h"

namespace fs = std::filesystem;

namespace {

struct CommandLine {
  std::vector<const char*> args;
  bool ok;
  const char* config;
  const char* replay;
};

class StudioOptionsTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(StudioOptionsTest, Parses) {
  const CommandLine& c = GetParam();
  std::vector<const char*> argv = {"quivel-studio"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  StudioOptions options;
  std::string error;
  EXPECT_EQ(parseStudioOptions(int(argv.size()), argv.data(), options, error), c.ok) << error;
  if (c.ok) {
    EXPECT_EQ(options.configPath, c.config);
    EXPECT_EQ(options.replayPath, c.replay);
  } else {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StudioOptionsTest,
    ::testing::Values(
        CommandLine{{}, true, "quivel.cfg", ""}, CommandLine{{"soft.cfg"}, true, "soft.cfg", ""},
        CommandLine{{"--replay", "a.rec"}, true, "quivel.cfg", "a.rec"},
        CommandLine{{"soft.cfg", "--replay", "a.rec"}, true, "soft.cfg", "a.rec"},
        CommandLine{{"--replay=a.rec", "soft.cfg"}, true, "soft.cfg", "a.rec"},
        CommandLine{{"--replay=a=b.rec"}, true, "quivel.cfg", "a=b.rec"},
        CommandLine{{"--replay="}, false, "", ""}, CommandLine{{"--help=yes"}, false, "", ""},
        CommandLine{{"-"}, true, "-", ""},  // a file named -, as given
        CommandLine{{"--replay"}, false, "", ""}, CommandLine{{"--replay", ""}, false, "", ""},
        CommandLine{{"--replay", "a", "--replay", "b"}, false, "", ""},
        CommandLine{{"a.cfg", "b.cfg"}, false, "", ""}, CommandLine{{"--fast"}, false, "", ""},
        CommandLine{{""}, false, "", ""}));

TEST(StudioOptions, HelpAndVersion) {
  const char* argv[] = {"quivel-studio", "--help", "--version"};
  StudioOptions options;
  std::string error;
  ASSERT_TRUE(parseStudioOptions(3, argv, options, error));
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.version);
}

TEST(TickMeter, CountsTheTicksOfTheLastSecond) {
  TickMeter meter;
  for (unsigned t = 0; t < 3000; t += 51) {
    meter.tickAt(t);
  }
  // Ticks at 2040 ... 2958 lie within the second up to 2990.
  EXPECT_EQ(meter.ticksPerSecond(2990), 19.0);
  EXPECT_EQ(meter.ticksPerSecond(10000), 0.0);
}

TEST(TickMeter, SurvivesTheClocksWrap) {
  TickMeter meter;
  const unsigned start = 0xFFFFFFFFu - 500u;
  for (unsigned i = 0; i < 20; ++i) {
    meter.tickAt(start + 51u * i);  // wraps past 0 half way
  }
  EXPECT_EQ(meter.ticksPerSecond(start + 51u * 19u), 20.0);
}

class ConfigWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quivel-studio-watch-XXXXXX";
    dir_ = mkdtemp(name);
    path_ = (dir_ / "quivel.cfg").string();
    std::ofstream(path_) << "NZ 10\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(std::time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(ConfigWatchTest, SeesEachChangeOnceAndLooksOnceASecond) {
  ConfigWatch watch(path_);
  EXPECT_FALSE(watch.changed(1000));
  touch(std::time(nullptr) + 10);
  EXPECT_FALSE(watch.changed(1500));  // less than a second since the last look
  EXPECT_TRUE(watch.changed(2000));
  EXPECT_FALSE(watch.changed(3000));  // the same time again
  fs::remove(path_);
  EXPECT_TRUE(watch.changed(4000));  // gone is a change too: the reload says why
  EXPECT_FALSE(watch.changed(5000));
}

}  // namespace
