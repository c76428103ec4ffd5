// The studio's small parts: its command line, the pace figures, the watch
// on CONFIG's time, and the help list of keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/scene_state.h"
#include "recording/key_names.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/config_watch.h"
#include "studio/key_list.h"
#include "studio/studio_keys.h"
#include "studio/studio_options.h"
#include "studio/tick_meter.h"
#include "studio/time_control.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct CommandLine {
  std::vector<const char*> args;
  bool ok;
  const char* config;
  const char* replay;
  const char* out = "";
  bool alarmPauses = true;
};

class StudioOptionsTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(StudioOptionsTest, Parses) {
  const CommandLine& c = GetParam();
  std::vector<const char*> argv = {"quivel-studio"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  StudioOptions options;
  const Outcome parsed = parseStudioOptions(int(argv.size()), argv.data(), options);
  const std::string& error = parsed.reason();
  EXPECT_EQ(parsed.ok(), c.ok) << error;
  if (c.ok) {
    EXPECT_EQ(options.configPath, c.config);
    EXPECT_EQ(options.replayPath, c.replay);
    EXPECT_EQ(options.outDir, c.out);
    EXPECT_EQ(options.alarmPauses, c.alarmPauses);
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
        CommandLine{{""}, false, "", ""},
        CommandLine{{"--out", "shots"}, true, "quivel.cfg", "", "shots"},
        CommandLine{
            {"--out=../out", "--replay", "a.rec", "soft.cfg"}, true, "soft.cfg", "a.rec", "../out"},
        CommandLine{{"--out"}, false, "", ""}, CommandLine{{"--out", ""}, false, "", ""},
        CommandLine{{"--out", "a", "--out", "b"}, false, "", ""},
        CommandLine{{"--no-alarm-pause", "soft.cfg"}, true, "soft.cfg", "", "", false},
        CommandLine{
            {"--replay", "a.rec", "--no-alarm-pause"}, true, "quivel.cfg", "a.rec", "", false},
        CommandLine{{"--no-alarm-pause=yes"}, false, "", ""}));

TEST(StudioOptions, HelpAndVersion) {
  const char* argv[] = {"quivel-studio", "--help", "--version"};
  StudioOptions options;
  ASSERT_TRUE(parseStudioOptions(3, argv, options));
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.version);
}

TEST(TickMeter, MeasuresTheRateOverTheLastSecondsIntervals) {
  TickMeter meter;
  for (unsigned t = 0; t < 3000; t += 51) {
    meter.tickAt(t);
  }
  // Ticks at 2040 ... 2958 lie within the second up to 2990: 18 intervals of
  // 51 ms, 19.6 a second, where a count would say 19.
  EXPECT_DOUBLE_EQ(meter.ticksPerSecond(2990), 1000.0 / 51.0);
  EXPECT_EQ(meter.ticksPerSecond(10000), 0.0);  // none in the last second
  meter.tickAt(10000);
  EXPECT_EQ(meter.ticksPerSecond(10000), 0.0);  // one tick spans no interval
}

TEST(TickMeter, SurvivesTheClocksWrap) {
  TickMeter meter;
  const unsigned start = 0xFFFFFFFFu - 500u;
  for (unsigned i = 0; i < 20; ++i) {
    meter.tickAt(start + 51u * i);  // wraps past 0 half way
  }
  EXPECT_DOUBLE_EQ(meter.ticksPerSecond(start + 51u * 19u), 1000.0 / 51.0);
}

class ConfigWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_) << "NZ 10\n"; }
  void touch(std::time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-watch-XXXXXX"};
  const std::string path_ = (dir_.path() / "quivel.cfg").string();
};

// A change is told at the second of two looks 200 ms apart that agree.
TEST_F(ConfigWatchTest, SeesEachChangeOnceTheFileStandsStill) {
  ConfigWatch watch(path_);
  EXPECT_FALSE(watch.changed(1000));
  touch(std::time(nullptr) + 10);
  EXPECT_FALSE(watch.changed(1100));  // less than 200 ms since the last look
  EXPECT_FALSE(watch.changed(1200));  // seen, but it may still be changing
  EXPECT_TRUE(watch.changed(1400));
  EXPECT_FALSE(watch.changed(1600));  // the same time again
  fs::remove(path_);
  EXPECT_FALSE(watch.changed(1800));
  EXPECT_TRUE(watch.changed(2000));  // gone is a change too: the reload says why
  EXPECT_FALSE(watch.changed(2200));
}

// An editor's save seen mid-write, cut at a line end and then inside a
// number: nothing is told until the file has stopped growing.
TEST_F(ConfigWatchTest, AFileStillBeingWrittenIsNotTold) {
  ConfigWatch watch(path_);
  EXPECT_FALSE(watch.changed(1000));
  std::ofstream(path_) << "NZ 12\n";
  EXPECT_FALSE(watch.changed(1200));
  std::ofstream(path_, std::ios::app) << "NXY 1";
  EXPECT_FALSE(watch.changed(1400));
  std::ofstream(path_, std::ios::app) << "2\nKS 0.2\n";
  EXPECT_FALSE(watch.changed(1600));
  EXPECT_TRUE(watch.changed(1800));
  // The studio's own save, seen changing by a look: no change to tell.
  std::ofstream(path_) << "NZ 5\n";
  EXPECT_FALSE(watch.changed(2000));
  watch.takeAsSeen();
  EXPECT_FALSE(watch.changed(2200));
}

