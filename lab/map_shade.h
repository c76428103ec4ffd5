// MapShade: the colour of a map's cell, the same in quivel-lab's PNG and in
// quivel-studio's panel. Stable cells run from pale to dark green as they
// take longer to come to rest; a stable cell still moving at the end is dark
// blue. Cells past a bound run from yellow to dark red as the stiffest mode
// grows faster per tick, on a log scale up to the fastest cell of the map.
// Purple: the bounds hold but the push broke the ball. Grey: a setting no KS
// or KD can mend (DRAG, KS or KD out of range, MLF, FD, a non-finite value).
#pragma once

#include "lab/map_table.h"

struct Rgb {
  int r = 0, g = 0, b = 0;  // 0 ... 255
};

enum class CellKind { kStable, kStillMoving, kGrows, kRunBreaks, kSettingBreaks };

CellKind cellKind(const MapCell& cell);

// The ranges the shades span over one map's finished cells.
struct MapShades {
  int settleLow = 0, settleHigh = 0;                  // settle ticks of the stable cells
  double growthHigh = 1.0;                            // the fastest growth per tick past a bound
  bool any[5] = {false, false, false, false, false};  // by CellKind

  bool has(CellKind kind) const { return any[int(kind)]; }
};

MapShades mapShades(const MapTable& table);
Rgb cellColour(const MapCell& cell, const MapShades& shades);

// The ends of each ramp and the flat colours, for a legend.
namespace mapPalette {
constexpr Rgb kStableFast{199, 233, 180};
constexpr Rgb kStableSlow{35, 132, 67};
constexpr Rgb kStillMoving{30, 60, 110};
constexpr Rgb kGrowSlow{254, 217, 118};
constexpr Rgb kGrowFast{165, 15, 21};
constexpr Rgb kRunBreaks{140, 90, 190};
constexpr Rgb kSettingBreaks{175, 175, 175};
}  // namespace mapPalette
