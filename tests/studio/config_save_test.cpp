// Save: CONFIG's text rewritten with the values in force, everything else
// kept, and the file replaced so that it is never seen half written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "studio/atomic_file.h"
#include "studio/config_rewrite.h"
#include "studio/config_save.h"
#include "studio/config_text_check.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The values a save writes in the cases below: every one differs from the
// defaults, so a line left unchanged shows.
SphereConfig tuned() {
  SphereConfig c;
  c.nz = 12;
  c.nxy = 9;
  c.forceDamp = 4.0f;
  c.ks = 0.3f;
  c.kd = 0.25f;
  c.maxLengthFactor = 1.5f;
  c.stretchedToMaxMode = 1;
  c.drag = 0.9f;
  return c;
}

constexpr char kAppendedFromNz[] =
    "NZ 12\nNXY 9\nFD 4\nKS 0.3\nKD 0.25\nMLF 1.5\nSTMM 1\nDRAG 0.9\n";

struct Rewrite {
  const char* name;
  std::string before;
  std::string after;
};

const Rewrite kRewrites[] = {
    {"CommentsAndOrderStay",
     "# Rings of masses\nNZ 10\n# Masses around each ring\nNXY 10\n\nFD 100\n"
     "# Spring stiffness\nKS 0.15\nKD 0.18\nMLF 4\nSTMM 2\nDRAG 0.95\n",
     "# Rings of masses\nNZ 12\n# Masses around each ring\nNXY 9\n\nFD 4\n"
     "# Spring stiffness\nKS 0.3\nKD 0.25\nMLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    // Words the reader skips stay; a key given twice is rewritten twice, so
    // the last, which the reader takes, holds the value.
    {"UnknownLinesAndRepeatsStay",
     "COLOUR blue\nKS 0.1\nks 0.7 lower case is no key\nKS\t0.2   # the last one wins\n"
     "NZ 10 NXY 10\nNXY 10\nFD 100\nKD 1\nMLF 4\nSTMM 2\nDRAG 1\n",
     "COLOUR blue\nKS 0.3\nks 0.7 lower case is no key\nKS\t0.3   # the last one wins\n"
     "NZ 12 NXY 10\nNXY 9\nFD 4\nKD 0.25\nMLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    // The reader knows a key by its first letters; a value is any number
    // that fills its word.
    {"KeysAndNumbersAsTheReaderSeesThem",
     "KSPRING 0.15\nNZ 10\nNXY 10\nFD +1e2\nKD .18\nMLF 4\nSTMM 2\nDRAG 0.95\n",
     "KSPRING 0.3\nNZ 12\nNXY 9\nFD 4\nKD 0.25\nMLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    // The reader skips any white space between a key and its number, a CR
    // or a form feed as well as blanks: the number there is the value.
    {"AnyWhiteSpaceBeforeTheNumber",
     "KS\r 0.15\nKD\f0.18\nNZ 10\nNXY 10\nFD 100\nMLF 4\nSTMM 2\nDRAG 0.95\n",
     "KS\r 0.3\nKD\f0.25\nNZ 12\nNXY 9\nFD 4\nMLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    // No word after the key on its line: the value goes right after it.
    {"AKeyWithoutANumber", "KS 0.1\nKD\n0.5\nNZ 10\nNXY 10\nFD 100\nMLF 4\nSTMM 2\nDRAG 0.95\n",
     "KS 0.3\nKD 0.25\n0.5\nNZ 12\nNXY 9\nFD 4\nMLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    {"MissingKeysAreAppended", "# only the stiffness\nKS 0.15",
     "# only the stiffness\nKS 0.3\n"
     "NZ 12\nNXY 9\nFD 4\nKD 0.25\n"
     "MLF 1.5\nSTMM 1\nDRAG 0.9\n"},
    {"EmptyTextGetsAllEight", "", kAppendedFromNz},
    {"WindowsLineEndsStay", "KS 0.15\r\n# note\r\nNZ 10\r\n",
     "KS 0.3\r\n# note\r\nNZ 12\r\nNXY 9\r\nFD 4\r\nKD 0.25\r\nMLF 1.5\r\nSTMM 1\r\nDRAG 0.9\r\n"},
};

class RewriteTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(RewriteTest, ChangesOnlyTheValues) {
  const std::string after = rewriteConfigText(GetParam().before, tuned());
  EXPECT_EQ(after, GetParam().after);
  EXPECT_TRUE(configTextReadsAs(after, tuned()));
  // Saving again changes nothing.
  EXPECT_EQ(rewriteConfigText(after, tuned()), after);
}

// A value word the reader takes only part of ("0.2x" gives 0.2, "7.9" for
// NZ gives 7) is no value to rewrite: cut, it would leave text the studio
// refuses ("KS 0.15x"). The line stays, so the text does not read back.
TEST(Rewrite, LeavesValuesThatAreNotWholeNumbers) {
  for (const char* line : {"KS 0.2x", "NZ 7.9", "NXY 10rings", "KD abc"}) {
    const std::string text = std::string(line) + "\n";
    const std::string after = rewriteConfigText(text, tuned());
    EXPECT_EQ(after.substr(0, text.size()), text) << line;
    EXPECT_FALSE(configTextReadsAs(after, tuned())) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, RewriteTest, ::testing::ValuesIn(kRewrites),
                         [](const ::testing::TestParamInfo<Rewrite>& info) {
                           return info.param.name;
                         });

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The shipped file, saved with other values, stays one that the studio's
// reload takes line by line: only its values changed.
TEST(Rewrite, TheShippedFileStaysOneTheStudioTakes) {
  const std::string shipped = readFile(fs::path(QUIVEL_DATA_DIR) / "quivel.cfg");
  ASSERT_EQ(configTextProblem(shipped), "");
  const std::string saved = rewriteConfigText(shipped, tuned());
  EXPECT_EQ(configTextProblem(saved), "");
  EXPECT_TRUE(configTextReadsAs(saved, tuned()));
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'),
            std::count(shipped.begin(), shipped.end(), '\n'));
}

TEST(ShortestFloatText, ReadsBackAsTheSameFloat) {
  EXPECT_EQ(shortestFloatText(0.15f), "0.15");
  EXPECT_EQ(shortestFloatText(100.0f), "100");
  EXPECT_EQ(shortestFloatText(1e-7f), "1e-07");
  // A float with no short decimal form takes all nine digits it needs.
  const float odd = 0.1f + 1e-8f;
  EXPECT_EQ(std::strtof(shortestFloatText(odd).c_str(), nullptr), odd);
  EXPECT_NE(std::strtof(shortestFloatText(odd).c_str(), nullptr), 0.1f);
}

// A scratch folder holding a CONFIG with comments, an unknown line and the
// shipped values.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(config_, kOld);
    fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
  }

  // Every name in the folder: a save leaves no temporary file behind.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      all.push_back(entry.path().filename().string());
    }
    return all;
  }

  // Save as the studio makes it: CONFIG read first, then saved.
  static Outcome save(const fs::path& path) {
    ConfigBase base = readConfigBase(path.string());
    return saveStudioConfig(path.string(), tuned(), base);
  }

  static constexpr char kOld[] =
      "# tuned by hand\nNZ 10\nNXY 10\n\nFD 100 # forces damped\nKS 0.15\n"
      "KD 0.18\nMLF 4\nSTMM 2\nDRAG 0.95\n";
  quivel_test::ScratchDir dir_{"/tmp/quivel-save-XXXXXX"};
  const fs::path config_ = dir_.path() / "quivel.cfg";
};

