// ChartHistory: the chart's last 400 ticks of kinetic and elastic energy and
// of the most stretched and most compressed spring, oldest first, with the
// largest energy seen since the chart started, and the tick of each, so
// that a tick such as the alarm's can be found on it.
#pragma once

#include <array>
#include <cstddef>

#include "lab/sphere_figures.h"

class ChartHistory {
 public:
  static constexpr int kCapacity = 400;
  // The energy scale never reaches below this many decades under the peak
  // of the run, nor below kEnergyFloor itself: a ball at rest holds only
  // round-off (about 1e-13 at the defaults), which then draws flat on the
  // floor instead of filling the strip with noise. A second's keypad push
  // gives the default ball energies near 1e-3.
  static constexpr double kFloorDecades = 9.0;
  static constexpr double kEnergyFloor = 1e-9;

  struct Sample {
    double kinetic = 0.0;
    double elastic = 0.0;
    double maxStretch = 0.0;
    double minStretch = 0.0;
    long tick = -1;  // the tick the figures were measured after; -1: not given
  };

  void add(const SphereFigures& figures, long tick = -1);
  void clear();
  int size() const { return count_; }
  // i from 0 (the oldest kept) to size() - 1 (the newest).
  const Sample& at(int i) const {
    // next_ and count_ lie in 0..kCapacity, so the place does for every i in range.
    return samples_[std::size_t((next_ + kCapacity - count_ + i) % kCapacity)];
  }
  // The index (as at() counts) of the newest sample of `tick`; -1 when none
  // of those kept is, or tick is below 0.
  int indexOfTick(long tick) const;
  // The largest finite energy (kinetic or elastic) added since the last
  // clear, kept or not; 0 before any.
  double peakEnergy() const { return peak_; }

  // The range of log10 energy that the chart spans, in whole decades: from
  // the lowest finite positive value kept, raised to the floor, to the
  // highest, at least one decade. With nothing above the floor, the decade
  // above the floor.
  void energyDecades(double& low, double& high) const;
  // The largest finite stretch kept, at least `floor`.
  double largestStretch(double floor) const;
  // The stretch strip's range of log10 (stretch - 1) and (1 - compression),
  // in whole decades: from 1e-4 to the decade above the largest stretch
  // kept or MLF - 1, whichever is higher; `limit` is log10 (MLF - 1), NaN
  // when MLF is 1 or less (no line to draw).
  void stretchDecades(double maxLengthFactor, double& low, double& high, double& limit) const;

 private:
  std::array<Sample, kCapacity> samples_{};
  int next_ = 0;  // where the next sample goes
  int count_ = 0;
  double peak_ = 0.0;
};
