/*
 * Builds a MapCell from a run's verdict and feel figures, writes it as a CSV row and reads such a
 * row back. Fields are known by position alone, the axis values first and the figures after them,
 * so the header, mapCsvRow and parseMapCsvRow must keep one order. The cell's index is not
 * written: the parser rebuilds it from the axis values, then writes the cell again and accepts the
 * row only if the text is identical.
 */
#include "lab/map_cell.h"

#include <cmath>
#include <sstream>

#include "lab/shortest_number.h"

namespace {

constexpr const char* kFigureColumns =
    "verdict,reason,run,largest_mode_per_tick,settle_tick,swings,max_stretch,stiffness_ratio,"
    "damping_ratio,masses,springs,c_max";
// The number of names in kFigureColumns; parseMapCsvRow uses it to check a row's length before
// indexing into it.
constexpr int kFigureCount = 12;

std::vector<std::string> splitFields(const std::string& row) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(row);
  while (std::getline(in, field, ',')) {
    fields.push_back(field);
  }
  // getline yields nothing after a final comma, so the empty last field is added here: "a," gives
  // "a" and "".
  if (!row.empty() && row.back() == ',') {
    fields.emplace_back();
  }
  return fields;
}

bool parseRun(const std::string& text, RunOutcome& run) {
  for (RunOutcome r : {RunOutcome::kHolds, RunOutcome::kNotFinite, RunOutcome::kOverStretched}) {
    if (text == runOutcomeKey(r)) {
      run = r;
      return true;
    }
  }
  return false;
}

}  // namespace

bool MapCell::analysisStable() const {
  // Compared as text, so these must stay spelled as reasonKey() writes them; otherwise a cell that
  // only the run broke would count against the analysis.
  return stable || reason == "run_not_finite" || reason == "run_over_stretched";
}

MapCell mapCellOf(int index, const StabilityVerdict& v, const FeelMetrics& feel) {
  MapCell cell;
  cell.index = index;
  cell.stable = v.stable();
  cell.reason = v.reasonKey();
  // Not finite is tested first, so a run that also over-stretched a spring is recorded as
  // kNotFinite.
  cell.run = !feel.finite                        ? RunOutcome::kNotFinite
             : feel.overStretchedSpringTicks > 0 ? RunOutcome::kOverStretched
                                                 : RunOutcome::kHolds;
  cell.largestModePerTick = v.largestMode.decayPerTick;
  cell.settled = feel.settled;
  // Zero when unsettled, the same value a cell read back from an empty field has.
  cell.settleTick = feel.settled ? feel.settleTick : 0;
  cell.swings = feel.swings;
  cell.maxStretch = feel.maxStretch;
  cell.stiffnessRatio = v.margin.stiffnessRatio;
  cell.dampingRatio = v.margin.dampingRatio;
  cell.masses = v.massCount;
  cell.springs = v.springCount;
  cell.cMax = v.margin.cMax;
  return cell;
}

const char* runOutcomeKey(RunOutcome run) {
  switch (run) {
    case RunOutcome::kHolds:
      return "holds";
    case RunOutcome::kNotFinite:
      return "non_finite";
    case RunOutcome::kOverStretched:
      return "over_stretched";
  }
  return "holds";
}

std::string mapCsvHeader(const MapGrid& grid) {
  std::string header;
  for (const MapAxis& axis : grid.axes) {
    header += std::string(axis.column()) + ",";
  }
  return header + kFigureColumns;
}

std::string mapCsvRow(const MapGrid& grid, const MapCell& c) {
  std::string row;
  for (std::size_t a = 0; a < grid.axes.size(); ++a) {
    row += grid.axes[a].valueText(grid.position(c.index, a)) + ",";
  }
  row += std::string(c.stable ? "stable" : "unstable") + "," + c.reason + "," +
         runOutcomeKey(c.run) + "," + shortestDouble(c.largestModePerTick) + "," +
         (c.settled ? std::to_string(c.settleTick) : "") + "," + std::to_string(c.swings) + "," +
         shortestDouble(c.maxStretch) + "," + shortestDouble(c.stiffnessRatio) + "," +
         shortestDouble(c.dampingRatio) + "," + std::to_string(c.masses) + "," +
         std::to_string(c.springs) + "," + shortestDouble(c.cMax);
  return row;
}

Result<MapCell> parseMapCsvRow(const MapGrid& grid, const std::string& row) {
  const std::vector<std::string> f = splitFields(row);
  const std::size_t axes = grid.axes.size();
  if (f.size() != axes + kFigureCount) {
    return Result<MapCell>::failed("a row of " + std::to_string(f.size()) + " fields, not " +
                                   std::to_string(axes + kFigureCount));
  }
  MapCell c;
  int index = 0;
  for (std::size_t a = 0; a < axes; ++a) {
    const int p = grid.axes[a].positionOf(f[a]);
    if (p < 0) {
      return Result<MapCell>::failed(std::string(grid.axes[a].name()) + " " + f[a] +
                                     " is no value of this map's axis");
    }
    // The last axis varies fastest: with 3 and 4 cells along two axes, positions 2 and 1 give 2 *
    // 4 + 1 = 9.
    index = index * grid.along(a) + p;
  }
  c.index = index;
  const std::string* fig = f.data() + axes;
  c.stable = fig[0] == "stable";
  c.reason = fig[1];
  c.settled = !fig[4].empty();
  // Any verdict but "stable" has left c.stable false, so "unstable" is checked by name. A reason
  // must be present exactly when the cell is unstable.
  const bool ok = (c.stable || fig[0] == "unstable") && c.stable == c.reason.empty() &&
                  parseRun(fig[2], c.run) && readDouble(fig[3], c.largestModePerTick) &&
                  (!c.settled || readInt(fig[4], c.settleTick)) && readInt(fig[5], c.swings) &&
                  readDouble(fig[6], c.maxStretch) && readDouble(fig[7], c.stiffnessRatio) &&
                  readDouble(fig[8], c.dampingRatio) && readInt(fig[9], c.masses) &&
                  readInt(fig[10], c.springs) && readDouble(fig[11], c.cMax);
  // A row is the map's only if writing the cell again gives it back.
  if (!ok || mapCsvRow(grid, c) != row) {
    return Result<MapCell>::failed("a row that this map's cells do not write: \"" + row + "\"");
  }
  return c;
}