TEST_F(SaveTest, RewritesInPlaceKeepingTheRest) {
  const Outcome saved = save(config_);
  ASSERT_TRUE(saved) << saved.reason();
  EXPECT_EQ(readFile(config_),
            "# tuned by hand\nNZ 12\nNXY 9\n\nFD 4 # forces damped\nKS 0.3\n"
            "KD 0.25\nMLF 1.5\nSTMM 1\nDRAG 0.9\n");
  EXPECT_EQ(fs::status(config_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names(), std::vector<std::string>{"quivel.cfg"});
}

TEST_F(SaveTest, ALinkKeepsPointingAtTheSavedFile) {
  const fs::path link = dir_.path() / "link.cfg";
  fs::create_symlink(config_, link);
  const Outcome saved = save(link);
  ASSERT_TRUE(saved) << saved.reason();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(configTextReadsAs(readFile(config_), tuned()));
}

TEST_F(SaveTest, AMissingFileIsCreatedWithTheEightValues) {
  const fs::path fresh = dir_.path() / "new.cfg";
  const Outcome saved = save(fresh);
  ASSERT_TRUE(saved) << saved.reason();
  EXPECT_EQ(readFile(fresh), kAppendedFromNz);
}

// The page downloads what Save would write, and writes nothing itself: the
// text is the saved file's, byte for byte, and CONFIG stays as it was.
TEST_F(SaveTest, SavedTextIsWhatSaveWritesAndTouchesNothing) {
  const Result<std::string> text = savedConfigText(config_.string(), tuned());
  ASSERT_TRUE(text) << text.reason();
  EXPECT_EQ(readFile(config_), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"quivel.cfg"});
  const Outcome saved = save(config_);
  ASSERT_TRUE(saved) << saved.reason();
  EXPECT_EQ(readFile(config_), text.value());
  const std::string hidden = "# " + std::string(126, '-') + "KS 9\n";
  writeFile(config_, std::string(kOld) + hidden);
  const Result<std::string> refused = savedConfigText(config_.string(), tuned());
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.reason().find("127 characters"), std::string::npos) << refused.reason();
}

// A comment past the reader's 127 characters hides a key that the rewrite
// cannot see: the file is no CONFIG the studio takes, so it stays.
TEST_F(SaveTest, TextThatWouldNotReadBackIsLeftAlone) {
  // The reader skips the 127 characters after "#" and reads on at "KS".
  const std::string hidden = "# " + std::string(126, '-') + "KS 9\n";
  writeFile(config_, std::string(kOld) + hidden);
  const Outcome saved = save(config_);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.reason().find("127 characters"), std::string::npos) << saved.reason();
  EXPECT_EQ(readFile(config_), std::string(kOld) + hidden);
}

