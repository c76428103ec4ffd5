// quivel-lab when the machine runs short: no thread to be had, or an
// address space too small for the lattice. Either way the answer is the
// verdict (status 0) or one line and status 1, never an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kLab = QUIVEL_LAB_BINARY;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
  std::string out, err;
};

// A lattice whose analysis takes a second thread and some 200 MB: the
// cases the limits below were seen to abort.
class LabExhaustionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quivel-lab-exhaustion-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);  // readable by the unprivileged user below
    std::ofstream(dir_ + "/big.cfg") << "NZ 400\nNXY 400\n";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  Outcome run(const std::string& prefix) {
    const std::string cmd = prefix + " '" + kLab + "' --push-ticks 0 --ticks 0 '" + dir_ +
                            "/big.cfg' >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    const int raw = std::system(cmd.c_str());
    Outcome o;
    o.exited = WIFEXITED(raw) && WEXITSTATUS(raw) < 128;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WTERMSIG(raw);
    o.out = readFile(dir_ + "/out");
    o.err = readFile(dir_ + "/err");
    return o;
  }

  std::string dir_;
};

// RLIMIT_NPROC binds only a user without the privilege to pass it, so the
// lab runs as nobody, allowed no process or thread beyond its own.
TEST_F(LabExhaustionTest, NoSecondThreadGivesTheSameVerdict) {
  if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no unprivileged user can be taken on here (needs root and setpriv)";
  }
  const Outcome plain = run("");
  ASSERT_TRUE(plain.exited && plain.status == 0) << plain.err;
#ifdef QUIVEL_LAB_SANITIZED
  // The leak checker needs a thread of its own at exit, which the limit denies.
  const std::string sanitizer = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#else
  const std::string sanitizer;
#endif
  const Outcome limited = run(sanitizer +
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
    const Outcome o = run("prlimit --as=" + std::to_string(megabytes << 20) + " --");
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
