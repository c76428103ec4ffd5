// The live alarm against quivel-lab's own push run of the same ball: the
// studio, driven as its loop drives it, raises the alarm at the tick the
// lab first sees the ball break, names it in the lab's words, pauses there
// with one line, and clears it on a reset or a reload; a recording made
// across it replays bit for bit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/replay.h"
#include "studio/studio.h"
#include "tests/support/memory_log.h"
#include "tests/support/scratch_dir.h"

namespace {

// The first tick at which quivel-lab's push (keypad 8 held for 20 ticks)
// sees positions turn non-finite or springs pass MLF; 0 if it never does.
long labsFirstBadTick(const SphereConfig& config, int ticks) {
  SceneState scene;
  scene.replaceSphere(makeSphere(config).ball);
  const LatticeModes modes(*scene.sphere());
  const FeelMetrics feel =
      measureFeel(runPush(scene, modes, PushScript{20, ticks - 20}), 1, 1, 1, 1);
  const long a = feel.firstNonFiniteTick, b = feel.firstOverStretchTick;
  return a == 0 ? b : (b == 0 ? a : std::min(a, b));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class AlarmTest : public ::testing::Test {
 protected:
  // The studio's threads stop before the scratch directory goes.
  void TearDown() override { studio.reset(); }

  void start(const std::string& config, const StudioFace& face = StudioFace()) {
    std::ofstream("quivel.cfg") << config;
    std::unique_ptr<SoftSphere> ball;
    const Result<ConfigReading> read = readStudioConfig("quivel.cfg", &ball);
    ASSERT_TRUE(read) << read.reason();
    reading = read.value();
    scene.createCamera();
    scene.replaceSphere(std::move(ball));
    studio = std::make_unique<Studio>(scene, "quivel.cfg", reading, nullptr, log_.file(), face);
  }
  PanelState tickAndDraw() {
    now_ += 51;
    studio->tick(now_, 0, 0);
    const PanelState state = studio->panel(now_);
    studio->frameDone();
    return state;
  }
  void key(Key k, bool down) { studio->handleEvent(keyEvent(k, down), now_); }
  void tap(Key k) {
    key(k, true);
    key(k, false);
  }
  // Keypad 8 held as the lab's push holds it: pressed before the first
  // tick, let go after the 20th, the loop run `loops` times.
  PanelState push(int loops) {
    key(Key::Keypad8, true);
    bool held = true;
    PanelState state;
    for (int i = 0; i < loops; ++i) {
      state = tickAndDraw();
      if (held && studio->time().tick() >= 20) {
        key(Key::Keypad8, false);
        held = false;
      }
    }
    if (held) {
      key(Key::Keypad8, false);
    }
    return state;
  }
  std::string logged() { return log_.text(); }

  SceneState scene;
  ConfigReading reading;
  std::unique_ptr<Studio> studio;
  unsigned now_ = 100000;

 private:
  quivel_test::ScratchDir dir_{"/tmp/quivel-studio-alarm-XXXXXX"};
  quivel_test::MemoryLog log_;
};

struct AlarmCase {
  const char* name;
  const char* config;
  bool threads;  // false: the page's face, which measures on the frame's thread
  const char* reason;
};

class AlarmAtTheLabsTick : public AlarmTest, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(AlarmAtTheLabsTick, PausesThereWithOneLine) {
  const AlarmCase& c = GetParam();
  StudioFace face;
  face.threads = c.threads;
  start(c.config, face);
  const long lab = labsFirstBadTick(reading.config, 400);
  ASSERT_GT(lab, 0) << "the lab's push must break this ball";
  const PanelState state = push(int(lab) + 10);  // ten loop ticks past it
  EXPECT_EQ(state.alarmTick, lab);
  EXPECT_EQ(state.alarmReason, c.reason);
  const std::string verdict =
      "unstable: seen at tick " + std::to_string(lab) + " (" + c.reason + ")";
  EXPECT_EQ(state.verdict, verdict);
  EXPECT_EQ(verdictTone(state.verdict), PanelTone::Bad);
  EXPECT_TRUE(state.paused);
  EXPECT_EQ(studio->time().tick(), lab) << "the ball stands at the tick that broke it";
  const ChartHistory& chart = studio->chart();
  EXPECT_EQ(chart.indexOfTick(lab), chart.size() - 1) << "the chart ends at the alarm's tick";
  const std::string line = "alarm: " + std::string(c.reason) + " at tick " + std::to_string(lab) +
                           ", paused there (P resumes)\n";
  EXPECT_EQ(count(logged(), "alarm:"), 1u) << logged();
  EXPECT_NE(logged().find(line), std::string::npos) << logged();
}

// FD 1, FD 0.01 and MLF 1.01 from the verdict's cases; FD 0 turns every position NaN
// at the first tick.
INSTANTIATE_TEST_SUITE_P(
    Settings, AlarmAtTheLabsTick,
    ::testing::Values(AlarmCase{"MLF101", "MLF 1.01\n", true, "springs past MLF 1.01"},
                      AlarmCase{"FD1OnThePage", "FD 1\n", false, "springs past MLF 4"},
                      AlarmCase{"FD001", "FD 0.01\n", true, "springs past MLF 4"},
                      AlarmCase{"FD0", "FD 0\n", true, "positions non-finite"}),
    [](const ::testing::TestParamInfo<AlarmCase>& info) { return std::string(info.param.name); });

TEST_F(AlarmTest, WithItsPauseOffTheBallRunsOn) {
  start("MLF 1.01\n");
  studio->setAlarmPauses(false);
  const long lab = labsFirstBadTick(reading.config, 400);
  const PanelState state = push(40);
  EXPECT_EQ(studio->time().tick(), 40);
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(state.alarmTick, lab);
  EXPECT_FALSE(state.alarmPauses);
  // Later ticks over-stretch too: the alarm stays the first one's.
  EXPECT_EQ(count(logged(), "alarm:"), 1u) << logged();
  EXPECT_NE(logged().find("the alarm lets the ball run on\nalarm: springs past MLF 1.01 at tick " +
                          std::to_string(lab) + ", running on (the alarm's pause is off)\n"),
            std::string::npos)
      << logged();
}

TEST_F(AlarmTest, AResetAndAReloadClearIt) {
  start("MLF 1.01\n");
  const long first = push(30).alarmTick;
  ASSERT_GT(first, 0);
  tap(Key::R);
  PanelState state = tickAndDraw();
  EXPECT_EQ(state.alarmTick, -1);
  EXPECT_EQ(state.verdict, reading.verdict);
  EXPECT_TRUE(state.paused) << "R clears the alarm and leaves the pause to P";
  tap(Key::P);
  // A fresh ball pushed alike breaks at the same tick: the alarm is armed again.
  EXPECT_EQ(push(30).alarmTick, first);
  studio->reload();
  while (studio->reloading()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state = tickAndDraw();  // brings the reading in, the ball paused still
  EXPECT_EQ(state.alarmTick, -1);
  EXPECT_EQ(state.alarmReason, "");
  EXPECT_EQ(state.verdict, reading.verdict);
  EXPECT_EQ(count(logged(), "alarm:"), 2u) << logged();
}

// The verdict line of what the panel shows.
PanelLine verdictLine(const PanelState& state) {
  for (const PanelLine& line : panelLines(state)) {
    if (line.text.rfind("stable", 0) == 0 || line.text.rfind("unstable", 0) == 0 ||
        line.text.rfind("verdict:", 0) == 0) {
      return line;
    }
  }
  return PanelLine();
}

// A ball of NaN (FD 0 within its first ticks), paused by the alarm, then retuned
// by a reload to a stable setting: the reload clears the alarm, but the
// masses it keeps are NaN still, so the verdict line goes on saying the
// ball is broken, paused or running, on either face, until R.
class BrokenBallTest : public AlarmTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BrokenBallTest, StaysBrokenWhateverIsReloaded) {
  StudioFace face;
  face.threads = GetParam();
  start("FD 0\n", face);
  const long alarm = push(5).alarmTick;
  ASSERT_GT(alarm, 0);
  std::ofstream("quivel.cfg") << "FD 100\n";
  studio->reload();
  while (studio->reloading()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  PanelState state = tickAndDraw();  // brought in, the ball paused still
  ASSERT_TRUE(state.paused);
  ASSERT_EQ(state.alarmTick, -1);
  const std::string broken =
      "; the ball is broken since tick " + std::to_string(alarm) + ": R resets";
  PanelLine line = verdictLine(state);
  EXPECT_EQ(line.text.rfind("stable (", 0), 0u) << line.text;
  EXPECT_NE(line.text.find(broken), std::string::npos) << line.text;
  EXPECT_EQ(line.tone, PanelTone::Bad);
  tap(Key::P);  // it runs a tick, and the alarm, armed again, pauses it there
  for (int i = 0; i < 3; ++i) {
    state = tickAndDraw();
  }
  EXPECT_GT(state.alarmTick, alarm);
  EXPECT_NE(verdictLine(state).text.find(broken), std::string::npos) << verdictLine(state).text;
  EXPECT_EQ(verdictLine(state).tone, PanelTone::Bad);
  tap(Key::R);
  state = tickAndDraw();
  EXPECT_EQ(state.brokenSince, -1);
  EXPECT_EQ(verdictLine(state), (PanelLine{state.verdict, PanelTone::Good}));
}

INSTANTIATE_TEST_SUITE_P(Faces, BrokenBallTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Threads" : "OnThePage");
                         });

// Recorded from the ball as it stands three ticks in, across the alarm's
// pause and P's resume: the recording holds the ticks that stepped, and the
// replay runs them all to the same hashes, naming the alarm at the same
// tick of the recording, which counts its ticks from its start.
TEST_F(AlarmTest, ARecordingAcrossItReplaysBitForBit) {
  start("MLF 1.01\n");
  for (int i = 0; i < 3; ++i) {
    tickAndDraw();  // at rest: no fault
  }
  tap(Key::F9);
  const long alarm = push(30).alarmTick;
  ASSERT_GT(alarm, 3);
  tap(Key::P);
  for (int i = 0; i < 15; ++i) {
    tickAndDraw();
  }
  tap(Key::F9);
  const long ticks = studio->time().tick() - 3;
  ASSERT_EQ(ticks, alarm - 3 + 15);
  std::FILE* in = std::fopen("quivel-studio-0000.rec", "r");
  ASSERT_NE(in, nullptr);
  quivel_test::MemoryLog replayLog;
  const Result<ReplayRun> outcome = replayRecording(in, replayLog.file());
  std::fclose(in);
  const std::string replayed = replayLog.text();
  ASSERT_TRUE(outcome) << outcome.reason();
  EXPECT_TRUE(outcome->matched()) << "differs at " << outcome->differingTick;
  EXPECT_EQ(outcome->ticks, ticks);
  EXPECT_EQ(outcome->hashesCompared, ticks + 1);
  const auto line = [](long tick) {
    return "alarm: springs past MLF 1.01 at tick " + std::to_string(tick) +
           ", paused there (P resumes)\nresumed at tick " + std::to_string(tick) + "\n";
  };
  EXPECT_NE(logged().find(line(alarm)), std::string::npos) << logged();
  EXPECT_NE(replayed.find(line(alarm - 3)), std::string::npos) << replayed;
}

}  // namespace
