// quivel-lab when the machine runs short: no thread to be had, or an
// address space too small for the lattice. Either way the answer is the
// verdict (status 0) or one line and status 1, never an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "lab_binary.h"

namespace {

// A lattice whose analysis takes a second thread and some 200 MB: the
// cases the limits below were seen to abort.
class LabExhaustionTest : public lab_test::LabBinaryTest {
 protected:
  void SetUp() override {
    LabBinaryTest::SetUp();
    ::chmod(dir.c_str(), 0755);  // readable by the unprivileged user below
    writeConfig("big.cfg", "NZ 400\nNXY 400\n");
  }

  lab_test::Outcome run(const std::string& prefix) const {
    return LabBinaryTest::run("--push-ticks 0 --ticks 0 '" + path("big.cfg") + "'", prefix + " ");
  }
};

// RLIMIT_NPROC binds only a user without the privilege to pass it, so the
// lab runs as nobody, allowed no process or thread beyond its own.
TEST_F(LabExhaustionTest, NoSecondThreadGivesTheSameVerdict) {
  if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no unprivileged user can be taken on here (needs root and setpriv)";
  }
  const lab_test::Outcome plain = run("");
  ASSERT_TRUE(plain.exited && plain.status == 0) << plain.err;
#ifdef QUIVEL_LAB_SANITIZED
  // The leak checker needs a thread of its own at exit, which the limit denies.
  const std::string sanitizer = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#else
  const std::string sanitizer;
#endif
  const lab_test::Outcome limited =
      run(sanitizer +
          "setpriv --reuid=65534 --regid=65534 --clear-groups prlimit "
          "--nproc=1 --");
  EXPECT_TRUE(limited.exited) << "ended by signal " << limited.status;
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(limited.err, "");
  EXPECT_EQ(limited.out, plain.out);
}

TEST_F(LabExhaustionTest, TooLittleMemoryIsOneLineAndStatusOneAtEveryLimit) {
#ifdef QUIVEL_LAB_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limits";
#endif
  for (int megabytes : {40, 100, 130, 160, 190, 220, 260}) {
    const lab_test::Outcome o = run("prlimit --as=" + std::to_string(megabytes << 20) + " --");
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    ASSERT_TRUE(o.exited) << "ended by signal " << o.status << ": " << o.err;
    if (o.status == 0) {
      EXPECT_NE(o.out.find("verdict: "), std::string::npos) << o.out;
      continue;
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_NE(o.err.find("memory"), std::string::npos) << o.err;
  }
}

}  // namespace
