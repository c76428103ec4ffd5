// A recording on a disk that fills up: a private 64 KiB tmpfs (root only;
// skipped where a mount cannot be made). The first failed write stops the
// recording at once with one line giving the system's reason, and what the
// file holds is a valid recording of all but at most the last 100 ticks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/scene_state.h"
#include "recording/recording.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/replay.h"
#include "studio/studio_session.h"
#include "tests/support/memory_log.h"

namespace fs = std::filesystem;

namespace {

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mount namespace of this process's own, so that the mount goes away
    // with it whatever happens.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    }
    char name[] = "/tmp/quivel-full-disk-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    if (::mount("tmpfs", name, "tmpfs", 0, "size=64k") != 0) {
      const int reason = errno;
      fs::remove(dir_);
      GTEST_SKIP() << "no tmpfs can be mounted: " << std::strerror(reason);
    }
    mounted_ = true;
    previous_ = fs::current_path();
    fs::current_path(dir_);
    SphereConfig c;
    c.nz = 4;
    c.nxy = 5;
    scene.createCamera();
    scene.replaceSphere(makeSphere(c).ball);
    ConfigReading reading;
    reading.config = c;
    session = std::make_unique<StudioSession>(context_, reading);
  }
  void TearDown() override {
    session.reset();
    if (mounted_) {
      fs::current_path(previous_);
      ::umount(dir_.c_str());
      fs::remove(dir_);
    }
  }
  std::string log() { return log_.text(); }
  // A recording the disk cannot hold is refused whole: one line, no file.
  void expectRefusedForSpace() {
    const std::string text = log();
    EXPECT_NE(text.find("recording refused: cannot write quivel-studio-0000.rec: No space left on "
                        "device\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists("quivel-studio-0000.rec"));
  }
  // Keypad 8 held now and then, so that the ball moves and its hashes vary.
  void tick(int t) {
    if (t % 40 == 1 || t % 40 == 11) {
      session->handleEvent(keyEvent(Key::Keypad8, t % 40 == 1));
    }
    session->tick(t % 3, -(t % 2));
  }

  SceneState scene;
  std::unique_ptr<StudioSession> session;

 private:
  fs::path dir_;
  fs::path previous_;
  bool mounted_ = false;
  quivel_test::MemoryLog log_;
  const StudioContext context_{scene, log_.file()};
};

TEST_F(FullDiskTest, TheFirstFailedWriteStopsTheRecordingAndKeepsAValidFile) {
  session->toggleRecording(3u, false);  // Shift+F9: the start is a few lines
  ASSERT_TRUE(session->recorder().recording()) << log();
  const std::string name = session->recorder().name();
  long ran = 0;
  for (long t = 1; t <= 20000 && session->recorder().recording(); ++t) {
    tick(int(t));
    ran = t;
  }
  const std::string text = log();
  ASSERT_FALSE(session->recorder().recording()) << "64 KiB held 20000 ticks";
  EXPECT_EQ(countOf(text, "recording failed: "), 1) << text;
  EXPECT_NE(text.find(name + ": No space left on device; it keeps ticks 1 to "), std::string::npos)
      << text;
  // The ticks after the failure run on; the recording stays stopped.
  for (int t = 1; t <= 300; ++t) {
    tick(t);
  }
  EXPECT_EQ(countOf(log(), "recording failed: "), 1);

  std::FILE* in = std::fopen(name.c_str(), "r");
  ASSERT_NE(in, nullptr);
  const Result<ReplayRun> replay = replayRecording(in, std::fopen("/dev/null", "w"));
  std::fclose(in);
  ASSERT_TRUE(replay) << replay.reason();
  EXPECT_TRUE(replay->matched());
  EXPECT_TRUE(replay->cutShort);
  EXPECT_GE(replay->ticks, ran - 100);
  EXPECT_LT(replay->ticks, ran);
}

TEST_F(FullDiskTest, ADiskWithNoRoomRefusesTheRecordingAndKeepsTheBall) {
  // Fill every byte.
  const int filler = ::open("filler", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  const std::string block(1024, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  while (::write(filler, block.data(), 1) > 0) {
  }
  ::close(filler);
  for (int t = 1; t <= 10; ++t) {
    tick(t);
  }
  session->toggleRecording(3u, false);  // Shift+F9, which would reset the ball
  EXPECT_FALSE(session->recorder().recording());
  expectRefusedForSpace();
  EXPECT_EQ(session->time().tick(), 10);  // not reset for a recording that never began
}

// F9 on a disk that holds the start's reserve but not the ball's state
// block (40 masses, some 8 KiB): the recording is refused whole, no part of
// a file is left, and the ball runs on as it stood.
TEST_F(FullDiskTest, AStateBlockTheDiskCannotHoldRefusesTheRecording) {
  struct statvfs disk;
  ASSERT_EQ(::statvfs(".", &disk), 0);
  const long long keep = 4096;  // one page: the start's reserve, no more
  const long long fill = (long long)disk.f_bavail * (long long)disk.f_frsize - keep;
  const int filler = ::open("filler", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  ASSERT_EQ(::ftruncate(filler, 0), 0);
  const std::string block(std::size_t(fill), 'x');
  ASSERT_EQ(::write(filler, block.data(), block.size()), ssize_t(block.size()));
  ::close(filler);
  for (int t = 1; t <= 10; ++t) {
    tick(t);
  }
  const std::uint64_t before = hashSphereState(*scene.sphere());
  session->toggleRecording(3u);
  EXPECT_FALSE(session->recorder().recording());
  expectRefusedForSpace();
  EXPECT_EQ(hashSphereState(*scene.sphere()), before);
  tick(11);
  EXPECT_EQ(session->time().tick(), 11);
}

}  // namespace
