// The page's pace, run natively: animation frames at a display's rate, a
// tick where tickDue allows one, the mark that webTickMark leaves.
#include "app/web/web_tick_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The tick times of `seconds` of frames at `hz`, the clock read as whole
// milliseconds (SDL_GetTicks) from `start`; `useMark` false is the native
// rule (the mark jumps to the tick's time). At most one tick a frame, as in
// runLoopPass.
std::vector<Uint32> tickTimes(double hz, double seconds, Uint32 start, bool useMark = true) {
  std::vector<Uint32> ticks;
  Uint32 lastTick = start;
  for (int frame = 1; frame <= seconds * hz; ++frame) {
    const Uint32 now = start + static_cast<Uint32>(frame * 1000.0 / hz);
    if (tickDue(now, lastTick)) {
      lastTick = useMark ? webTickMark(now, lastTick) : now;
      ticks.push_back(now);
    }
  }
  return ticks;
}

// Ticks in each 10 s window after a tick (the tick itself not counted), the
// lowest and highest.
std::pair<int, int> windowCounts(const std::vector<Uint32>& ticks) {
  int low = 1 << 30, high = 0;
  size_t end = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    while (end < ticks.size() && ticks[end] - ticks[i] <= 10000) {
      ++end;
    }
    if (end == ticks.size()) {
      break;
    }
    const int n = static_cast<int>(end - i - 1);
    low = std::min(low, n);
    high = std::max(high, n);
  }
  return {low, high};
}

class DisplayRate : public testing::TestWithParam<double> {};

// 10 s at 51 ms a tick is 196 ticks: 19.6 a second on every display from
// 30 Hz up, give or take the one tick a window's ends can cut.
TEST_P(DisplayRate, KeepsTheNativePaceInEveryTenSecondWindow) {
  const std::vector<Uint32> ticks = tickTimes(GetParam(), 40.0, 1000);
  const auto [low, high] = windowCounts(ticks);
  EXPECT_GE(low, 195);
  EXPECT_LE(high, 197);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GT(ticks[i] - ticks[i - 1], 0u) << "two ticks in one frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayRate,
                         testing::Values(30.0, 50.0, 59.94, 60.0, 75.0, 144.0));

// Why the mark advances by 51 ms: at 60 Hz the native rule ticks on every
// 4th frame, 15 a second.
TEST(WebTickClock, TheNativeRuleWouldTickFifteenTimesASecondAt60Hz) {
  const auto [low, high] = windowCounts(tickTimes(60.0, 40.0, 1000, false));
  EXPECT_GE(low, 149);
  EXPECT_LE(high, 151);
}

TEST(WebTickClock, CarriesTheRemainderOfAFrame) {
  EXPECT_EQ(webTickMark(67, 0), 51u);     // due 16 ms late: the next interval starts at 51
  EXPECT_EQ(webTickMark(104, 51), 102u);  // and the lateness does not add up
}

TEST(WebTickClock, JumpsToThePresentInsteadOfCatchingUp) {
  EXPECT_EQ(webTickMark(51 + 4 * 51, 51), 102u);  // 4 intervals behind: still catching up
  EXPECT_EQ(webTickMark(5000, 51), 5000u);        // a page hidden for seconds: no burst after
  EXPECT_EQ(webTickMark(700, 0), 700u);           // the first tick, after a 0.7 s start-up
}

TEST(WebTickClock, SurvivesTheWrapOfTheMillisecondCount) {
  const Uint32 nearWrap = 0xFFFFFFFFu - 30u;
  const std::vector<Uint32> ticks = tickTimes(60.0, 20.0, nearWrap);
  EXPECT_GE(ticks.size(), 390u);  // 20 s at 19.6 a second, through the wrap
  EXPECT_EQ(webTickMark(20, 0xFFFFFFF0u), 0xFFFFFFF0u + 51u);
}

}  // namespace
