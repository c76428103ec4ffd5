#include "lab/feel.h"

#include <cmath>
#include <vector>

namespace {

// The ticks that the counted swings span, from the end of the first lobe to
// the end of the last counted one.
struct SwingWindow {
  double from = -1.0;  // -1: the first lobe never ended
  double to = HUGE_VAL;
  // No later sample can change the counted swings: they stopped at a lobe
  // that has ended, or the wobble turned non-finite.
  bool final = false;
};

// Swings and period from the wobble, starting at sample index start.
SwingWindow measureSwings(const std::vector<TickSample>& ticks, std::size_t start,
                          FeelMetrics& feel) {
  struct Lobe {
    double peak = 0.0;
    double endCrossing = -1.0;  // interpolated tick where the lobe ends; -1 if it does not
  };
  std::vector<Lobe> lobes(1);
  bool wobbleEnded = false;
  for (std::size_t i = start; i < ticks.size(); ++i) {
    const double s = ticks[i].wobble;
    if (!std::isfinite(s)) {
      wobbleEnded = true;
      break;
    }
    if (i > start) {
      const double prev = ticks[i - 1].wobble;
      if ((prev > 0.0 && s <= 0.0) || (prev < 0.0 && s >= 0.0)) {
        lobes.back().endCrossing = ticks[i - 1].tick + prev / (prev - s);
        lobes.emplace_back();
      }
    }
    if (std::fabs(s) > lobes.back().peak) {
      lobes.back().peak = std::fabs(s);
    }
  }
  feel.firstPeak = lobes.front().peak;
  SwingWindow window;
  window.final = wobbleEnded;
  if (feel.firstPeak <= 0.0) {
    return window;
  }
  std::vector<double> crossings;
  for (const Lobe& lobe : lobes) {
    if (lobe.peak < 0.05 * feel.firstPeak) {
      window.final = window.final || lobe.endCrossing >= 0.0;
      break;
    }
    ++feel.swings;
    if (lobe.endCrossing >= 0.0) {
      crossings.push_back(lobe.endCrossing);
    }
  }
  if (crossings.size() >= 2) {
    feel.periodMeasured = true;
    feel.periodTicks = 2.0 * (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    window.to = crossings.back();
  }
  window.from = lobes.front().endCrossing;
  return window;
}

// The whole run's extremes and counts, and when it settled: once the kinetic
// energy stays below 1 % of its peak to the end of the run; a run that ends
// above that line, or with NaNs, never settled.
void measureExtremes(const std::vector<TickSample>& ticks, FeelMetrics& feel) {
  for (const TickSample& s : ticks) {
    if (s.fault == TickFault::kNotFinite && feel.finite) {
      feel.finite = false;
      feel.firstNonFiniteTick = s.tick;
    }
    if (s.overStretched > 0 && feel.overStretchedSpringTicks == 0) {
      feel.firstOverStretchTick = s.tick;
    }
    feel.overStretchedSpringTicks += s.overStretched;
    if (s.maxStretch > feel.maxStretch) {
      feel.maxStretch = s.maxStretch;
      feel.maxStretchTick = s.tick;
    }
    if (s.kinetic > feel.peakKinetic) {
      feel.peakKinetic = s.kinetic;
    }
  }
  if (!ticks.empty() && feel.finite && feel.peakKinetic > 0.0) {
    std::size_t last = ticks.size();
    while (last > 0 && !(ticks[last - 1].kinetic >= 0.01 * feel.peakKinetic)) {
      --last;
    }
    if (last < ticks.size()) {
      feel.settled = true;
      feel.settleTick = last > 0 ? ticks[last - 1].tick : 0;
    }
  }
}

// The swings of the wobble from the tick of the last push on.
SwingWindow swingWindow(const PushRun& run, FeelMetrics& feel) {
  const std::vector<TickSample>& ticks = run.ticks;
  std::size_t start = 0;
  while (start < ticks.size() && ticks[start].tick < run.lastPushTick) {
    ++start;
  }
  return start < ticks.size() ? measureSwings(ticks, start, feel) : SwingWindow();
}

}  // namespace

bool excitedModeWindowClosed(const PushRun& run) {
  FeelMetrics feel;
  const SwingWindow window = swingWindow(run, feel);
  return window.final && window.to != HUGE_VAL && !run.ticks.empty() &&
         window.to <= run.ticks.back().tick;
}

FeelMetrics measureFeel(const PushRun& run, double mass, double ks, double kd, double drag) {
  FeelMetrics feel;
  const std::vector<TickSample>& ticks = run.ticks;
  measureExtremes(ticks, feel);
  const SwingWindow window = swingWindow(run, feel);

  // The excited mode over the counted swings: before the first crossing the
  // push itself still shapes the ball, and its sharp start adds short-lived
  // fast modes that the swings no longer show; after the last one a growing
  // buzz or round-off would speak instead of the wobble.
  const double from = window.from >= 0.0 ? window.from : run.lastPushTick;
  const double to = window.to;
  double modeStiffness = 0.0, modeInertia = 0.0;
  for (const TickSample& s : ticks) {
    if (s.tick > from && s.tick <= to && std::isfinite(s.modeStiffness) &&
        std::isfinite(s.modeInertia)) {
      modeStiffness += s.modeStiffness;
      modeInertia += s.modeInertia;
    }
  }
  if (modeInertia > 0.0) {
    feel.excitedModeValue = mass * modeStiffness / modeInertia;
  }
  feel.excitedRoots =
      modeRoots(feel.excitedModeValue * ks / mass, feel.excitedModeValue * kd / mass, drag);
  return feel;
}
