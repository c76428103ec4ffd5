// ChartHistory: the chart's last 400 ticks of kinetic and elastic energy and
// of the largest stretch, oldest first.
#pragma once

#include <array>

#include "lab/sphere_figures.h"

class ChartHistory {
 public:
  static constexpr int kCapacity = 400;

  struct Sample {
    double kinetic = 0.0;
    double elastic = 0.0;
    double maxStretch = 0.0;
  };

  void add(const SphereFigures& figures);
  void clear() { count_ = 0; }
  int size() const { return count_; }
  // i from 0 (the oldest kept) to size() - 1 (the newest).
  const Sample& at(int i) const { return samples_[(next_ + kCapacity - count_ + i) % kCapacity]; }

  // The range of log10 energy that the chart spans, over both series and
  // every finite positive value kept, widened to at least one decade; when
  // there is none, [-6, 0].
  void energyDecades(double& low, double& high) const;
  // The largest finite stretch kept, at least `floor`.
  double largestStretch(double floor) const;

 private:
  std::array<Sample, kCapacity> samples_{};
  int next_ = 0;  // where the next sample goes
  int count_ = 0;
};