// The studio's own save is no change to reload.
TEST_F(ConfigWatchTest, AFileTakenAsSeenIsNoChange) {
  ConfigWatch watch(path_);
  EXPECT_FALSE(watch.changed(1000));
  touch(std::time(nullptr) + 10);
  watch.takeAsSeen();
  EXPECT_FALSE(watch.changed(2000));
  EXPECT_FALSE(watch.changed(2200));
  touch(std::time(nullptr) + 20);
  EXPECT_FALSE(watch.changed(3000));
  EXPECT_TRUE(watch.changed(3200));
}

// Changes that keep the modification time, as `touch -r`, `cp -p`, tar and
// rsync -t leave it: each must still be seen once.
struct TimeKeepingChange {
  const char* name;
  void (*apply)(const std::string& path);
};

// The modification time `path` has, put back after `change`.
void keepingTime(const std::string& path, void (*change)(const std::string&)) {
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  change(path);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const TimeKeepingChange kTimeKeepingChanges[] = {
    {"RenamedOver",  // touch -r quivel.cfg new.cfg; mv new.cfg quivel.cfg
     [](const std::string& path) {
       const std::string other = path + ".new";
       std::ofstream(other) << "NZ 12\n";
       struct stat old;
       ASSERT_EQ(::stat(path.c_str(), &old), 0);
       const struct timespec times[2] = {old.st_atim, old.st_mtim};
       ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
       fs::rename(other, path);
     }},
    {"SameSizeInPlace",
     [](const std::string& path) {
       keepingTime(path, [](const std::string& p) { std::ofstream(p) << "NZ 12\n"; });
     }},
    {"OtherSizeInPlace",
     [](const std::string& path) {
       keepingTime(path, [](const std::string& p) { std::ofstream(p) << "NZ 10\nKS 0.2\n"; });
     }},
};

class ConfigWatchKeptTimeTest : public ConfigWatchTest,
                                public ::testing::WithParamInterface<TimeKeepingChange> {};

TEST_P(ConfigWatchKeptTimeTest, IsSeenOnce) {
  ConfigWatch watch(path_);
  EXPECT_FALSE(watch.changed(1000));
  GetParam().apply(path_);
  EXPECT_FALSE(watch.changed(2000));
  EXPECT_TRUE(watch.changed(2200));
  EXPECT_FALSE(watch.changed(2400));
}

INSTANTIATE_TEST_SUITE_P(Changes, ConfigWatchKeptTimeTest, ::testing::ValuesIn(kTimeKeepingChanges),
                         [](const ::testing::TestParamInfo<TimeKeepingChange>& info) {
                           return info.param.name;
                         });

// Whether a key does anything, found by pressing it: in quivel's table (a
// push, a view, Tab's hand-over, quitting or full screen), or among the
// studio's keys (an action for the program, or a line that time writes to
// the log: pause, a single step, a reset).
bool keyActs(Key key) {
  SphereConfig config;
  config.nz = 3;
  config.nxy = 4;
  SceneState scene;
  scene.createCamera();
  scene.replaceSphere(makeSphere(config).ball);
  InputState& input = scene.input;
  quivel_test::MemoryLog log;
  ConfigReading reading;
  reading.config = config;
  bool acts = false;
  {
    const StudioContext context{scene, log.file()};
    TimeControl time(context, reading);
    time.togglePause();  // O acts only while paused
    const std::size_t before = log.text().size();
    const SoftSphere& s = *scene.sphere();
    const bool views[5] = {s.views.forces, s.views.velocities, s.views.springs, s.views.surface,
                           s.views.box};
    acts = applyEvent(input, keyEvent(key, true), *scene.sphere()) != InputAction::None;
    acts = acts || input.moveVelocity.x != 0.0f || input.moveVelocity.y != 0.0f ||
           input.moveVelocity.z != 0.0f;
    const bool after[5] = {scene.sphere()->views.forces, scene.sphere()->views.velocities,
                           scene.sphere()->views.springs, scene.sphere()->views.surface,
                           scene.sphere()->views.box};
    acts = acts || std::memcmp(views, after, sizeof views) != 0;
    acts = acts || applyStudioKeys(keyEvent(key, true), time) != StudioAction::None;
    applyEvent(input, keyEvent(key, false), *scene.sphere());
    acts = acts || input.steeredIndex != 0;
    time.runTick(0, 0);
    acts = acts || log.text().size() != before;
  }
  return acts;
}

bool listed(const std::vector<KeyHelp>& part, Key key) {
  for (const KeyHelp& k : part) {
    for (Key listedKey : k.keys) {
      if (listedKey == key) {
        return true;
      }
    }
  }
  return false;
}

// The help list over the scene names every key that does something, quivel's
// and the studio's, and no key that does nothing.
TEST(KeyList, NamesEveryKeyThatActs) {
  const KeyList& list = studioKeyList();
  int acting = 0;
  for (int k = int(Key::Other) + 1; k <= int(Key::Escape); ++k) {
    const Key key = Key(k);
    const bool inList = listed(list.quivel, key) || listed(list.studio, key);
    EXPECT_EQ(keyActs(key), inList) << keyName(key);
    acting += inList ? 1 : 0;
  }
  EXPECT_EQ(acting, 6 + 1 + 5 + 2 + 15);  // keypad, Tab, views, F1 and Esc; the studio's 15
}

// The studio's newer keys stand clear of quivel's table.
TEST(KeyList, StudioKeysAreNotQuivels) {
  const KeyList& list = studioKeyList();
  for (const KeyHelp& k : list.studio) {
    for (Key key : k.keys) {
      EXPECT_FALSE(listed(list.quivel, key)) << keyName(key);
    }
  }
}

}  // namespace
