/*
 * Turns finished cells into colours in two passes. mapShades must run first over the whole table,
 * because the ranges it gathers decide where a cell falls on its ramp. cellColour then picks by
 * cellKind, blending between two ends for stable and growing cells and taking a flat colour for
 * the rest.
 */
#include "lab/map_shade.h"

#include <algorithm>
#include <cmath>

namespace {

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  t = std::max(0.0, std::min(1.0, t));
  return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
          int(std::lround(a.b + (b.b - a.b) * t))};
}

}  // namespace

CellKind cellKind(const MapCell& c) {
  if (c.stable) {
    return c.settled ? CellKind::kStable : CellKind::kStillMoving;
  }
  if (c.reason == "stiffness" || c.reason == "damping") {
    return CellKind::kGrows;
  }
  return c.analysisStable() ? CellKind::kRunBreaks : CellKind::kSettingBreaks;
}

MapShades mapShades(const MapTable& table) {
  MapShades s;
  bool first = true;
  for (const MapCell& c : table.cells) {
    if (!c.done()) {
      continue;
    }
    const CellKind kind = cellKind(c);
    s.any[int(kind)] = true;
    if (kind == CellKind::kStable) {
      s.settleLow = first ? c.settleTick : std::min(s.settleLow, c.settleTick);
      s.settleHigh = first ? c.settleTick : std::max(s.settleHigh, c.settleTick);
      first = false;
    } else if (kind == CellKind::kGrows && std::isfinite(c.largestModePerTick)) {
      s.growthHigh = std::max(s.growthHigh, c.largestModePerTick);
    }
  }
  return s;
}

Rgb cellColour(const MapCell& c, const MapShades& s) {
  using namespace mapPalette;
  switch (cellKind(c)) {
    case CellKind::kStable: {
      const int span = s.settleHigh - s.settleLow;
      return mix(kStableFast, kStableSlow,
                 span > 0 ? double(c.settleTick - s.settleLow) / span : 0.0);
    }
    case CellKind::kStillMoving:
      return kStillMoving;
    case CellKind::kGrows: {
      // A growth that is not finite counts as the map's fastest. With growthHigh at 4, a growth of
      // 2 gives log 2 / log 4 = 0.5, midway along the ramp. With growthHigh still at 1 the log is
      // 0, so the pale end is taken instead of dividing by it.
      const double g = std::isfinite(c.largestModePerTick) ? c.largestModePerTick : s.growthHigh;
      const double top = std::log(s.growthHigh);
      return mix(kGrowSlow, kGrowFast, top > 0.0 ? std::log(std::max(g, 1.0)) / top : 0.0);
    }
    case CellKind::kRunBreaks:
      return kRunBreaks;
    case CellKind::kSettingBreaks:
      return kSettingBreaks;
  }
  return kSettingBreaks;
}
