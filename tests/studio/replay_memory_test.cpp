// quivel-studio --replay reads a recording as a stream: its memory does not
// grow with the recording's length. Two recordings of one session, 1000 and
// 400 000 ticks long (14 MB; held item by item, as the reader once did, the
// long one took some 90 MB), replay within a few MB of each other.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/scene_state.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/studio_session.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A session of `ticks` ticks on a small ball, pushed now and then, recorded
// to quivel-studio-NNNN.rec in the working directory; its name.
std::string record(long ticks) {
  SphereConfig c;
  c.nz = 2;
  c.nxy = 3;
  SceneState scene;
  scene.createCamera();
  scene.replaceSphere(makeSphere(c).ball);
  ConfigReading reading;
  reading.config = c;
  std::FILE* log = std::fopen("/dev/null", "w");
  std::string name;
  {
    const StudioContext context{scene, log};
    StudioSession session(context, reading);
    session.toggleRecording(9u);
    name = session.recorder().name();
    for (long t = 1; t <= ticks; ++t) {
      if (t % 500 == 1 || t % 500 == 21) {
        session.handleEvent(keyEvent(Key::Keypad6, t % 500 == 1));
      }
      session.tick(int(t % 3) - 1, 0);
    }
    session.toggleRecording(0u);
  }
  std::fclose(log);
  return name;
}

struct Replayed {
  int status = -1;
  long maxRssKb = 0;
};

Replayed replay(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(QUIVEL_STUDIO_BINARY, QUIVEL_STUDIO_BINARY, "--replay", path.c_str(), nullptr);
    _exit(127);
  }
  Replayed run;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

TEST(ReplayMemory, DoesNotGrowWithTheRecording) {
#ifdef QUIVEL_STUDIO_SANITIZED
  GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
#endif
  const quivel_test::ScratchDir dir("/tmp/quivel-replay-memory-XXXXXX");
  const std::string shortOne = record(1000);
  const std::string longOne = record(400000);
  const Replayed a = replay(shortOne);
  const Replayed b = replay(longOne);
  const auto bytes = fs::file_size(longOne);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_GT(bytes, 10u << 20);
  EXPECT_LT(b.maxRssKb - a.maxRssKb, 4096) << a.maxRssKb << " KB against " << b.maxRssKb << " KB";
}

}  // namespace
