/*
 * Keeps a ring of samples that add() overwrites oldest first once it is full, and derives the
 * chart's scales from it. The range methods rescan the kept samples through at() at each call,
 * while the peak is a running maximum that outlives the samples it came from.
 */
#include "studio/chart_history.h"

#include <cmath>

void ChartHistory::add(const SphereFigures& f, long tick) {
  samples_[std::size_t(next_)] = Sample{f.kinetic, f.elastic, f.maxStretch, f.minStretch, tick};
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) {
    ++count_;
  }
  for (double e : {f.kinetic, f.elastic}) {
    if (std::isfinite(e) && e > peak_) {
      peak_ = e;
    }
  }
}

int ChartHistory::indexOfTick(long tick) const {
  if (tick < 0) {
    return -1;
  }
  for (int i = count_ - 1; i >= 0; --i) {
    if (at(i).tick == tick) {
      return i;
    }
  }
  return -1;
}

// next_ may stay where it is: at() counts back from it by count_, so old samples become
// unreachable.
void ChartHistory::clear() {
  count_ = 0;
  peak_ = 0.0;
}

void ChartHistory::energyDecades(double& low, double& high) const {
  double floor = std::log10(kEnergyFloor);
  if (peak_ > 0.0) {
    // A peak of 1e3 lifts the floor to 3 - 9 = -6; one of 1e-3 would give -12, so -9 stands.
    floor = std::fmax(floor, std::floor(std::log10(peak_) - kFloorDecades));
  }
  bool any = false;
  double lo = 0.0, hi = 0.0;
  for (int i = 0; i < count_; ++i) {
    for (double e : {at(i).kinetic, at(i).elastic}) {
      if (!(e > 0.0) || !std::isfinite(e)) {
        continue;  // zero has no logarithm; a blown-up ball has no scale
      }
      const double d = std::log10(e);
      lo = any ? std::fmin(lo, d) : d;
      hi = any ? std::fmax(hi, d) : d;
      any = true;
    }
  }
  low = any ? std::fmax(std::floor(lo), floor) : floor;
  high = any ? std::fmax(std::ceil(hi), low + 1.0) : low + 1.0;
}

double ChartHistory::largestStretch(double floor) const {
  double largest = floor;
  for (int i = 0; i < count_; ++i) {
    const double s = at(i).maxStretch;
    if (std::isfinite(s) && s > largest) {
      largest = s;
    }
  }
  return largest;
}

void ChartHistory::stretchDecades(double maxLengthFactor, double& low, double& high,
                                  double& limit) const {
  const auto logOf = [](double v) { return v > 0.0 ? std::log10(v) : NAN; };
  limit = logOf(maxLengthFactor - 1.0);
  low = -4.0;
  // fmax passes over a NaN operand. The 0.01 keeps a limit on a whole decade below the top: MLF 2
  // gives 0, so high is 1.
  high = std::ceil(std::fmax(logOf(largestStretch(1.0) - 1.0), limit) + 0.01);
  if (!std::isfinite(high)) {
    high = 1.0;
  }
}
