#include "lab/run_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <plplot/plstream.h>

#include "lab/plot_file.h"

namespace {

// Colour map 0 slots used below.
enum Colour { kBackground = 0, kInk, kKinetic, kElastic, kStretch, kPushShade, kLimit, kGrid };

void setColours(plstream& pls) {
  pls.scol0(kBackground, 255, 255, 255);
  pls.scol0(kInk, 30, 30, 30);
  pls.scol0(kKinetic, 31, 119, 180);
  pls.scol0(kElastic, 214, 96, 20);
  pls.scol0(kStretch, 44, 140, 60);
  pls.scol0(kPushShade, 255, 236, 170);
  pls.scol0(kLimit, 200, 30, 30);
  pls.scol0(kGrid, 215, 215, 215);
}

// The push interval: from the tick before the first push to the last push.
void shadePush(plstream& pls, const PushRun& run, double ymin, double ymax) {
  int first = 0;
  for (const TickSample& s : run.ticks) {
    if (s.pushed) {
      first = s.tick;
      break;
    }
  }
  if (first == 0) {
    return;
  }
  PLFLT x[4] = {PLFLT(first - 1), PLFLT(run.lastPushTick), PLFLT(run.lastPushTick),
                PLFLT(first - 1)};
  PLFLT y[4] = {ymin, ymin, ymax, ymax};
  pls.col0(kPushShade);
  pls.fill(4, x, y);
}

void legend(plstream& pls, std::size_t n, const PLINT* colours, const char* const* texts) {
  std::vector<PLINT> opts(n, PL_LEGEND_LINE), styles(n, 1), textColours(n, kInk);
  std::vector<PLFLT> widths(n, 2.0);
  PLFLT width = 0, height = 0;
  pls.legend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.01, 0.02, 0.06,
             kBackground, kInk, 1, 0, 0, PLINT(n), opts.data(), 1.0, 0.9, 2.0, 0.0,
             textColours.data(), texts, nullptr, nullptr, nullptr, nullptr, colours, styles.data(),
             widths.data(), nullptr, nullptr, nullptr, nullptr);
}

// A vertical line where the positions stopped being finite.
void markBlowUp(plstream& pls, int tick, double ymin, double ymax, bool label) {
  if (tick <= 0) {
    return;
  }
  pls.col0(kLimit);
  pls.lsty(2);
  pls.join(tick, ymin, tick, ymax);
  pls.lsty(1);
  if (label) {
    pls.ptex(tick, ymin + 0.08 * (ymax - ymin), 1, 0, 1.0, "positions no longer finite ");
  }
}

// What the two panels show: the ticks, the energies' decades and the
// stretch axis, worked out from the run before anything is drawn.
struct PlotFrame {
  int lastTick = 0;                // the last tick on the axis
  int blowUpTick = 0;              // the first tick with a non-finite figure; 0 if none
  double bottom = 0.0, top = 0.0;  // log10 of the energy axis
  bool logStretch = false;         // stretch on a log scale: a torn ball
  double maxStretch = 1.0, minStretch = 1.0;
  std::vector<PLFLT> t, kinetic, elastic, stretch;  // the series as drawn
};

// The ticks to show: a run that blew up is shown up to a little past its
// first non-finite tick.
void frameTicks(const PushRun& run, const PlotLabels& labels, PlotFrame& f) {
  f.lastTick = labels.lastTickShown > 0 ? labels.lastTickShown : run.ticks.back().tick;
  for (const TickSample& s : run.ticks) {
    if (s.fault == TickFault::kNotFinite || !std::isfinite(s.kinetic) ||
        !std::isfinite(s.elastic) || !std::isfinite(s.maxStretch)) {
      f.blowUpTick = s.tick;
      f.lastTick = std::min(f.lastTick, s.tick + s.tick / 20 + 1);
      break;
    }
  }
}

