// Balls built quietly on several threads at once (a map building its balls
// in the background while the studio reloads): none writes a line, and
// descriptor 2 is never touched, so a line another thread writes meanwhile
// reaches the real stream.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

struct stat descriptorTwo() {
  struct stat s = {};
  fstat(2, &s);
  return s;
}

TEST(QuietBuild, ThreadsAtOnceWriteNothingAndLeaveStderrAlone) {
  SphereConfig config;
  config.nz = 4;
  config.nxy = 5;
  const struct stat before = descriptorTwo();
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  std::vector<int> built(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        built[t] += makeSphere(config).built();
      }
    });
  }
  std::fputs("a line written meanwhile\n", stderr);
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a line written meanwhile\n");
  EXPECT_EQ(built, std::vector<int>(4, 100));
  const struct stat after = descriptorTwo();
  EXPECT_EQ(after.st_dev, before.st_dev);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
