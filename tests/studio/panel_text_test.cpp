// What the panel says, line by line, and the chart's history and scales.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "studio/chart_history.h"
#include "studio/panel_text.h"

// Readable failures: the line and its tone.
void PrintTo(const PanelLine& line, std::ostream* out) {
  *out << '"' << line.text << "\" tone " << int(line.tone);
}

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
  s.views.surface = false;
  s.views.box = true;
  s.views.springs = true;
  s.paused = true;
  s.tick = 1234;
  s.verdict = "stable: stiffness at 0.41 of its bound, damping at 0.05";
  s.configName = "quivel.cfg";
  s.config.nxy = 12;
  s.config.maxLengthFactor = 3.5f;
  return s;
}

TEST(PanelText, SaysEveryFigure) {
  PanelState s = pausedState();
  s.figures.dragTook = 1.25e-4;
  s.figures.minStretch = 0.98765;
  using T = PanelTone;
  const std::vector<PanelLine> expected = {
      {"PAUSED at tick 1234", T::Warning},
      {"19.6 ticks/s"},
      {"step 0.13 frame 3.50 ms"},
      {"NZ 10 x NXY 12"},
      {"240 masses, 912 springs"},
      {"kinetic 1.230e-02"},
      {"elastic 4.500e-05"},
      {"total   1.235e-02"},
      {"drag took 1.250e-04"},
      {"stretch 1.0235 (MLF 3.5)"},
      {"compressed 0.9877"},
      {"over-stretched in step 3"},
      {"non-finite stretch 0"},
      {"keypad: camera"},
      {"views: springs box"},
      {"stable: stiffness at 0.41 of its bound, damping at 0.05", T::Good},
      {"quivel.cfg"},
  };
  EXPECT_EQ(panelLines(s), expected);
}

TEST(PanelText, ShowsARefusedReloadARecordingAndAFreeMouse) {
  PanelState s = pausedState();
  s.paused = false;
  s.verdict = "unstable: the stiffness bound breaks (stiffness ratio 5.057)";
  s.refusal = "NZ is 0, but a sphere needs at least 1 ring per shell";
  s.recording = "quivel-studio-0002.rec";
  s.cursorFree = true;
  s.views.springs = s.views.box = false;
  const std::vector<PanelLine> lines = panelLines(s);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), (PanelLine{"running at tick 1234", PanelTone::Plain}));
  EXPECT_EQ(lines[14].text, "views: none");
  EXPECT_EQ(lines[15].tone, PanelTone::Bad);
  EXPECT_EQ(lines[17], (PanelLine{"reload refused: NZ is 0, but a sphere needs at least 1 ring "
                                  "per shell",
                                  PanelTone::Bad}));
  EXPECT_EQ(lines[18], (PanelLine{"recording quivel-studio-0002.rec", PanelTone::Recording}));
  EXPECT_EQ(lines[19].tone, PanelTone::Warning);
}

// Slow motion is a state of its own, in the paused state's colour.
TEST(PanelText, ShowsSlowMotion) {
  PanelState s = pausedState();
  s.pace = 4;
  EXPECT_EQ(panelLines(s)[1].text, "19.6 ticks/s at 1/4 pace");
  s.paused = false;
  EXPECT_EQ(panelLines(s)[0], (PanelLine{"slow motion at tick 1234", PanelTone::Warning}));
}

// A blown-up ball's figures read as what they are, each at a width that
// keeps its line on the panel: energies always in scientific notation,
// ratios in four decimals where those can show them.
struct FigureCase {
  double value;
  const char* energy;  // figureText
  const char* ratio;   // ratioText
};

class FigureFormats : public ::testing::TestWithParam<FigureCase> {};

TEST_P(FigureFormats, ReadAtAFixedWidth) {
  const FigureCase& c = GetParam();
  PanelState s = pausedState();
  s.figures.kinetic = c.value;
  s.figures.maxStretch = c.value;
  s.figures.minStretch = c.value;
  const std::vector<PanelLine> lines = panelLines(s);
  EXPECT_EQ(lines[5].text, std::string("kinetic ") + c.energy);
  EXPECT_EQ(lines[9].text, std::string("stretch ") + c.ratio + " (MLF 3.5)");
  EXPECT_EQ(lines[10].text, std::string("compressed ") + c.ratio);
  EXPECT_LE(figureText(c.value).size(), 10u);
  EXPECT_LE(ratioText(c.value).size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Values, FigureFormats,
                         ::testing::Values(FigureCase{NAN, "nan", "nan"},
                                           FigureCase{-NAN, "nan", "nan"},
                                           FigureCase{INFINITY, "inf", "inf"},
                                           FigureCase{-INFINITY, "-inf", "-inf"},
                                           FigureCase{8.955e52, "8.955e+52", "8.955e+52"},
                                           FigureCase{-1.2345678e26, "-1.235e+26", "-1.235e+26"},
                                           FigureCase{-3.0e9, "-3.000e+09", "-3.000e+09"},
                                           FigureCase{1e-14, "1.000e-14", "1.000e-14"},
                                           FigureCase{-1.5e300, "-1.50e+300", "-1.50e+300"},
                                           FigureCase{4e-320, "4.00e-320", "4.00e-320"},
                                           FigureCase{0.0, "0.000e+00", "0.0000"},
                                           FigureCase{1.02346, "1.023e+00", "1.0235"},
                                           FigureCase{9999.0, "9.999e+03", "9999.0000"},
                                           FigureCase{1e4, "1.000e+04", "1.000e+04"}));

// A spring of NaN length is never found over-stretched: the springs whose
// stretch is not finite are counted beside, in the alarm's colour.
TEST(PanelText, CountsTheSpringsOfNonFiniteStretch) {
  PanelState s = pausedState();
  s.figures.overStretched = 0;
  s.figures.nonFiniteStretch = 760;
  const std::vector<PanelLine> lines = panelLines(s);
  EXPECT_EQ(lines[11], (PanelLine{"over-stretched in step 0", PanelTone::Plain}));
  EXPECT_EQ(lines[12], (PanelLine{"non-finite stretch 760", PanelTone::Bad}));
}

// Lines whose wording follows the ball: counts of one, DRAG 0's figure on
// a whole ball, and a broken ball beside the setting's verdict.
struct WordedLine {
  const char* name;
  void (*change)(PanelState& s);
  std::size_t index;
  PanelLine line;
};

const WordedLine kWordedLines[] = {
    {"OneMassOneSpring",
     [](PanelState& s) {
       s.figures.massCount = 1;
       s.figures.springCount = 1;
     },
     4, PanelLine{"1 mass, 1 spring"}},
    {"DragZeroOnAWholeBall", [](PanelState& s) { s.figures.dragTook = NAN; }, 8,
     PanelLine{"drag took all the motion"}},
    {"DragOnABallOfNaN",
     [](PanelState& s) {
       s.figures.dragTook = NAN;
       s.figures.fault = TickFault::kNotFinite;
     },
     8, PanelLine{"drag took nan"}},
    {"BrokenUnderAStableVerdict", [](PanelState& s) { s.brokenSince = 17; }, 15,
     PanelLine{"stable: stiffness at 0.41 of its bound, damping at 0.05; the ball is broken "
               "since tick 17: R resets",
               PanelTone::Bad}},
    {"BrokenWhileChecking",
     [](PanelState& s) {
       s.verdict.clear();
       s.checking = true;
       s.brokenSince = 0;
     },
     15,
     PanelLine{"verdict: checking...; the ball is broken since tick 0: R resets", PanelTone::Bad}},
};

class WordedLineTest : public ::testing::TestWithParam<WordedLine> {};

TEST_P(WordedLineTest, Reads) {
  PanelState s = pausedState();
  GetParam().change(s);
  EXPECT_EQ(panelLines(s).at(GetParam().index), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordedLineTest, ::testing::ValuesIn(kWordedLines),
                         [](const ::testing::TestParamInfo<WordedLine>& info) {
                           return info.param.name;
                         });

TEST(PanelText, VerdictTones) {
  EXPECT_EQ(verdictTone("stable (stiffness ratio 0.846, damping ratio 0.538)"), PanelTone::Good);
  EXPECT_EQ(verdictTone("unstable: FD is 0"), PanelTone::Bad);
  EXPECT_EQ(verdictTone(""), PanelTone::Plain);
}

SphereFigures energies(double kinetic, double elastic, double stretch) {
  SphereFigures f;
  f.minStretch = 1.0;
  f.kinetic = kinetic;
  f.elastic = elastic;
  f.maxStretch = stretch;
  return f;
}

TEST(ChartHistory, KeepsTheLast400TicksOldestFirst) {
  ChartHistory h;
  for (int t = 1; t <= 1000; ++t) {
    h.add(energies(t, 0.0, 1.0), t);
  }
  ASSERT_EQ(h.size(), 400);
  EXPECT_EQ(h.at(0).kinetic, 601.0);
  EXPECT_EQ(h.at(399).kinetic, 1000.0);
  // A tick is found where it is kept (the alarm's mark), and only there.
  EXPECT_EQ(h.indexOfTick(1000), 399);
  EXPECT_EQ(h.indexOfTick(601), 0);
  EXPECT_EQ(h.indexOfTick(600), -1);
  EXPECT_EQ(h.indexOfTick(-1), -1);
}

TEST(ChartHistory, EnergyScaleSpansWholeDecadesOfWhatIsKept) {
  ChartHistory h;
  double low = 0.0, high = 0.0;
  h.energyDecades(low, high);
  EXPECT_EQ(low, -9.0);  // nothing to show yet: the decade above the floor
  EXPECT_EQ(high, -8.0);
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

// At rest the ball holds only round-off: it lies under the floor, and the
// scale does not follow it down.
TEST(ChartHistory, RoundOffAtRestDrawsOnTheFloor) {
  ChartHistory h;
  for (int t = 0; t < 50; ++t) {
    h.add(energies(1e-14 * (1 + t % 7), 2e-13 * (1 + t % 3), 1.0));
  }
  double low = 0.0, high = 0.0;
  h.energyDecades(low, high);
  EXPECT_EQ(low, -9.0);
  EXPECT_EQ(high, -8.0);
}

// After a push, the floor stands nine decades under the run's peak, even
// once the peak has left the 400 ticks kept; a clear forgets the peak.
TEST(ChartHistory, FloorFollowsTheRunsPeak) {
  ChartHistory h;
  h.add(energies(5.0, 1.0, 1.1));
  for (int t = 0; t < ChartHistory::kCapacity; ++t) {
    h.add(energies(1e-12, 1e-12, 1.0));
  }
  EXPECT_EQ(h.peakEnergy(), 5.0);
  double low = 0.0, high = 0.0;
  h.energyDecades(low, high);
  EXPECT_EQ(low, -9.0);  // floor(log10 5 - 9) = -9, the absolute floor too
  EXPECT_EQ(high, -8.0);
  ChartHistory big;
  big.add(energies(2e4, 1.0, 1.0));
  big.add(energies(1e-9, 1e-9, 1.0));
  big.energyDecades(low, high);
  EXPECT_EQ(low, -5.0);  // floor(4.3 - 9)
  EXPECT_EQ(high, 5.0);
  big.clear();
  EXPECT_EQ(big.peakEnergy(), 0.0);
}

TEST(ChartHistory, LargestStretchIgnoresNaN) {
  ChartHistory h;
  h.add(energies(0, 0, 1.5));
  h.add(energies(0, 0, NAN));
  EXPECT_EQ(h.largestStretch(1.0), 1.5);
  EXPECT_EQ(h.largestStretch(4.0), 4.0);
}

}  // namespace