// The energy decades and the stretch range over the ticks shown.
void frameRanges(const PushRun& run, const PlotLabels& labels, PlotFrame& f) {
  double peakEnergy = 0.0, lowEnergy = HUGE_VAL;
  for (const TickSample& s : run.ticks) {
    if (s.tick > f.lastTick) {
      break;
    }
    for (double e : {s.kinetic, s.elastic}) {
      if (std::isfinite(e) && e > 0.0) {
        peakEnergy = std::max(peakEnergy, e);
        if (s.tick > run.lastPushTick) {
          lowEnergy = std::min(lowEnergy, e);
        }
      }
    }
    if (std::isfinite(s.maxStretch)) {
      f.maxStretch = std::max(f.maxStretch, s.maxStretch);
      f.minStretch = std::min(f.minStretch, s.maxStretch);
    }
  }
  if (!(peakEnergy > 0.0)) {
    peakEnergy = 1.0;
  }
  // A settling run shows six decades below the peak: enough for the decay's
  // slope, with the float round-off floor out of sight. A growing one shows
  // everything from its quietest moment after the push.
  f.top = std::log10(peakEnergy) + 0.3;
  f.bottom = std::log10(peakEnergy) - 6.0;
  if (!labels.settled && std::isfinite(lowEnergy)) {
    f.bottom = std::min(f.bottom, std::max(std::log10(lowEnergy) - 0.5, f.top - 120.0));
  }
  // Stretch on a log scale once it runs far past MLF: a torn ball's springs
  // reach lengths that a linear axis cannot show beside 1.
  f.logStretch = f.maxStretch > 3.0 * std::max(1.0, double(labels.maxLengthFactor));
}

// The series as drawn: energies clamped to the axis, stretch on its scale,
// up to the first non-finite tick.
void frameSeries(const PushRun& run, PlotFrame& f) {
  auto logOf = [&](double e) {
    return std::isfinite(e) && e > 0.0 ? std::max(f.bottom, std::min(f.top, std::log10(e))) : f.top;
  };
  auto stretchOf = [&](double r) {
    const double v = std::isfinite(r) ? r : f.maxStretch;
    return f.logStretch ? std::log10(std::max(v, 1e-3)) : v;
  };
  for (const TickSample& s : run.ticks) {
    if (s.tick > f.lastTick || (f.blowUpTick > 0 && s.tick >= f.blowUpTick)) {
      break;
    }
    f.t.push_back(s.tick);
    f.kinetic.push_back(logOf(s.kinetic));
    f.elastic.push_back(logOf(s.elastic));
    f.stretch.push_back(stretchOf(s.maxStretch));
  }
}

// Upper panel: kinetic and elastic energy on a log scale.
void drawEnergyPanel(plstream& pls, const PushRun& run, const PlotLabels& labels,
                     const PlotFrame& f) {
  const int n = int(f.t.size());
  pls.vpor(0.09, 0.97, 0.53, 0.86);
  pls.wind(0, f.lastTick, f.bottom, f.top);
  shadePush(pls, run, f.bottom, f.top);
  const bool fewDecades = f.top - f.bottom <= 12.0;
  pls.col0(kGrid);
  pls.box("g", 0, 0, "g", fewDecades ? 1 : 0, 0);
  pls.width(2.0);
  pls.col0(kElastic);
  pls.line(n, f.t.data(), f.elastic.data());
  pls.col0(kKinetic);
  pls.line(n, f.t.data(), f.kinetic.data());
  pls.width(1.0);
  markBlowUp(pls, f.blowUpTick, f.bottom, f.top, true);
  pls.col0(kInk);
  // One label a decade while that fits; beyond, the axis shows the exponent.
  pls.box("bcst", 0, 0, fewDecades ? "bcnstlv" : "bcnstv", fewDecades ? 1 : 0, 0);
  pls.mtex("l", 5.0, 0.5, 0.5, fewDecades ? "energy" : "log#d10#u energy");
  pls.mtex("t", 5.0, 0.0, 0.0, labels.title.c_str());
  // The verdict in a smaller hand when it is long: the page holds about 82
  // characters at the panels' size.
  const double verdictScale =
      std::min(1.0, 82.0 / double(std::max<std::size_t>(labels.verdict.size(), 1)));
  pls.schr(0, 0.9 * verdictScale);
  pls.mtex("t", 3.2 / verdictScale, 0.0, 0.0, labels.verdict.c_str());
  pls.schr(0, 0.9);
  const std::string subtitle =
      "shaded: the push (keypad 8 held); energies on a log scale; ticks 0-" +
      std::to_string(f.lastTick) + " of " + std::to_string(run.ticks.back().tick);
  pls.mtex("t", 1.4, 0.0, 0.0, subtitle.c_str());
  const PLINT colours[2] = {kKinetic, kElastic};
  const char* texts[2] = {"kinetic  \xce\xa3 m|v|\xc2\xb2/2",
                          "elastic  \xce\xa3 ks\xc2\xb7(L-L\xe2\x82\x80)\xc2\xb2/2"};
  legend(pls, 2, colours, texts);
}

