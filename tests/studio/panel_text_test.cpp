// What the panel says, line by line, and the chart's history and scales.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "studio/chart_history.h"
#include "studio/panel_text.h"

namespace {

PanelState pausedState() {
  PanelState s;
  s.ticksPerSecond = 19.6;
  s.stepMs = 0.126;
  s.frameMs = 3.5;
  s.figures.nz = 10;
  s.figures.nxy = 12;
  s.figures.massCount = 240;
  s.figures.springCount = 912;
  s.figures.kinetic = 0.0123;
  s.figures.elastic = 4.5e-5;
  s.figures.maxStretch = 1.02346;
  s.figures.overStretched = 3;
  s.steeredIndex = 1;
  s.showSurface = false;
  s.showBox = true;
  s.showSprings = true;
  s.paused = true;
  s.tick = 1234;
  s.verdict = "stable: stiffness at 0.41 of its bound, damping at 0.05";
  s.configName = "quivel.cfg";
  s.config.nxy = 12;
  s.config.maxLengthFactor = 3.5f;
  return s;
}

TEST(PanelText, SaysEveryFigure) {
  const std::vector<std::string> expected = {
      "PAUSED at tick 1234",
      "19.6 ticks/s",
      "step 0.13 ms  frame 3.50 ms",
      "NZ 10 x NXY 12",
      "240 masses, 912 springs",
      "kinetic 1.230e-02",
      "elastic 4.500e-05",
      "stretch 1.0235 (MLF 3.5)",
      "over-stretched 3",
      "keypad: camera",
      "views: springs box",
      "stable: stiffness at 0.41 of its bound, damping at 0.05",
      "quivel.cfg",
      "NZ 10  NXY 12  FD 100",
      "KS 0.15  KD 0.18  MLF 3.5",
      "STMM 2  DRAG 0.95",
  };
  EXPECT_EQ(panelLines(pausedState()), expected);
}

TEST(PanelText, ShowsARefusedReloadAndARecording) {
  PanelState s = pausedState();
  s.paused = false;
  s.refusal = "NZ is 0, but a sphere needs at least 1 ring per shell";
  s.recording = "quivel-studio-0002.rec";
  s.showSprings = s.showBox = false;
  const std::vector<std::string> lines = panelLines(s);
  EXPECT_EQ(lines.front(), "running at tick 1234");
  EXPECT_EQ(lines[10], "views: none");
  EXPECT_EQ(lines[lines.size() - 2],
            "reload refused: NZ is 0, but a sphere needs at least 1 ring per shell");
  EXPECT_EQ(lines.back(), "recording quivel-studio-0002.rec");
}

SphereFigures energies(double kinetic, double elastic, double stretch) {
  SphereFigures f;
  f.kinetic = kinetic;
  f.elastic = elastic;
  f.maxStretch = stretch;
  return f;
}

TEST(ChartHistory, KeepsTheLast400TicksOldestFirst) {
  ChartHistory h;
  for (int t = 1; t <= 1000; ++t) {
    h.add(energies(t, 0.0, 1.0));
  }
  ASSERT_EQ(h.size(), 400);
  EXPECT_EQ(h.at(0).kinetic, 601.0);
  EXPECT_EQ(h.at(399).kinetic, 1000.0);
}

TEST(ChartHistory, EnergyScaleSpansWholeDecadesOfWhatIsKept) {
  ChartHistory h;
  double low = 0.0, high = 0.0;
  h.energyDecades(low, high);
  EXPECT_EQ(low, -6.0);  // nothing to show yet
  EXPECT_EQ(high, 0.0);
  h.add(energies(3e-4, 0.0, 1.0));  // zero has no logarithm: left out
  h.add(energies(2e-1, NAN, 1.0));
  h.energyDecades(low, high);
  EXPECT_EQ(low, -4.0);
  EXPECT_EQ(high, 0.0);
  ChartHistory flat;
  flat.add(energies(1e-3, 1e-3, 1.0));
  flat.energyDecades(low, high);
  EXPECT_EQ(high - low, 1.0);
}

TEST(ChartHistory, LargestStretchIgnoresNaN) {
  ChartHistory h;
  h.add(energies(0, 0, 1.5));
  h.add(energies(0, 0, NAN));
  EXPECT_EQ(h.largestStretch(1.0), 1.5);
  EXPECT_EQ(h.largestStretch(4.0), 4.0);
}

}  // namespace
