/*
 * Turns a computed map table into two reports: a few lines of text for a stream and a JSON
 * document returned as a string. Both take their settings and counts from the table and its grid,
 * and one entry for each lattice already built, so the lattices must be built before either is
 * called. Both give the size of the whole grid next to counts of the cells done, so on a partly
 * computed map stable and unstable need not add up to that size.
 */
#include "lab/map_report.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "lab/shortest_number.h"

namespace {

// JSON has no infinity or NaN, so such a value becomes null; a reader must not take null for zero.
nlohmann::json number(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// "stiffness 800, damping 200": the unstable cells by reason, in key order.
std::string reasonCounts(const MapTable& table) {
  std::map<std::string, int> counts;
  for (const MapCell& c : table.cells) {
    // An unfinished cell is passed over here, so it cannot be counted as an unstable one.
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
    const MapAxis& axis = grid.axes[a];
    const float v = axis.value(grid.position(c.index, a));
    // A lattice axis is cast so that it reads 8 and not 8.0. Other values widen from float to
    // double, so 0.1f comes out as 0.10000000149011612.
    row[axis.column()] = axis.lattice() ? nlohmann::json(int(v)) : nlohmann::json(v);
  }
  row["verdict"] = c.stable ? "stable" : "unstable";
  row["reason"] = c.reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(c.reason);
  row["run"] = runOutcomeKey(c.run);
  row["largest_mode_per_tick"] = number(c.largestModePerTick);
  // Null keeps a cell that did not settle apart from one that settled at some tick, 0 included.
  row["settle_tick"] = c.settled ? nlohmann::json(c.settleTick) : nlohmann::json(nullptr);
  row["swings"] = c.swings;
  row["max_stretch"] = number(c.maxStretch);
  row["stiffness_ratio"] = number(c.stiffnessRatio);
  row["damping_ratio"] = number(c.dampingRatio);
  row["masses"] = c.masses;
  row["springs"] = c.springs;
  row["c_max"] = number(c.cMax);
  row["disagrees"] = c.disagrees();
  return row;
}

// "; shard 2/4: 6 of them, 24.9 % of the cost, the costliest shard 25.3 %"
std::string shardText(const MapTable& t) {
  const std::vector<int> owner = t.grid.shardOwners(t.shard.count);
  // One slot more than there are shards, because a shard's own number is the index, up to and
  // including the count.
  std::vector<double> cost(std::size_t(t.shard.count) + 1, 0.0);
  double total = 0.0;
  // The whole grid is costed, not just this shard's cells, since the shares are of the full map.
  // With costs 10, 30, 20 and 40, shard 2 of 4 reports 30.0 % and the costliest 40.0 %.
  for (std::size_t i = 0; i < owner.size(); ++i) {
    const double c = double(t.grid.cellCost(int(i)));
    cost[std::size_t(owner[i])] += c;
    total += c;
  }
  const double costliest = *std::max_element(cost.begin(), cost.end());
  char text[160];
  // Returning here also keeps the percentages below from dividing zero by zero.
  if (!(total > 0.0)) {  // no ticks: nothing costs anything
    std::snprintf(text, sizeof text, "; shard %d/%d: %d of them", t.shard.index, t.shard.count,
                  t.cellsHeld());
    return text;
  }
  std::snprintf(text, sizeof text,
                "; shard %d/%d: %d of them, %.1f %% of the cost, the costliest "
                "shard %.1f %%",
                t.shard.index, t.shard.count, t.cellsHeld(),
                100.0 * cost[std::size_t(t.shard.index)] / total, 100.0 * costliest / total);
  return text;
}

nlohmann::json latticeJson(const MapLattice& l) {
  return {{"nz", l.nz},
          {"nxy", l.nxy},
          {"c_max", number(l.cMax)},
          {"masses", l.massCount},
          {"springs", l.springCount},
          {"point_mass", l.pointMass},
          {"softening", l.softening}};
}

}  // namespace

void writeMapSummary(std::FILE* out, const MapTable& t, const MapLattices& lattices) {
  const SphereConfig& c = t.grid.base;
  const int done = t.cellsDone(), stable = t.stableCount();
  std::fprintf(out, "map: %s, %d cells%s\n", axesText(t.grid).c_str(), t.grid.cellCount(),
               t.shard.whole() ? "" : shardText(t).c_str());
  std::fprintf(out, "config: NZ %d, NXY %d, FD %s, KS %s, KD %s, MLF %s, STMM %d, DRAG %s\n", c.nz,
               c.nxy, shortestFloat(c.forceDamp).c_str(), shortestFloat(c.ks).c_str(),
               shortestFloat(c.kd).c_str(), shortestFloat(c.maxLengthFactor).c_str(),
               c.stretchedToMaxMode, shortestFloat(c.drag).c_str());
  // The push and free ticks stand on these lines, so they are not printed if no lattice was built.
  for (const MapLattice* l : lattices.built()) {
    std::fprintf(out, "lattice: ");
    // With a single lattice the config line above already gives NZ and NXY.
    if (t.grid.latticeVaries()) {
      std::fprintf(out, "NZ %d NXY %d, ", l->nz, l->nxy);
    }
    std::fprintf(out, "%d masses of %g, %d springs, c_max %.4f; push %d ticks, then %d\n",
                 l->massCount, l->pointMass, l->springCount, l->cMax, t.grid.script.pushTicks,
                 t.grid.script.freeTicks);
  }
  const std::string reasons = reasonCounts(t);
  // Without reasons the brackets vanish too: "12 stable, 0 unstable".
  std::fprintf(out, "cells: %d stable, %d unstable%s%s%s\n", stable, done - stable,
               reasons.empty() ? "" : " (", reasons.c_str(), reasons.empty() ? "" : ")");
  std::fprintf(out, "disagreements: %d (cells where the push run and the analysis differ)\n",
               t.disagreements());
}

std::string mapJson(const MapTable& t, const MapLattices& lattices) {
  using nlohmann::json;
  const SphereConfig& c = t.grid.base;
  json axes = json::array();
  for (const MapAxis& a : t.grid.axes) {
    json values = json::array();
    for (int i = 0; i < a.count; ++i) {
      values.push_back(a.lattice() ? json(int(a.value(i))) : json(a.value(i)));
    }
    axes.push_back({{"key", a.name()},
                    {"text", a.text()},
                    {"from", a.from},
                    {"to", a.to},
                    {"count", a.count},
                    {"values", values}});
  }
  json lattice = json::array();
  for (const MapLattice* l : lattices.built()) {
    lattice.push_back(latticeJson(*l));
  }
  json rows = json::array();
  for (const MapCell& cell : t.cells) {
    // Rows hold finished cells only, so there can be fewer of them than "cells" says; each row
    // carries its own axis values.
    if (cell.done()) {
      rows.push_back(rowJson(t.grid, cell));
    }
  }
  const int done = t.cellsDone(), stable = t.stableCount();
  // The key depends on the grid: "lattices" with an array when an axis changes the lattice,
  // otherwise "lattice" with one object. If none was built the empty array is written instead, so
  // element 0 is not read from it. The library sorts object keys, so the output does not follow
  // the order written here.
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
      {t.grid.latticeVaries() ? "lattices" : "lattice",
       t.grid.latticeVaries() || lattice.empty() ? lattice : lattice[0]},
      {"cells", t.grid.cellCount()},
      {"stable", stable},
      {"unstable", done - stable},
      {"disagreements", t.disagreements()},
      {"rows", rows}};
  // Indented by two spaces, with no newline at the end; dump throws if a string is not valid
  // UTF-8.
  return j.dump(2);
}
