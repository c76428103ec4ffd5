/*
 * Keeps at most one background map around the current setting and decides, for each configuration
 * given, whether that map still serves. While covers() holds, follow() leaves the job running;
 * otherwise it drops it, then either records a refusal in mapped_ or starts a job on a new grid.
 * Hiding clears both, so the first follow() after showing decides afresh.
 */
#include "studio/setting_map.h"

#include <algorithm>
#include <cmath>

namespace {

MapAxis axisAround(MapKey key, float value) {
  MapAxis axis;
  axis.key = key;
  // KS 8 gives an axis from 2 to 14, with 8 at its midpoint.
  axis.from = 0.25f * value;
  axis.to = 1.75f * value;
  axis.count = SettingMap::kCells;
  return axis;
}

bool within(const MapAxis& axis, float value) {
  return value >= std::min(axis.from, axis.to) && value <= std::max(axis.from, axis.to);
}

// Everything but KS and KD, which the map's axes span.
bool sameOtherwise(const SphereConfig& a, const SphereConfig& b) {
  return a.nz == b.nz && a.nxy == b.nxy && a.forceDamp == b.forceDamp &&
         a.maxLengthFactor == b.maxLengthFactor && a.stretchedToMaxMode == b.stretchedToMaxMode &&
         a.drag == b.drag;
}

}  // namespace

SettingMap::SettingMap(int threads, const PushScript& script)
    : threads_(std::max(1, threads)), script_(script) {}

SettingMap::~SettingMap() = default;

MapGrid SettingMap::gridAround(const SphereConfig& config) {
  MapGrid grid;
  grid.base = config;
  grid.axes = {axisAround(MapKey::kKs, config.ks),
               axisAround(MapKey::kKd, std::max(config.kd, 0.01f))};
  return grid;
}

void SettingMap::setShown(bool shown) {
  shown_ = shown;
  if (!shown) {
    job_.reset();
    mapped_ = Outcome();
  }
}

bool SettingMap::covers(const SphereConfig& config) const {
  // grid_ outlives a dropped job, so job_ is tested first: a stale window must not count as
  // covering.
  return job_ && sameOtherwise(grid_.base, config) && within(grid_.axes[0], config.ks) &&
         within(grid_.axes[1], config.kd);
}

void SettingMap::follow(const SphereConfig& config) {
  // Taken even when no new map starts, so the mark still moves.
  setting_ = config;
  if (!shown_ || covers(config)) {
    return;
  }
  job_.reset();  // the old map stops before the new one starts
  mapped_ = Outcome();
  // The low bit is set in 1 and 3 but not in 2.
  if ((config.stretchedToMaxMode & 1) != 0) {
    mapped_ = Outcome::failed("no map for STMM " + std::to_string(config.stretchedToMaxMode) +
                              ": its cells would draw on the ball's random sequence");
    return;
  }
  // Infinity passes both comparisons; isfinite is what refuses it.
  if (!(config.ks > 0.0f) || !(config.kd >= 0.0f) || !std::isfinite(config.ks) ||
      !std::isfinite(config.kd)) {
    mapped_ = Outcome::failed("no map around KS or KD that is not a positive number");
    return;
  }
  grid_ = gridAround(config);
  grid_.script = script_;
  job_ = std::make_unique<MapJob>(grid_, threads_);
  ++started_;
}
