// quivel-lab --input: a push recorded through the studio's own session is
// run again by the lab, tick for tick the ball the studio had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pick_ray.h"
#include "core/scene_state.h"
#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/studio_session.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kLab = QUIVEL_LAB_BINARY;

SphereConfig pushedConfig() {
  SphereConfig c;
  c.nz = 7;
  c.nxy = 9;
  c.forceDamp = 4.0f;
  return c;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LabInputTest : public ::testing::Test {
 protected:
  void SetUp() override { log_ = std::fopen("/dev/null", "w"); }
  void TearDown() override { std::fclose(log_); }

  // Records a hand push (up, then right and down while the camera turns
  // away and back), keeping the kinetic energy the studio's ball had after
  // each recorded tick. `extra` goes in at tick 30 (a studio key, say).
  // With `warmup` ticks the recording starts (F9) from the ball they leave,
  // pushed left and retuned to stiffer springs; without, from a fresh ball
  // (Shift+F9).
  void record(Key extra = Key::Other, int warmup = 0) {
    SceneState scene;
    scene.createCamera();
    scene.replaceSphere(makeSphere(pushedConfig()).ball);
    ConfigReading reading;
    reading.config = pushedConfig();
    {
      const StudioContext context{scene, log_};
      StudioSession session(context, reading);
      auto tap = [&](Key k, bool down) { session.handleEvent(keyEvent(k, down)); };
      for (int t = 1; t <= warmup; ++t) {
        if (t == 2 || t == 12) {
          tap(Key::Keypad4, t == 2);
        } else if (t == 20) {
          ConfigReading stiffer = reading;
          stiffer.config.ks = 0.25f;
          session.offer(stiffer);
        }
        session.tick(0, 0);
      }
      session.toggleRecording(77u, warmup > 0);
      for (int t = 1; t <= 260; ++t) {
        if (t == 3)
          tap(Key::Keypad8, true);
        if (t == 15)
          tap(Key::Keypad8, false);
        if (t == 30 && extra != Key::Other)
          tap(extra, true), tap(extra, false);
        if (t == 40)
          tap(Key::Tab, false);
        if (t == 60)
          tap(Key::Tab, false);
        if (t == 61)
          tap(Key::Keypad6, true), tap(Key::Keypad2, true);
        if (t == 70)
          tap(Key::Keypad6, false), tap(Key::Keypad2, false);
        session.tick(t >= 40 && t < 60 ? 30 : 0, 0);
        kinetic.push_back(measureFigures(*scene.sphere()).kinetic);
      }
      session.toggleRecording(0u);
    }
  }

  // quivel-lab's status, with its standard output and error in files.
  int lab(const std::string& args) {
    const int raw = std::system((kLab + " " + args + " >out.txt 2>err.txt").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::vector<double> kinetic;
  quivel_test::ScratchDir dir_{"/tmp/quivel-lab-input-XXXXXX"};

 private:
  std::FILE* log_ = nullptr;
};

// From a fresh ball (0) and from one already wobbling on retuned springs.
class LabInputStartTest : public LabInputTest, public ::testing::WithParamInterface<int> {};

TEST_P(LabInputStartTest, RunsTheRecordedPushTickForTick) {
  record(Key::Other, GetParam());
  const bool fromState =
      readFile("quivel-studio-0000.rec").find("\nball state ") != std::string::npos;
  EXPECT_EQ(fromState, GetParam() > 0);
  ASSERT_EQ(lab("--input quivel-studio-0000.rec --csv series.csv"), 0) << readFile("err.txt");
  EXPECT_NE(readFile("out.txt").find("push: as recorded in quivel-studio-0000.rec\n"),
            std::string::npos)
      << readFile("out.txt");
  std::istringstream csv(readFile("series.csv"));
  std::string line;
  std::getline(csv, line);  // the header
  std::size_t rows = 0;
  while (std::getline(csv, line)) {
    std::istringstream row(line);
    std::string tick, pushed, value;
    std::getline(row, tick, ',');
    std::getline(row, pushed, ',');
    std::getline(row, value, ',');
    ASSERT_LT(rows, kinetic.size());
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.9g", kinetic[rows]);
    ASSERT_EQ(value, expected) << "tick " << tick;
    ++rows;
  }
  EXPECT_EQ(rows, kinetic.size());
  EXPECT_GT(kinetic[20], 1e-3);  // the push reached the ball
  if (GetParam() > 0) {
    EXPECT_GT(kinetic[0], 1e-4);  // the warm-up's wobble was under way
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, LabInputStartTest, ::testing::Values(0, 40),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param > 0 ? "FromTheRunningBall"
                                                             : "FromAFreshBall");
                         });

// A state block the lab cannot stand its ball on is refused with its line.
TEST_F(LabInputTest, RefusesAMalformedStateBlockByItsLine) {
  record(Key::Other, 40);
  std::string text = readFile("quivel-studio-0000.rec");
  const std::size_t at = text.find("\nmass 5 ") + 1;
  text.erase(at, text.find('\n', at) + 1 - at);
  std::ofstream("short.rec") << text;
  EXPECT_EQ(lab("--input short.rec"), 1);
  const std::string err = readFile("err.txt");
  EXPECT_NE(err.find("short.rec is no recording the lab can use: line 17: a malformed or "
                     "misplaced mass line (expected mass 5"),
            std::string::npos)
      << err;
}

TEST_F(LabInputTest, JsonNamesTheRecording) {
  record();
  ASSERT_EQ(lab("--json --input=quivel-studio-0000.rec"), 0) << readFile("err.txt");
  EXPECT_NE(readFile("out.txt").find("\"recording\": \"quivel-studio-0000.rec\""),
            std::string::npos)
      << readFile("out.txt");
}

// The studio's keys of time have no place in a push the lab measures.
TEST_F(LabInputTest, RefusesARecordingThatControlsTime) {
  record(Key::P);
  EXPECT_EQ(lab("--input quivel-studio-0000.rec"), 1);
  const std::string err = readFile("err.txt");
  EXPECT_NE(err.find("pauses, steps or resets at tick 30"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LabInputTest, RefusesABallThatPartsFromTheRecording) {
  record();
  std::string text = readFile("quivel-studio-0000.rec");
  // The last digit of the hash after tick 200.
  const std::size_t at = text.find('\n', text.find("\ntick 200 ") + 1) - 1;
  text[at] = text[at] == 'f' ? 'e' : 'f';
  std::ofstream("changed.rec") << text;
  EXPECT_EQ(lab("--input changed.rec"), 1);
  EXPECT_NE(readFile("err.txt").find("parts from the recording's at tick 200"), std::string::npos)
      << readFile("err.txt");
}

TEST_F(LabInputTest, BadCommandLinesAndFiles) {
  std::ofstream("quivel.cfg") << "NZ 5\n";
  EXPECT_EQ(lab("--input a.rec quivel.cfg"), 2);  // the recording brings its configuration
  EXPECT_EQ(lab("--input"), 2);
  EXPECT_EQ(lab("--input missing.rec"), 1);
  std::ofstream("not.rec") << "NZ 5\n";
  EXPECT_EQ(lab("--input not.rec"), 1);
  EXPECT_NE(readFile("err.txt").find("not.rec is no recording the lab can use: line 1"),
            std::string::npos)
      << readFile("err.txt");
  // 3 GB of zeros, sparse: refused at the first byte.
  std::FILE* zeros = std::fopen("zeros.rec", "w");
  ASSERT_EQ(ftruncate(fileno(zeros), 3LL << 30), 0);
  std::fclose(zeros);
  EXPECT_EQ(lab("--input zeros.rec"), 1);
  EXPECT_NE(
      readFile("err.txt").find("zeros.rec is no recording the lab can use: line 1: a NUL byte"),
      std::string::npos)
      << readFile("err.txt");
}

}  // namespace

namespace {

// A grab made by hand, recorded through the studio's session, is run again
// by the lab tick for tick: the ticks it pulls in are pushed, and the feel
// starts at the tick after it lets go.
TEST(LabInputGrabTest, RunsARecordedGrabAndMeasuresFromItsRelease) {
  quivel_test::ScratchDir dir{"/tmp/quivel-lab-grab-XXXXXX"};
  std::FILE* log = std::fopen("/dev/null", "w");
  std::vector<double> kinetic;
  {
    SceneState scene;
    scene.createCamera();
    scene.replaceSphere(makeSphere(SphereConfig()).ball);
    ConfigReading reading;
    const StudioContext context{scene, log};
    StudioSession session(context, reading);
    session.toggleRecording(5u, false);
    const PictureShape shape;
    for (int t = 1; t <= 200; ++t) {
      if (t == 5) {
        ASSERT_TRUE(
            session.grab(0, *scene.camera, rayThroughPicture(*scene.camera, shape, 400, 330)));
      } else if (t > 5 && t < 40) {
        session.drag(0, rayThroughPicture(*scene.camera, shape, 400 + 3 * (t - 5), 330));
      } else if (t == 40) {
        ASSERT_TRUE(session.letGo(0));
      }
      session.tick(0, 0);
      kinetic.push_back(measureFigures(*scene.sphere()).kinetic);
    }
    session.toggleRecording(0u);
  }
  std::fclose(log);
  const int raw = std::system(
      (kLab + " --input quivel-studio-0000.rec --csv series.csv >out.txt 2>err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile("err.txt");
  std::istringstream csv(readFile("series.csv"));
  std::string line;
  std::getline(csv, line);
  int rows = 0, lastPushed = 0;
  while (std::getline(csv, line)) {
    std::istringstream row(line);
    std::string tick, pushed, value;
    std::getline(row, tick, ',');
    std::getline(row, pushed, ',');
    std::getline(row, value, ',');
    ASSERT_LT(rows, int(kinetic.size()));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.9g", kinetic[std::size_t(rows)]);
    ASSERT_EQ(value, expected) << "tick " << tick;
    EXPECT_EQ(pushed == "1", std::stoi(tick) >= 5 && std::stoi(tick) < 40) << "tick " << tick;
    lastPushed = pushed == "1" ? std::stoi(tick) : lastPushed;
    ++rows;
  }
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(lastPushed, 39) << "the last tick the grab pulled in";
  EXPECT_GT(kinetic[30], 1e-3) << "the grab moved the ball";
}

}  // namespace