// Lower panel: the largest stretch, with MLF when it is near.
void drawStretchPanel(plstream& pls, const PushRun& run, const PlotLabels& labels,
                      const PlotFrame& f) {
  const double low = f.logStretch ? 0.0 : std::min(1.0, f.minStretch);
  double high = f.logStretch ? std::log10(f.maxStretch) + 0.3
                             : f.maxStretch + 0.1 * (f.maxStretch - low) + 1e-3;
  const double mlf = labels.maxLengthFactor;
  const double limit = f.logStretch ? std::log10(mlf) : mlf;
  const bool showLimit =
      mlf > 0.0 && limit > low && (f.logStretch || mlf <= 1.0 + 1.25 * (high - 1.0));
  if (showLimit && !f.logStretch) {
    high = std::max(high, limit + 0.05 * (limit - low));
  }
  pls.vpor(0.09, 0.97, 0.10, 0.45);
  pls.wind(0, f.lastTick, low, high);
  shadePush(pls, run, low, high);
  pls.col0(kGrid);
  pls.box("g", 0, 0, "g", 0, 0);
  if (showLimit) {
    pls.col0(kLimit);
    pls.lsty(2);
    pls.join(0, limit, f.lastTick, limit);
    pls.lsty(1);
    pls.ptex(std::max(f.lastTick * 0.02, run.lastPushTick + f.lastTick * 0.01),
             limit + 0.02 * (high - low), 1, 0, 0.0, "MLF: over-stretched above");
  }
  pls.width(2.0);
  pls.col0(kStretch);
  pls.line(int(f.t.size()), f.t.data(), f.stretch.data());
  pls.width(1.0);
  markBlowUp(pls, f.blowUpTick, low, high, false);
  pls.col0(kInk);
  pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
  pls.mtex("l", 5.0, 0.5, 0.5,
           f.logStretch ? "log#d10#u largest stretch  L/L\xe2\x82\x80"
                        : "largest stretch  L/L\xe2\x82\x80");
  pls.mtex("b", 3.2, 0.5, 0.5, "tick");
  const PLINT colours[1] = {kStretch};
  const char* texts[1] = {"longest spring / its rest length"};
  legend(pls, 1, colours, texts);
}

}  // namespace

int ticksWorthShowing(const PushRun& run, bool settled, int settleTick) {
  const int total = run.ticks.empty() ? 0 : run.ticks.back().tick;
  if (!settled) {
    return total;
  }
  const int wanted = std::max(4 * settleTick, run.lastPushTick + 100);
  return std::min(total, wanted);
}

Outcome plotRun(const std::string& path, const PushRun& run, const PlotLabels& labels) {
  if (Outcome writable = plotFileWritable(path); !writable) {
    return writable;
  }
  if (run.ticks.empty()) {
    return Outcome::failed("no ticks to plot");
  }
  PlotFrame frame;
  frameTicks(run, labels, frame);
  frameRanges(run, labels, frame);
  frameSeries(run, frame);

  PlotImage image;
  {
    plstream pls;
    pls.sdev("pngcairo");
    pls.sfile(image.stream());
    pls.spage(0, 0, 1200, 800, 0, 0);
    setColours(pls);
    pls.init();
    pls.adv(0);
    pls.schr(0, 0.9);
    drawEnergyPanel(pls, run, labels, frame);
    drawStretchPanel(pls, run, labels, frame);
  }  // the plstream ends here, and with it the picture
  return image.writeTo(path);
}
