/*
 * Turns one or two axes into numbered cells, shares those cells among shards by cost, and writes
 * the map as a line of text that can be read back. Cell numbers are the common currency: position
 * splits one into an index per axis, cellConfig turns these into settings, and cellCost weighs the
 * settings for shardOwners. Parsing checks itself against writing, since a line is accepted only
 * if writing the parsed map gives the same line again.
 */
#include "lab/map_grid.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <sstream>
#include <utility>

#include "lab/shortest_number.h"

namespace {

constexpr const char* kIdentityStart = "quivel-lab map: axes ";

// The configuration's eight values, in quivel.cfg's log order.
std::string configText(const SphereConfig& c) {
  return "NZ " + std::to_string(c.nz) + " NXY " + std::to_string(c.nxy) + " FD " +
         shortestFloat(c.forceDamp) + " KS " + shortestFloat(c.ks) + " KD " + shortestFloat(c.kd) +
         " MLF " + shortestFloat(c.maxLengthFactor) + " STMM " +
         std::to_string(c.stretchedToMaxMode) + " DRAG " + shortestFloat(c.drag);
}

bool parseConfigText(const std::string& text, SphereConfig& c) {
  std::istringstream in(text);
  std::string key, value;
  const char* const order[] = {"NZ", "NXY", "FD", "KS", "KD", "MLF", "STMM", "DRAG"};
  for (const char* expected : order) {
    // Keys must come in exactly this order. On failure c may already hold some of the values, so
    // callers pass a configuration they can throw away.
    if (!(in >> key >> value) || key != expected) {
      return false;
    }
    const bool ok = key == "NZ"     ? readInt(value, c.nz)
                    : key == "NXY"  ? readInt(value, c.nxy)
                    : key == "STMM" ? readInt(value, c.stretchedToMaxMode)
                    : key == "FD"   ? readFloat(value, c.forceDamp)
                    : key == "KS"   ? readFloat(value, c.ks)
                    : key == "KD"   ? readFloat(value, c.kd)
                    : key == "MLF"  ? readFloat(value, c.maxLengthFactor)
                                    : readFloat(value, c.drag);
    if (!ok) {
      return false;
    }
  }
  // A word left over after the eighth value makes the text invalid.
  return !(in >> key);
}

// "name N" with a count of ticks.
bool parseCount(const std::string& part, const char* name, int& out) {
  // The space belongs to the prefix, so "ticks 2000" with the name "ticks" leaves "2000" for
  // readInt.
  const std::string prefix = std::string(name) + " ";
  return part.compare(0, prefix.size(), prefix) == 0 && readInt(part.substr(prefix.size()), out) &&
         out >= 0;
}

}  // namespace

int MapGrid::along(std::size_t axis) const {
  // An absent axis counts as 1, which lets cellCount and position handle a line and a grid with
  // the same arithmetic.
  return axis < axes.size() ? axes[axis].count : 1;
}

int MapGrid::cellCount() const {
  return along(0) * along(1);
}

int MapGrid::position(int cell, std::size_t axis) const {
  // With 36 by 46 cells, cell 100 is at 100 / 46 = 2 on the first axis and 100 % 46 = 8 on the
  // second. With one axis the divisor is 1, so the first index is the cell itself and the second
  // is 0.
  return axis == 0 ? cell / along(1) : cell % along(1);
}

SphereConfig MapGrid::cellConfig(int cell) const {
  SphereConfig config = base;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    axes[a].apply(position(cell, a), config);
  }
  return config;
}

bool MapGrid::latticeVaries() const {
  for (const MapAxis& a : axes) {
    if (a.lattice()) {
      return true;
    }
  }
  return false;
}

std::int64_t MapGrid::cellCost(int cell) const {
  const SphereConfig c = cellConfig(cell);
  // The lattice's springs: 2 NXY NZ between the shells, 2 NXY (3 NZ - 2) on them.
  const std::int64_t springs = 2 * std::int64_t(c.nxy) * (4 * std::int64_t(c.nz) - 2);
  // For NZ 10 and NXY 10 the springs are 20 * 38 = 760; with 20 push ticks and 2000 free ticks the
  // cost is 760 * 2020 = 1535200. The sum and the product are both taken in 64 bits.
  return springs * (std::int64_t(script.pushTicks) + script.freeTicks);
}

// Hands out cells from the costliest down, each to the shard with the least load. With costs 5, 4,
// 3, 3 and two shards, cell 0 goes to shard 1, cell 1 to shard 2, cell 2 to shard 2 (4 against 5)
// and cell 3 to shard 1 (5 against 7), for loads of 8 and 7.
std::vector<int> MapGrid::shardOwners(int count) const {
  const int cells = cellCount();
  std::vector<int> owner(static_cast<std::size_t>(cells), 1);
  if (count <= 1) {
    return owner;
  }
  std::vector<std::int64_t> cost(owner.size());
  std::vector<int> order(owner.size());
  for (int i = 0; i < cells; ++i) {
    cost[std::size_t(i)] = cellCost(i);
    order[std::size_t(i)] = i;
  }
  // The sort must be stable: equal costs then stay in cell order, and separate runs of the program
  // reach the same division.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cost[std::size_t(a)] > cost[std::size_t(b)]; });
  // The least loaded shard on top; among equals the lowest-numbered.
  using Load = std::pair<std::int64_t, int>;
  // Pairs compare by load first and shard number second, and std::greater puts the smallest pair
  // on top.
  std::priority_queue<Load, std::vector<Load>, std::greater<Load>> loads;
  for (int s = 1; s <= count; ++s) {
    loads.push({0, s});
  }
  for (int cell : order) {
    Load least = loads.top();
    loads.pop();
    owner[std::size_t(cell)] = least.second;
    least.first += cost[std::size_t(cell)];
    loads.push(least);
  }
  return owner;
}

