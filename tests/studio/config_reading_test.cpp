// Reading CONFIG for a reload: what can be used, with the lab's verdict,
// and the one-line reason for what cannot, without ever waiting on a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lab/lattice_modes.h"
#include "lab/stability_verdict.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "studio/config_reading.h"

namespace fs = std::filesystem;

namespace {

class ConfigReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quivel-studio-cfg-XXXXXX";
    dir_ = mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& text) {
    const std::string path = (dir_ / "quivel.cfg").string();
    std::ofstream(path) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(ConfigReadingTest, AGoodFileComesWithItsVerdict) {
  const ConfigReading r = readStudioConfig(write("NZ 8\nNXY 9\nKS 0.1\nKD 0.12\nDRAG 0.9\n"));
  ASSERT_TRUE(r.usable) << r.problem;
  EXPECT_EQ(r.config.nz, 8);
  EXPECT_EQ(r.config.nxy, 9);
  EXPECT_EQ(r.config.ks, 0.1f);
  EXPECT_EQ(r.verdict.rfind("stable (stiffness ratio ", 0), 0u) << r.verdict;
  EXPECT_NE(r.verdict.find("damping ratio "), std::string::npos) << r.verdict;
}

// One reading builds one lattice: the ball handed back is the one the
// verdict was formed on, a fresh ball of the configuration read, bit for
// bit the ball a build of its own would give.
TEST_F(ConfigReadingTest, HandsBackTheBallItsVerdictWasFormedOn) {
  std::unique_ptr<SoftSphere> ball;
  const ConfigReading r = readStudioConfig(write("NZ 6\nNXY 7\nKS 0.2\nKD 0.2\n"), &ball);
  ASSERT_TRUE(r.usable) << r.problem;
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->nz, 6);
  EXPECT_EQ(ball->nxy, 7);
  const std::unique_ptr<SoftSphere> own = makeSphere(r.config);
  EXPECT_EQ(hashSphereState(*ball), hashSphereState(*own));
  EXPECT_EQ(std::memcmp(&ball->springs[0].ks, &own->springs[0].ks, sizeof(float)), 0);
  const LatticeModes modes(*own);
  EXPECT_EQ(r.verdict, verdictLine(analyseLattice(r.config, *own, modes)));

  std::unique_ptr<SoftSphere> none;
  EXPECT_FALSE(readStudioConfig(write("NZ 0\n"), &none).usable);
  EXPECT_EQ(none, nullptr);  // nothing to take from a refused reading
}

// A setting that breaks the ball is still a setting to watch break.
TEST_F(ConfigReadingTest, AnUnstableFileIsUsable) {
  const ConfigReading r = readStudioConfig(write("KS 5\nKD 0.01\n"));
  ASSERT_TRUE(r.usable) << r.problem;
  EXPECT_EQ(r.verdict.rfind("unstable: ", 0), 0u) << r.verdict;
}

struct Refused {
  const char* name;
  const char* text;      // null: no file is written
  bool fifo;             // a FIFO in the file's place
  const char* mentions;  // a piece of the reason
};

class RefusedReadingTest : public ConfigReadingTest,
                           public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedReadingTest, GivesItsReason) {
  const Refused& c = GetParam();
  std::string path = (dir_ / "quivel.cfg").string();
  if (c.text != nullptr) {
    path = write(c.text);
  } else if (c.fifo) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  const ConfigReading r = readStudioConfig(path);  // a FIFO must not hang here
  EXPECT_FALSE(r.usable);
  EXPECT_NE(r.problem.find(c.mentions), std::string::npos) << r.problem;
  EXPECT_EQ(r.problem.find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedReadingTest,
    ::testing::Values(Refused{"Missing", nullptr, false, "No such file"},
                      Refused{"Fifo", nullptr, true, "FIFO"},
                      Refused{"NoRings", "NZ 0\n", false, "NZ is 0"},
                      Refused{"PastIntRange", "NXY 4294967306\n", false, "4294967306"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace
