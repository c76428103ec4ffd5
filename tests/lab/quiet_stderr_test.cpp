// QuietStderr from several threads at once (a map building its balls in the
// background while the studio reloads): each silences descriptor 2 while it
// lives, and when all are gone descriptor 2 is the original again.
#include "lab/quiet_stderr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct stat descriptorTwo() {
  struct stat s = {};
  fstat(2, &s);
  return s;
}

TEST(QuietStderr, ThreadsAtOnceNeverLeaveStderrSilenced) {
  const struct stat before = descriptorTwo();
  struct stat null = {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  std::atomic<int> silencedWhileHeld{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        const QuietStderr quiet;
        const struct stat now = descriptorTwo();
        silencedWhileHeld += now.st_rdev == null.st_rdev && now.st_ino == null.st_ino;
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(silencedWhileHeld.load(), 4 * 500);
  const struct stat after = descriptorTwo();
  EXPECT_EQ(after.st_dev, before.st_dev);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