std::vector<int> MapGrid::shardCells(const MapShard& shard) const {
  const std::vector<int> owner = shardOwners(shard.count);
  std::vector<int> cells;
  for (std::size_t i = 0; i < owner.size(); ++i) {
    // Walking the owners by cell number gives an ascending list. It can be empty, as it must be
    // for some shard when there are more shards than cells.
    if (owner[i] == shard.index) {
      cells.push_back(int(i));
    }
  }
  return cells;
}

std::string MapGrid::identity() const {
  std::string line = kIdentityStart;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    line += (a > 0 ? " " : "") + axes[a].text();
  }
  return line + "; config " + configText(base) + "; push-ticks " +
         std::to_string(script.pushTicks) + "; ticks " + std::to_string(script.freeTicks);
}

std::string mapIdentityLine(const MapGrid& grid, const MapShard& shard) {
  std::string line = grid.identity();
  if (!shard.whole()) {
    line += "; shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count);
  }
  return line;
}

Outcome parseMapShard(const std::string& text, MapShard& shard) {
  const std::size_t slash = text.find('/');
  // Parsed into a local first, so the caller's shard is unchanged on failure. "2/4" gives index 2
  // and count 4, while "0/4" and "5/4" are refused.
  MapShard s;
  if (slash == std::string::npos || !readInt(text.substr(0, slash), s.index) ||
      !readInt(text.substr(slash + 1), s.count) || s.count < 1 || s.index < 1 ||
      s.index > s.count) {
    return Outcome::failed("a shard is I/N with 1 <= I <= N, not \"" + text + "\"");
  }
  shard = s;
  return {};
}

std::string mapGridProblem(const std::vector<MapAxis>& axes) {
  if (axes.empty() || axes.size() > 2) {
    return "a map has one axis or two";
  }
  // Two axes that set the same value would overwrite each other in cellConfig. Equal keys and K
  // beside NZ or NXY are both caught here, with a message for each.
  if (axes.size() == 2 && axes[0].touches(axes[1].key)) {
    return axes[0].key == axes[1].key
               ? std::string("the two axes are both ") + axes[0].name()
               : std::string("K sets NZ and NXY both: it takes no ") +
                     (axes[0].key == MapKey::kK ? axes[1].name() : axes[0].name()) +
                     " axis beside it";
  }
  const long cells = long(axes[0].count) * (axes.size() == 2 ? axes[1].count : 1);
  if (cells > kMaxMapCells) {
    return "a map has at most " + std::to_string(kMaxMapCells) + " cells, not " +
           std::to_string(cells);
  }
  return "";
}

Outcome parseMapIdentityLine(const std::string& line, MapGrid& grid, MapShard& shard) {
  const Outcome notOne = Outcome::failed("not the identity line of a quivel-lab map");
  const std::string start = kIdentityStart;
  if (line.compare(0, start.size(), start) != 0) {
    return notOne;
  }
  std::vector<std::string> parts;
  std::string rest = line.substr(start.size());
  // Cuts the line at each "; ", giving four parts (axes, configuration, push ticks, free ticks) or
  // five with a shard. The last part has no separator after it and is added after the loop.
  for (std::size_t semi; (semi = rest.find("; ")) != std::string::npos; rest.erase(0, semi + 2)) {
    parts.push_back(rest.substr(0, semi));
  }
  parts.push_back(rest);
  if (parts.size() != 4 && parts.size() != 5) {
    return notOne;
  }
  MapGrid g;
  std::istringstream axes(parts[0]);
  std::string word;
  while (axes >> word) {
    MapAxis axis;
    if (!parseMapAxis(word, axis)) {
      return notOne;
    }
    g.axes.push_back(axis);
  }
  MapShard s;
  // The axes are checked before the rest, so a line with no axis, too many axes or too many cells
  // is refused just as it is on the command line.
  if (!mapGridProblem(g.axes).empty() || parts[1].compare(0, 7, "config ") != 0 ||
      !parseConfigText(parts[1].substr(7), g.base) ||
      !parseCount(parts[2], "push-ticks", g.script.pushTicks) ||
      !parseCount(parts[3], "ticks", g.script.freeTicks) ||
      (parts.size() == 5 &&
       (parts[4].compare(0, 6, "shard ") != 0 || !parseMapShard(parts[4].substr(6), s)))) {
    return notOne;
  }
  // Only the canonical text is a map's: anything else was not written here.
  if (mapIdentityLine(g, s) != line) {
    // This also refuses text that parses but is spelled differently: "; shard 1/1" reads as the
    // whole map, whose line has no shard part.
    return notOne;
  }
  // The outputs are assigned only once every check has passed.
  grid = g;
  shard = s;
  return {};
}
