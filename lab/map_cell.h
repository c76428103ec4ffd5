// MapCell: the lab's answer for one cell of a map, as the verdict and the
// feel figures of one quivel-lab run give it, and its CSV row.
//
// The row, after the axis columns (ks, kd, drag, fd, mlf, nz, nxy or k, in
// the axes' order):
//
//   verdict                stable or unstable: the lab's whole verdict, the
//                          push run's outcome folded in
//   reason                 why not stable (StabilityVerdict::reasonKey:
//                          stiffness, damping, drag, run_not_finite, ...);
//                          empty when stable
//   run                    what the push run alone did: holds, non_finite
//                          (positions stopped being finite numbers) or
//                          over_stretched (a spring passed MLF)
//   largest_mode_per_tick  the factor the lattice's stiffest mode changes
//                          by each tick: below 1 it decays, above 1 it grows
//   settle_tick            the last tick with kinetic energy at or above 1 %
//                          of its peak; empty when the run never settled
//   swings                 lobes of the wobble above 5 % of the first
//   max_stretch            the longest spring over its rest length, over the
//                          whole run (nan once positions are not finite)
//   stiffness_ratio        the two bounds' left sides over their right
//   damping_ratio          sides: below 1 holds
//   masses, springs        the cell's lattice: 2 NZ NXY masses and their
//                          springs
//   c_max                  the largest eigenvalue of the lattice's
//                          stiffness matrix for unit springs (no unit)
//
// Numbers are written in their shortest exact text (shortest_number.h).
// The analysis and the run disagree where one says the cell holds and the
// other that it breaks: the bounds hold but the run broke, or a bound (or a
// setting) breaks and the run held to its end.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "lab/feel.h"
#include "lab/map_grid.h"
#include "lab/stability_verdict.h"

enum class RunOutcome { kHolds, kNotFinite, kOverStretched };

struct MapCell {
  int index = -1;  // the cell's number in the map; -1: not computed
  bool stable = false;
  std::string reason;  // reasonKey(); empty when stable
  RunOutcome run = RunOutcome::kHolds;
  double largestModePerTick = 0.0;
  bool settled = false;
  int settleTick = 0;
  int swings = 0;
  double maxStretch = 0.0;
  double stiffnessRatio = 0.0;
  double dampingRatio = 0.0;
  int masses = 0;  // the cell's lattice
  int springs = 0;
  double cMax = 0.0;

  bool done() const { return index >= 0; }
  // Before the run: the verdict was stable, or only the run made it unstable.
  bool analysisStable() const;
  bool runHolds() const { return run == RunOutcome::kHolds; }
  bool disagrees() const { return analysisStable() != runHolds(); }
};

// The cell's figures from one lab run: the verdict with the run folded in.
MapCell mapCellOf(int index, const StabilityVerdict& verdict, const FeelMetrics& feel);

const char* runOutcomeKey(RunOutcome run);  // "holds", "non_finite", "over_stretched"

// The header line and a cell's row, without a line end.
std::string mapCsvHeader(const MapGrid& grid);
std::string mapCsvRow(const MapGrid& grid, const MapCell& cell);

// A row back into a cell. The axis values must be those of one cell of the
// grid; its index is found from them. Fails with the reason.
Result<MapCell> parseMapCsvRow(const MapGrid& grid, const std::string& row);
