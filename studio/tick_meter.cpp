#include "studio/tick_meter.h"

namespace {

constexpr unsigned kWindowMs = 1000;

}  // namespace

void TickMeter::tickAt(unsigned nowMs) {
  starts_.push_back(nowMs);
  ticksPerSecond(nowMs);  // drops what fell out of the window
}

double TickMeter::ticksPerSecond(unsigned nowMs) {
  // Differences modulo 2^32, so the wrap of the clock keeps the count right.
  while (!starts_.empty() && unsigned(nowMs - starts_.front()) >= kWindowMs) {
    starts_.pop_front();
  }
  if (starts_.size() < 2) {
    return 0.0;
  }
  const unsigned span = starts_.back() - starts_.front();
  return span == 0 ? 0.0 : double(starts_.size() - 1) * double(kWindowMs) / double(span);
}
