// quivel-lab's outputs on a disk that is full: a private 64 KiB tmpfs,
// filled before the run (root only; skipped where a mount cannot be made),
// and /dev/full. Every output that cannot be written ends the run with
// status 1 and one line with the system's reason, the file that was there
// stays as it was, and nothing claims a picture was drawn.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lab_binary.h"

namespace {

using lab_test::kShippedConfig;
using lab_test::Outcome;
using lab_test::readFile;

class LabFullDiskTest : public lab_test::LabBinaryTest {
 protected:
  void SetUp() override {
    // A mount namespace of this process's own (the lab runs inherit it), so
    // that the mount goes away with the test whatever happens.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    }
    full = path("full");
    ASSERT_EQ(::mkdir(full.c_str(), 0755), 0);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted: " << std::strerror(errno);
    }
    mounted_ = true;
    // The outputs as an earlier run left them, then the disk filled up.
    for (const char* name : {"p.png", "s.csv", "m.csv", "m.png"}) {
      std::ofstream(full + "/" + name) << "earlier " << name << "\n";
    }
  }
  // Takes whatever room is left, a byte at a time at the end.
  void fillUp() const {
    std::ofstream fill(full + "/fill", std::ios::binary | std::ios::app);
    for (int size : {1024, 1}) {
      while (fill << std::string(std::size_t(size), 'x') << std::flush) {
      }
      fill.clear();
    }
  }
  void TearDown() override {
    if (mounted_) {
      ::umount(full.c_str());
    }
  }
  std::string full;

  // The lab with its standard output into `out` (the shell empties it
  // first) and its standard error kept.
  Outcome runInto(const std::string& args, const std::string& out) const {
    const std::string cmd =
        "'" + lab_test::kLab + "' " + args + " >'" + out + "' 2>'" + path("err") + "'";
    const int raw = std::system(cmd.c_str());
    Outcome o;
    o.exited = WIFEXITED(raw);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = readFile(path("err"));
    return o;
  }

 private:
  bool mounted_ = false;
};

TEST_F(LabFullDiskTest, EveryOutputFailsWithTheReasonAndLeavesTheEarlierFile) {
  const std::string cfg = " '" + kShippedConfig + "'";
  ASSERT_EQ(
      run("--map KS=0.1:0.2:30 --ticks 50" + cfg + " --csv '" + path("shard.csv") + "'").status, 0);
  // Thirty cells: a JSON larger than the page that emptying o.json frees.
  const std::string map = "--map KS=0.1:0.2:30 --ticks 50" + cfg;
  const struct {
    const char* name;
    std::string args;
    const char* file;  // the output that could not be written
  } cases[] = {
      {"RunPlot", cfg + " --plot '" + full + "/p.png'", "p.png"},
      {"RunCsv", cfg + " --csv '" + full + "/s.csv'", "s.csv"},
      {"RunJson", cfg + " --json", "o.json"},
      {"MapCsv", map + " --csv '" + full + "/m.csv'", "m.csv"},
      {"MapPlot", map + " --plot '" + full + "/m.png'", "m.png"},
      {"MapJson", map + " --json", "o.json"},
      {"MergePlot", "--merge '" + path("shard.csv") + "' --plot '" + full + "/m.png'", "m.png"},
      {"MergeJson", "--merge '" + path("shard.csv") + "' --json", "o.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = readFile(full + "/" + c.file);
    fillUp();
    const bool json = std::string(c.file) == "o.json";
    const Outcome o = runInto(c.args, json ? full + "/o.json" : "/dev/null");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("drawn into"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("quivel-lab: "), o.err.rfind("quivel-lab: ")) << o.err;
    if (!json) {
      EXPECT_EQ(readFile(full + "/" + c.file), before);
    }
  }
  // No half-made file is left beside the outputs, nor a lock.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(full)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"fill", "m.csv", "m.png", "o.json", "p.png", "s.csv"}));
}

// /dev/full needs no mount: JSON and the plain report alike.
TEST(LabDevFullTest, StandardOutputThatCannotBeWrittenIsStatusOne) {
  const std::string lab = "'" + lab_test::kLab + "' '" + kShippedConfig + "'";
  for (const char* args : {" --json", "", " --map KS=0.1:0.2:3 --ticks 100 --json"}) {
    SCOPED_TRACE(args);
    const std::string cmd = lab + args + " >/dev/full 2>/dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
  }
}

}  // namespace
