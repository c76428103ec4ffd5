// One reading of CONFIG builds one lattice, whatever it is read for: the
// builds are counted where every lattice's mass list is allocated, by this
// program's own nothrow operator new[], so that a second build of the same
// lattice (for the verdict's push, say, and another to hand back) shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "sim/mass.h"
#include "sim/soft_sphere.h"
#include "studio/config_reading.h"
#include "tests/support/scratch_dir.h"

namespace {

std::atomic<std::size_t> watchedBytes{0};
std::atomic<int> watchedLists{0};

}  // namespace

// The lattice allocates its lists without throwing; nothing else in these
// readings asks for that many bytes so.
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  if (bytes != 0 && bytes == watchedBytes.load()) {
    ++watchedLists;
  }
  try {
    return ::operator new[](bytes);
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr int kNz = 6, kNxy = 7;

struct ReadingCase {
  const char* name;
  bool wantBall;
  Judging judging;
  bool fromPanel;  // analyseStudioConfig, as the panel's values are
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name;
}

class OneLatticePerReading : public ::testing::TestWithParam<ReadingCase> {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "quivel.cfg").string();
    std::ofstream(path_) << "NZ " << kNz << "\nNXY " << kNxy << "\nKS 0.2\nKD 0.2\n";
    watchedBytes = std::size_t(2 * kNz * kNxy) * sizeof(Mass);
    watchedLists = 0;
  }
  void TearDown() override { watchedBytes = 0; }

  std::string path_;
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-build-XXXXXX"};
};

TEST_P(OneLatticePerReading, BuildsOne) {
  const ReadingCase& c = GetParam();
  std::unique_ptr<SoftSphere> ball;
  std::unique_ptr<SoftSphere>* wanted = c.wantBall ? &ball : nullptr;
  SphereConfig config;
  config.nz = kNz;
  config.nxy = kNxy;
  const Result<ConfigReading> reading =
      c.fromPanel ? analyseStudioConfig(config, "the panel's values", wanted)
                  : readStudioConfig(path_, wanted, c.judging);
  ASSERT_TRUE(reading) << reading.reason();
  EXPECT_EQ(reading->verdict.empty(), c.judging == Judging::Later) << reading->verdict;
  EXPECT_EQ(ball != nullptr, c.wantBall);
  EXPECT_EQ(watchedLists.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, OneLatticePerReading,
    ::testing::Values(ReadingCase{"ReloadWithItsBall", true, Judging::Now, false},
                      ReadingCase{"VerdictOnly", false, Judging::Now, false},
                      ReadingCase{"StartUpJudgedLater", true, Judging::Later, false},
                      ReadingCase{"PanelValuesWithTheirBall", true, Judging::Now, true}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

}  // namespace
