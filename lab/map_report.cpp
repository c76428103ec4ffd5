#include "lab/map_report.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "lab/shortest_number.h"

namespace {

nlohmann::json number(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// "stiffness 800, damping 200": the unstable cells by reason, in key order.
std::string reasonCounts(const MapTable& table) {
  std::map<std::string, int> counts;
  for (const MapCell& c : table.cells) {
    if (c.done() && !c.stable) {
      ++counts[c.reason];
    }
  }
  std::string text;
  for (const auto& kv : counts) {
    text += (text.empty() ? "" : ", ") + kv.first + " " + std::to_string(kv.second);
  }
  return text;
}

std::string axesText(const MapGrid& grid) {
  std::string text;
  for (const MapAxis& a : grid.axes) {
    text += (text.empty() ? "" : " ") + a.text();
  }
  return text;
}

nlohmann::json rowJson(const MapGrid& grid, const MapCell& c) {
  nlohmann::json row;
  for (std::size_t a = 0; a < grid.axes.size(); ++a) {
    row[grid.axes[a].column()] = grid.axes[a].value(grid.position(c.index, a));
  }
  row["verdict"] = c.stable ? "stable" : "unstable";
  row["reason"] = c.reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.reason);
  row["run"] = runOutcomeKey(c.run);
  row["largest_mode_per_tick"] = number(c.largestModePerTick);
  row["settle_tick"] = c.settled ? nlohmann::json(c.settleTick) : nlohmann::json(nullptr);
  row["swings"] = c.swings;
  row["max_stretch"] = number(c.maxStretch);
  row["stiffness_ratio"] = number(c.stiffnessRatio);
  row["damping_ratio"] = number(c.dampingRatio);
  row["disagrees"] = c.disagrees();
  return row;
}

}  // namespace

void writeMapSummary(std::FILE* out, const MapTable& t, const MapLattice& lattice) {
  const SphereConfig& c = t.grid.base;
  const int done = t.cellsDone(), stable = t.stableCount();
  std::fprintf(out, "map: %s, %d cells", axesText(t.grid).c_str(), t.grid.cellCount());
  if (!t.shard.whole()) {
    std::fprintf(out, "; shard %d/%d: %d of them", t.shard.index, t.shard.count, t.cellsHeld());
  }
  std::fprintf(out, "\n");
  std::fprintf(out, "config: NZ %d, NXY %d, FD %s, KS %s, KD %s, MLF %s, STMM %d, DRAG %s\n", c.nz,
               c.nxy, shortestFloat(c.forceDamp).c_str(), shortestFloat(c.ks).c_str(),
               shortestFloat(c.kd).c_str(), shortestFloat(c.maxLengthFactor).c_str(),
               c.stretchedToMaxMode, shortestFloat(c.drag).c_str());
  std::fprintf(out, "lattice: %d masses of %g, %d springs, c_max %.4f; push %d ticks, then %d\n",
               lattice.massCount, lattice.pointMass, lattice.springCount, lattice.cMax,
               t.grid.script.pushTicks, t.grid.script.freeTicks);
  const std::string reasons = reasonCounts(t);
  std::fprintf(out, "cells: %d stable, %d unstable%s%s%s\n", stable, done - stable,
               reasons.empty() ? "" : " (", reasons.c_str(), reasons.empty() ? "" : ")");
  std::fprintf(out, "disagreements: %d (cells where the push run and the analysis differ)\n",
               t.disagreements());
}

std::string mapJson(const MapTable& t, const MapLattice& lattice) {
  using nlohmann::json;
  const SphereConfig& c = t.grid.base;
  json axes = json::array();
  for (const MapAxis& a : t.grid.axes) {
    axes.push_back({{"key", a.name()}, {"from", a.from}, {"to", a.to}, {"count", a.count}});
  }
  json rows = json::array();
  for (const MapCell& cell : t.cells) {
    if (cell.done()) {
      rows.push_back(rowJson(t.grid, cell));
    }
  }
  const int done = t.cellsDone(), stable = t.stableCount();
  json j = {
      {"map", t.grid.identity()},
      {"axes", axes},
      {"settings",
       {{"NZ", c.nz},
        {"NXY", c.nxy},
        {"FD", c.forceDamp},
        {"KS", c.ks},
        {"KD", c.kd},
        {"MLF", c.maxLengthFactor},
        {"STMM", c.stretchedToMaxMode},
        {"DRAG", c.drag}}},
      {"push", {{"push_ticks", t.grid.script.pushTicks}, {"free_ticks", t.grid.script.freeTicks}}},
      {"lattice",
       {{"c_max", number(lattice.cMax)},
        {"masses", lattice.massCount},
        {"springs", lattice.springCount},
        {"point_mass", lattice.pointMass},
        {"softening", lattice.softening}}},
      {"cells", t.grid.cellCount()},
      {"stable", stable},
      {"unstable", done - stable},
      {"disagreements", t.disagreements()},
      {"rows", rows}};
  return j.dump(2);
}
