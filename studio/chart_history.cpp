#include "studio/chart_history.h"

#include <cmath>

void ChartHistory::add(const SphereFigures& f) {
  samples_[next_] = Sample{f.kinetic, f.elastic, f.maxStretch};
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) {
    ++count_;
  }
}

void ChartHistory::energyDecades(double& low, double& high) const {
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
  if (!any) {
    low = -6.0;
    high = 0.0;
    return;
  }
  low = std::floor(lo);
  high = std::ceil(hi);
  if (high - low < 1.0) {
    high = low + 1.0;
  }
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
