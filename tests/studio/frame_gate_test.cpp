// FrameGate: which ticks of the loop draw, given what changed (or the
// window's glance it is found from) and what the panel's text would say.
#include "studio/frame_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One tick of the loop as the gate sees it, and whether it must draw.
struct Tick {
  unsigned ms;
  bool changed;
  const char* now;    // the panel's words without its timings
  const char* later;  // its timings
  bool draws;
};

struct Script {
  const char* name;
  std::vector<Tick> ticks;
};

void PrintTo(const Script& script, std::ostream* os) {
  *os << script.name;
}

class FrameGateScript : public ::testing::TestWithParam<Script> {};

TEST_P(FrameGateScript, DrawsWhatChanged) {
  FrameGate gate;
  int asked = 0;
  for (size_t i = 0; i < GetParam().ticks.size(); ++i) {
    const Tick& t = GetParam().ticks[i];
    const bool drew = gate.wanted(t.ms, t.changed, [&] {
      ++asked;
      return FrameGate::Text{t.now, t.later};
    });
    EXPECT_EQ(drew, t.draws) << "tick " << i << " at " << t.ms << " ms";
  }
  if (std::string(GetParam().name) == "running") {
    EXPECT_EQ(asked, 0) << "the panel's text was formed while every tick changed something";
  }
}

// 51 ms a tick. The first ticks draw (the window has no picture yet), then
// two settling frames after each change.
INSTANTIATE_TEST_SUITE_P(
    Ticks, FrameGateScript,
    ::testing::Values(Script{"running",
                             {{0, true, "a", "1", true},
                              {51, true, "a", "1", true},
                              {102, true, "b", "2", true},
                              {153, true, "c", "3", true}}},
                      Script{"still_after_a_change",
                             {{0, true, "a", "1", true},
                              {51, false, "a", "1", true},
                              {102, false, "a", "1", true},
                              {153, false, "a", "1", false},
                              {204, false, "a", "1", false},
                              {255, true, "a", "1", true},
                              {306, false, "a", "1", true},
                              {357, false, "a", "1", true},
                              {408, false, "a", "1", false}}},
                      Script{"words_at_once",  // a verdict arriving, a reload refused
                             {{0, true, "a", "1", true},
                              {51, false, "a", "1", true},
                              {102, false, "a", "1", true},
                              {153, false, "checking", "1", true},
                              {204, false, "checking", "1", false},
                              {255, false, "stable", "1", true},
                              {306, false, "stable", "1", false}}},
                      Script{"timings_twice_a_second",
                             {{0, true, "a", "1", true},
                              {51, false, "a", "1", true},
                              {102, false, "a", "1", true},
                              {153, false, "a", "2", false},
                              {560, false, "a", "2", false},
                              {602, false, "a", "3", true},
                              {653, false, "a", "4", false},
                              {1101, false, "a", "4", false},
                              {1102, false, "a", "4", true},
                              {1153, false, "a", "4", false},
                              {5000, false, "a", "4", false}}},
                      Script{"across_the_clock's_wrap",
                             {{4294967200u, true, "a", "1", true},
                              {4294967251u, false, "a", "1", true},
                              {4294967290u, false, "a", "1", true},
                              {100, false, "a", "2", false},
                              {600, false, "a", "2", true}}}),
    [](const ::testing::TestParamInfo<Script>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == '\'')
          c = '_';
      }
      return name;
    });

// Each part of the window's glance, changed alone while the studio stands
// still, draws a frame; the same glance again draws none.
struct GlanceChange {
  const char* name;
  std::function<void(FrameGate::Glance&)> change;
};

void PrintTo(const GlanceChange& c, std::ostream* os) {
  *os << c.name;
}

class GlanceChanges : public ::testing::TestWithParam<GlanceChange> {};

TEST_P(GlanceChanges, DrawAFrame) {
  FrameGate gate;
  const auto text = [] { return FrameGate::Text{"still", "1"}; };
  FrameGate::Glance glance;
  glance.tick = 40;
  glance.camera[0] = glance.camera[5] = glance.camera[10] = glance.camera[15] = 1.0f;
  unsigned ms = 0;
  for (int i = 0; i <= FrameGate::kSettleFrames; ++i, ms += 51) {
    EXPECT_TRUE(gate.wanted(ms, glance, text)) << "the first frames draw, tick " << i;
  }
  EXPECT_FALSE(gate.wanted(ms, glance, text)) << "nothing changed";
  ms += 51;
  GetParam().change(glance);
  EXPECT_TRUE(gate.wanted(ms, glance, text));
  for (int i = 0; i < FrameGate::kSettleFrames; ++i) {
    ms += 51;
    EXPECT_TRUE(gate.wanted(ms, glance, text)) << "settling frame " << i;
  }
  EXPECT_FALSE(gate.wanted(ms + 51, glance, text)) << "the changed glance, again";
}

const int kBall = 0;  // its address stands for a new ball

INSTANTIATE_TEST_SUITE_P(
    Parts, GlanceChanges,
    ::testing::Values(
        GlanceChange{"AnEvent", [](FrameGate::Glance& g) { ++g.events; }},
        GlanceChange{
            "ANewBall",
            [](FrameGate::Glance& g) { g.ball = reinterpret_cast<const SoftSphere*>(&kBall); }},
        GlanceChange{"AStep", [](FrameGate::Glance& g) { ++g.tick; }},
        GlanceChange{"TheCameraTurned", [](FrameGate::Glance& g) { g.camera[9] = 0.01f; }},
        GlanceChange{"TheCameraMoved", [](FrameGate::Glance& g) { g.camera[14] = -75.0f; }},
        GlanceChange{"AReloadedKs", [](FrameGate::Glance& g) { g.config.ks = 0.3f; }},
        GlanceChange{"AReloadedLattice", [](FrameGate::Glance& g) { g.config.nxy = 12; }},
        GlanceChange{"ThePanel", [](FrameGate::Glance& g) { g.panelShown = true; }},
        GlanceChange{"TheKeyList", [](FrameGate::Glance& g) { g.keyListShown = true; }},
        GlanceChange{"TheMap", [](FrameGate::Glance& g) { g.mapShown = true; }},
        GlanceChange{"AMapCell", [](FrameGate::Glance& g) { g.mapCells = 1; }},
        GlanceChange{"TheMapDone", [](FrameGate::Glance& g) { g.mapFinished = true; }},
        GlanceChange{"AControlHeld", [](FrameGate::Glance& g) { g.panelBusy = true; }}),
    [](const ::testing::TestParamInfo<GlanceChange>& info) {
      return std::string(info.param.name);
    });

// A configuration holding a NaN never looks the same as itself, so a
// studio running one draws every tick rather than miss a change.
TEST(GlanceOfANaN, AlwaysDraws) {
  FrameGate gate;
  FrameGate::Glance glance;
  glance.config.kd = NAN;
  const auto text = [] { return FrameGate::Text{"still", "1"}; };
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_TRUE(gate.wanted(51 * i, glance, text)) << "tick " << i;
  }
}

}  // namespace