// What the temporary file held when the rename was tried, and that rename's
// failure.
std::string heldAtRename;
int refuseRename(const char* from, const char*) {
  heldAtRename = readFile(from);
  errno = EIO;
  return -1;
}

TEST_F(SaveTest, AFailingRenameLeavesTheOldFileWhole) {
  const Outcome replaced = replaceFileAtomically(config_.string(), "NZ 12\n", refuseRename);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(heldAtRename, "NZ 12\n");  // written whole before the rename
  EXPECT_NE(replaced.reason().find(std::strerror(EIO)), std::string::npos) << replaced.reason();
  EXPECT_EQ(readFile(config_), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"quivel.cfg"});
}

// A write that stops half way, as on a full disk: the file-size limit cuts
// the temporary file after 16 bytes.
TEST_F(SaveTest, AFailingWriteLeavesTheOldFileWhole) {
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome saved = save(config_);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.reason().find("cannot write"), std::string::npos) << saved.reason();
  EXPECT_EQ(readFile(config_), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"quivel.cfg"});
}

TEST_F(SaveTest, NoFileIsMadeWhereThereIsNoFolder) {
  const Outcome saved = save(dir_.path() / "gone" / "quivel.cfg");
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.reason().find("cannot create"), std::string::npos) << saved.reason();
}

// What becomes of CONFIG between the studio's read of it and Save. Every
// case is refused with its reason and leaves every file as it was, with no
// temporary file beside it.
struct Refusal {
  const char* name;
  std::string read;                    // CONFIG as the studio reads it
  void (*change)(const fs::path& at);  // after the read, before Save; null: none
  const char* reason;
};

void editUnseen(const fs::path& config) {
  writeFile(config, "KS 0.25\n");  // the watch has not brought it in yet
}

void makeReadOnly(const fs::path& config) {
  fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// CONFIG is a link; it is pointed at another file of the very same bytes,
// so that only which file it names tells.
void repointLink(const fs::path& config) {
  const fs::path other = config.parent_path() / "other.cfg";
  fs::copy_file(fs::read_symlink(config), other);
  fs::remove(config);
  fs::create_symlink(other, config);
}

const Refusal kRefusals[] = {
    {"ANotesFile", "My notes\nKS is too soft, try 0.2\n", nullptr, "\"My\" is no key"},
    {"BinaryBytes",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0KS 1\n",
                 13),
     nullptr, "not a text file"},
    {"APartNumber", "KS 0.2x\nNZ 10\n", nullptr, "KS 0.2x: not a number"},
    {"AnEditNotYetRead", "KS 0.15\n", editUnseen, "changed on disk since the studio read it"},
    {"AReadOnlyFile", "KS 0.15\n", makeReadOnly, "is read-only"},
    {"ALinkRepointed", "KS 0.15\n", repointLink, "names another file"},
};

class SaveRefusalTest : public ::testing::TestWithParam<Refusal> {
 protected:
  quivel_test::ScratchDir dir_{"/tmp/quivel-refuse-XXXXXX"};
};

TEST_P(SaveRefusalTest, WritesNothing) {
  const Refusal& r = GetParam();
  const fs::path real = dir_.path() / "real.cfg";
  const fs::path config = dir_.path() / "quivel.cfg";
  writeFile(real, r.read);
  fs::create_symlink(real, config);
  ConfigBase base = readConfigBase(config.string());
  if (r.change != nullptr) {
    r.change(r.change == repointLink ? config : real);
  }
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    before[entry.path().filename().string()] = readFile(entry.path());
  }
  const Outcome saved = saveStudioConfig(config.string(), tuned(), base);
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.reason().find(r.reason), std::string::npos) << saved.reason();
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    after[entry.path().filename().string()] = readFile(entry.path());
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(fs::read_symlink(config).filename(),
            r.change == repointLink ? "other.cfg" : "real.cfg");
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return info.param.name;
                         });

// Once saved, the file is the studio's own reading: a second Save goes
// through, and an edit after it is refused again.
TEST(SaveBase, FollowsTheStudiosOwnSaves) {
  quivel_test::ScratchDir dir{"/tmp/quivel-base-XXXXXX"};
  const fs::path config = dir.path() / "quivel.cfg";
  writeFile(config, "KS 0.15\n");
  ConfigBase base = readConfigBase(config.string());
  const Outcome first = saveStudioConfig(config.string(), tuned(), base);
  ASSERT_TRUE(first) << first.reason();
  SphereConfig again = tuned();
  again.ks = 0.2f;
  const Outcome second = saveStudioConfig(config.string(), again, base);
  ASSERT_TRUE(second) << second.reason();
  EXPECT_TRUE(configTextReadsAs(readFile(config), again));
  writeFile(config, readFile(config) + "# a note\n");
  EXPECT_FALSE(saveStudioConfig(config.string(), tuned(), base));
  EXPECT_TRUE(configTextReadsAs(readFile(config), again));
}

}  // namespace
