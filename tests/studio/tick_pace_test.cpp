// Which ticks of the loop step the ball, decided on counts alone: the pace
// and its rate on a loop that ticks every 51 ms, as the shell's does, with
// no clock of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/panel_text.h"
#include "studio/tick_meter.h"
#include "studio/tick_pace.h"

namespace {

// The loop's interval: a tick when more than kTickIntervalMs (50) passed.
constexpr unsigned kLoopMs = 51;

// One letter per tick of the loop: . stands, P paced, Q queued O, H held O.
std::string pattern(TickPace& pace, bool paused, int ticks) {
  std::string out;
  for (int i = 0; i < ticks; ++i) {
    const char letters[] = {'.', 'P', 'Q', 'H'};
    out += letters[int(pace.next(paused))];
  }
  return out;
}

struct Pace {
  int divisor;
  const char* shown;  // the panel's line
};

class PaceRateTest : public ::testing::TestWithParam<Pace> {};

// Three seconds of the loop at each pace: the meter, fed the ticks that
// stepped, gives the tick rate over the divisor, and the panel shows it.
TEST_P(PaceRateTest, IsTheTickRateOverTheDivisor) {
  TickPace pace;
  pace.setDivisor(GetParam().divisor);
  TickMeter meter;
  unsigned now = 0;
  for (int i = 0; i < 60; ++i, now += kLoopMs) {
    if (pace.next(false) == TickPace::Step::Paced) {
      meter.tickAt(now);
    }
  }
  const double rate = meter.ticksPerSecond(now);
  EXPECT_DOUBLE_EQ(rate, 1000.0 / (kLoopMs * GetParam().divisor));
  PanelState state;
  state.ticksPerSecond = rate;
  state.pace = GetParam().divisor;
  EXPECT_EQ(panelLines(state)[1].text, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Divisors, PaceRateTest,
                         ::testing::Values(Pace{1, "19.6 ticks/s"},
                                           Pace{2, "9.8 ticks/s at 1/2 pace"},
                                           Pace{4, "4.9 ticks/s at 1/4 pace"},
                                           Pace{8, "2.5 ticks/s at 1/8 pace"}),
                         [](const ::testing::TestParamInfo<Pace>& info) {
                           return "OneIn" + std::to_string(info.param.divisor);
                         });

TEST(TickPace, ANewPaceCountsFromTheLastStep) {
  TickPace pace;
  pace.setDivisor(4);
  EXPECT_EQ(pattern(pace, false, 9), "...P...P.");
  pace.setDivisor(2);  // the second tick since the last step is due at once
  EXPECT_EQ(pattern(pace, false, 4), "P.P.");
  pace.setDivisor(8);
  EXPECT_EQ(pattern(pace, false, 9), "......P..");
  pace.setDivisor(3);  // no pace of the studio's: ignored
  EXPECT_EQ(pace.divisor(), 8);
  pace.setDivisor(1);
  EXPECT_EQ(pattern(pace, false, 3), "PPP");
}

TEST(TickPace, PausedOnlyOSteps) {
  TickPace pace;
  pace.setDivisor(4);
  EXPECT_EQ(pattern(pace, false, 2), "..");
  EXPECT_EQ(pattern(pace, true, 5), ".....");
  EXPECT_FALSE(pace.stepsWhilePaused());
  EXPECT_EQ(pattern(pace, false, 5), "P...P");  // the first tick after a resume steps
}

// Presses faster than the loop each give their step, one per tick.
TEST(TickPace, EveryPressCounts) {
  TickPace pace;
  for (int i = 0; i < 10; ++i) {
    pace.stepPressed();
    pace.stepReleased();
  }
  EXPECT_EQ(pace.queued(), 10);
  EXPECT_TRUE(pace.stepsWhilePaused());
  EXPECT_EQ(pattern(pace, true, 12), "QQQQQQQQQQ..");
  pace.stepPressed();
  pace.stepPressed();  // a second press before the first was taken
  pace.dropQueued();   // as a resume or a reset drops them
  EXPECT_EQ(pattern(pace, true, 2), "..");
}

// Held, O steps once, waits as a keyboard waits before it repeats, then
// steps every tick until it is let go.
TEST(TickPace, HeldORepeatsAtTheTickRate) {
  TickPace pace;
  pace.stepPressed();
  EXPECT_EQ(pattern(pace, true, TickPace::kRepeatDelayTicks + 5),
            "Q" + std::string(TickPace::kRepeatDelayTicks - 1, '.') + "HHHHH");
  EXPECT_TRUE(pace.stepsWhilePaused());
  pace.stepReleased();
  EXPECT_FALSE(pace.stepsWhilePaused());
  EXPECT_EQ(pattern(pace, true, 3), "...");
}

}  // namespace
