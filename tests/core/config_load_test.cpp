// The log block, loadConfig in a working directory of its own (with and
// without quivel.cfg) and the shipped data/quivel.cfg.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/config.h"
#include "tests/core/config_test_support.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"

namespace {

const char kDefaultBlock[] =
    "NZ = 10\nNXY = 10\nFORCEDAMP = 100.000000\n"
    "KS = 0.150000\nKD = 0.180000\n"
    "MAXLENGTHFACTOR = 4.000000\nstretchedToMaxMode = 2\n"
    "DRAG = 0.950000\n\n";

std::string logged(const SphereConfig& config) {
  const quivel_test::MemoryLog log;
  logConfig(log.file(), config);
  return log.text();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ConfigLog, DefaultsBlock) {
  EXPECT_EQ(logged(SphereConfig()), kDefaultBlock);
}

// Distinct values in every field, so a label printed with the wrong field shows.
TEST(ConfigLog, EveryLineShowsItsOwnField) {
  SphereConfig config;
  config.nz = 12;
  config.nxy = 8;
  config.forceDamp = 20.5f;
  config.ks = 1.25f;
  config.kd = 2.5f;
  config.maxLengthFactor = 3.75f;
  config.stretchedToMaxMode = 1;
  config.drag = 0.875f;
  EXPECT_EQ(logged(config),
            "NZ = 12\nNXY = 8\nFORCEDAMP = 20.500000\nKS = 1.250000\nKD = 2.500000\n"
            "MAXLENGTHFACTOR = 3.750000\nstretchedToMaxMode = 1\nDRAG = 0.875000\n\n");
}

// The readers take no log: whatever they find, the error stream stays quiet.
TEST(ConfigReaderOutput, ReadingWritesNothing) {
  testing::internal::CaptureStderr();
  readText("junk KS abc\nNZ\n" + std::string(500, 'x') + "\nks 3\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Runs each test in a fresh directory of its own, as the program's working
// directory, so that "quivel.cfg" means the file the test put there.
class LoadConfig : public testing::Test {
 protected:
  void writeConfigFile(const std::string& text) {
    std::FILE* file = std::fopen("quivel.cfg", "w");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  const quivel_test::ScratchDir directory_{"/tmp/quivel-config-XXXXXX"};
};

TEST_F(LoadConfig, MissingFileGivesTheDefaultsAndSaysWhy) {
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  EXPECT_EQ(log.text(), std::string("Reading quivel.cfg...\n"
                                    "quivel.cfg could not be opened (No such file or "
                                    "directory): using the defaults\n") +
                            kDefaultBlock);
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config.value(), SphereConfig());
}

// Files that are no regular file in place of quivel.cfg. Each would block
// the open (a FIFO), never end (/dev/zero) or give no text (a folder): each
// is refused at once and handled as a missing file.
struct NotAFile {
  const char* name;
  const char* make;  // makes quivel.cfg in the working directory
  const char* reason;
};

class LoadConfigNotAFile : public LoadConfig, public testing::WithParamInterface<NotAFile> {};

TEST_P(LoadConfigNotAFile, GivesTheDefaultsAndSaysWhy) {
  ASSERT_EQ(std::system(GetParam().make), 0);
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  std::system("rm -rf quivel.cfg loop");
  EXPECT_EQ(log.text(), std::string("Reading quivel.cfg...\n"
                                    "quivel.cfg could not be opened (") +
                            GetParam().reason + "): using the defaults\n" + kDefaultBlock);
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config.value(), SphereConfig());
}

INSTANTIATE_TEST_SUITE_P(
    LoadConfig, LoadConfigNotAFile,
    testing::Values(NotAFile{"Folder", "mkdir quivel.cfg", "Is a directory"},
                    NotAFile{"Fifo", "mkfifo quivel.cfg", "a FIFO, not a regular file"},
                    NotAFile{"DevZero", "ln -s /dev/zero quivel.cfg",
                             "a character device, not a regular file"},
                    NotAFile{"DevUrandom", "ln -s /dev/urandom quivel.cfg",
                             "a character device, not a regular file"},
                    NotAFile{"SymlinkLoop", "ln -s loop quivel.cfg && ln -s quivel.cfg loop",
                             "Too many levels of symbolic links"}),
    [](const testing::TestParamInfo<NotAFile>& info) { return std::string(info.param.name); });

// A file that opens as a regular one but fails half-way through its read:
// the process's own memory, unmapped at offset 0.
const char kUnreadable[] = "ln -s /proc/self/mem quivel.cfg";

// readConfigFile, the one reading every program makes: the settings, or
// one line naming the file that says which step failed and why; it writes
// nothing.
struct FileCase {
  const char* name;
  const char* make;  // a shell command that makes quivel.cfg; null: nothing is made
  const char* why;   // the whole line; empty when read
  int nz, nxy;       // what it sets, when read
};

class ReadConfigFile : public LoadConfig, public testing::WithParamInterface<FileCase> {};

TEST_P(ReadConfigFile, GivesTheSettingsOrOneLineWhyNot) {
  const FileCase& c = GetParam();
  if (c.make != nullptr) {
    ASSERT_EQ(std::system(c.make), 0);
  }
  testing::internal::CaptureStderr();
  const Result<ConfigFile> file = readConfigFile("quivel.cfg");
  const std::string written = testing::internal::GetCapturedStderr();
  std::system("rm -rf quivel.cfg");
  EXPECT_EQ(written, "");
  EXPECT_EQ(file.ok(), *c.why == '\0');
  EXPECT_EQ(file.reason(), c.why);
  if (file) {
    EXPECT_EQ(file->config.nz, c.nz);
    EXPECT_EQ(file->config.nxy, c.nxy);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadConfigFile,
    testing::Values(
        FileCase{"Read", "printf 'NZ 12\\nNXY 8\\n' > quivel.cfg", "", 12, 8},
        FileCase{"Missing", nullptr, "cannot open quivel.cfg: No such file or directory", 0, 0},
        FileCase{"Fifo", "mkfifo quivel.cfg", "cannot open quivel.cfg: a FIFO, not a regular file",
                 0, 0},
        FileCase{"ReadFailsHalfWay", kUnreadable, "cannot read quivel.cfg: Input/output error", 0,
                 0},
        FileCase{"PastIntRange", "printf 'NZ 4294967306\\nNXY 6\\n' > quivel.cfg",
                 "quivel.cfg: NZ 4294967306 is outside the range of an int (-2147483648 to "
                 "2147483647)",
                 0, 0}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// quivel's log tells a file that fails half-way from one that cannot be
// opened, each with the system's reason alone.
TEST_F(LoadConfig, AReadThatFailsHalfWayGivesTheDefaultsAndSaysWhy) {
  ASSERT_EQ(std::system(kUnreadable), 0);
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  EXPECT_EQ(log.text(), std::string("Reading quivel.cfg...\n"
                                    "quivel.cfg could not be read (Input/output error): using "
                                    "the defaults\n") +
                            kDefaultBlock);
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config.value(), SphereConfig());
}

TEST_F(LoadConfig, ReadsTheFileInTheWorkingDirectoryAndLogsIt) {
  writeConfigFile("# a smaller ball\nNZ 12\nNXY 8\nKD 0.25 more damping\nDRAG 0.5");
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  EXPECT_EQ(log.text(),
            "Reading quivel.cfg...\n"
            "NZ = 12\nNXY = 8\nFORCEDAMP = 100.000000\nKS = 0.150000\nKD = 0.250000\n"
            "MAXLENGTHFACTOR = 4.000000\nstretchedToMaxMode = 2\nDRAG = 0.500000\n\n");
  SphereConfig expected;
  expected.nz = 12;
  expected.nxy = 8;
  expected.kd = 0.25f;
  expected.drag = 0.5f;
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config.value(), expected);
}

TEST_F(LoadConfig, EmptyFileLogsTheDefaultsWithoutComplaint) {
  writeConfigFile("");
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  ASSERT_TRUE(config) << config.reason();
  EXPECT_EQ(config.value(), SphereConfig());
  EXPECT_EQ(log.text(), std::string("Reading quivel.cfg...\n") + kDefaultBlock);
}

// The scene stops with the reader's line alone; the log block still shows
// what the fields hold, which is not the value refused.
TEST_F(LoadConfig, HandsOnAValuePastTheIntRange) {
  writeConfigFile("NZ 4294967306\nNXY 6\n");
  const quivel_test::MemoryLog log;
  const Result<SphereConfig> config = loadConfig(log.file());
  EXPECT_FALSE(config);
  EXPECT_EQ(config.reason(),
            "NZ 4294967306 is outside the range of an int (-2147483648 to 2147483647)");
  EXPECT_EQ(log.text(), std::string("Reading quivel.cfg...\n") + "NZ = 10\nNXY = 6\n" +
                            std::string(kDefaultBlock).substr(std::strlen("NZ = 10\nNXY = 10\n")));
}

// The reader runs once at start-up and the file stays closed after it: the
// lowest free descriptor is the same before and after.
TEST_F(LoadConfig, ClosesTheFile) {
  writeConfigFile("NZ 4\n");
  const quivel_test::MemoryLog log;
  const int before = dup(STDIN_FILENO);
  close(before);
  EXPECT_TRUE(loadConfig(log.file()));
  const int after = dup(STDIN_FILENO);
  close(after);
  EXPECT_EQ(after, before);
}

const std::string kShippedConfig = std::string(QUIVEL_DATA_DIR) + "/quivel.cfg";

// The shipped file gives the built-in defaults, so the ball is the same with or
// without it.
TEST(ShippedConfig, ReadsBackToTheDefaults) {
  std::FILE* in = std::fopen(kShippedConfig.c_str(), "r");
  ASSERT_NE(in, nullptr) << kShippedConfig;
  const SphereConfig config = readConfig(in).config;
  std::fclose(in);
  EXPECT_EQ(config.nz, 10);
  EXPECT_EQ(config.nxy, 10);
  EXPECT_EQ(config.forceDamp, 100.0f);
  EXPECT_EQ(config.ks, kDefaultKs);
  EXPECT_EQ(config.kd, kDefaultKd);
  EXPECT_EQ(config.maxLengthFactor, 4.0f);
  EXPECT_EQ(config.stretchedToMaxMode, 2);
  EXPECT_EQ(config.drag, kDefaultDrag);
}

// Every key is set on a line of its own, each below a comment line short enough
// to be skipped whole: a comment's rest after the '#' of more than 127
// characters would be read on as words, where a key could take effect.
TEST(ShippedConfig, SetsEveryKeyBelowAShortComment) {
  const std::string text = readFile(kShippedConfig);
  ASSERT_FALSE(text.empty()) << kShippedConfig;
  const std::set<std::string> keys = {"DRAG", "FD", "KS", "KD", "MLF", "NZ", "NXY", "STMM"};
  std::set<std::string> seen;
  std::istringstream lines(text);
  std::string line;
  bool previousWasComment = false;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    SCOPED_TRACE("line " + std::to_string(number) + ": " + line);
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "#") {
      EXPECT_LE(line.size() - line.find('#') - 1, 127u);
      previousWasComment = true;
      continue;
    }
    EXPECT_EQ(keys.count(first), 1u) << "neither a comment nor exactly a key";
    EXPECT_TRUE(previousWasComment) << "no comment above the key";
    EXPECT_TRUE(seen.insert(first).second) << "key set twice";
    previousWasComment = false;
  }
  EXPECT_EQ(seen, keys);
}

}  // namespace
