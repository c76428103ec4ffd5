#include "lab/map_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

void MapTable::reset(const MapGrid& g, const MapShard& s) {
  grid = g;
  shard = s;
  cells.assign(std::size_t(grid.cellCount()), MapCell());
}

int MapTable::cellsHeld() const {
  const int n = grid.cellCount();
  return n / shard.count + (shard.index - 1 < n % shard.count ? 1 : 0);
}

int MapTable::cellsDone() const {
  int n = 0;
  for (const MapCell& c : cells) {
    n += c.done();
  }
  return n;
}

int MapTable::stableCount() const {
  int n = 0;
  for (const MapCell& c : cells) {
    n += c.done() && c.stable;
  }
  return n;
}

int MapTable::disagreements() const {
  int n = 0;
  for (const MapCell& c : cells) {
    n += c.done() && c.disagrees();
  }
  return n;
}

std::vector<int> MapTable::cellsToDo() const {
  std::vector<int> todo;
  for (int i = shard.index - 1; i < int(cells.size()); i += shard.count) {
    if (!cells[std::size_t(i)].done()) {  // a shard's index counts from 1
      todo.push_back(i);
    }
  }
  return todo;
}

bool writeMapCsv(const std::string& path, const MapTable& table, std::string& error) {
  const std::string part = path + ".part";
  std::FILE* out = std::fopen(part.c_str(), "w");
  if (!out) {
    error = "cannot write " + part + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fprintf(out, "# %s\n%s\n", mapIdentityLine(table.grid, table.shard).c_str(),
                         mapCsvHeader(table.grid).c_str()) > 0;
  for (const MapCell& c : table.cells) {
    if (c.done()) {
      ok = ok && std::fprintf(out, "%s\n", mapCsvRow(table.grid, c).c_str()) > 0;
    }
  }
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(part.c_str());
    return false;
  }
  return true;
}

bool readMapCsv(const std::string& path, MapTable& table, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  MapGrid grid;
  MapShard shard;
  if (!std::getline(in, line) || line.compare(0, 2, "# ") != 0 ||
      !parseMapIdentityLine(line.substr(2), grid, shard, error)) {
    error = path + ": not a map's CSV: its first line is not a quivel-lab map's identity";
    return false;
  }
  MapTable t;
  t.reset(grid, shard);
  if (!std::getline(in, line) || line != mapCsvHeader(grid)) {
    error = path + ": the header line is not this map's";
    return false;
  }
  int previous = -1;
  for (int row = 3; std::getline(in, line); ++row) {
    MapCell cell;
    std::string why;
    if (!parseMapCsvRow(grid, line, cell, why)) {
      error = path + ", line " + std::to_string(row) + ": " + why;
      return false;
    }
    if (cell.index <= previous || !shard.holds(cell.index)) {
      error = path + ", line " + std::to_string(row) +
              ": a cell out of order, twice, or not of the file's shard";
      return false;
    }
    previous = cell.index;
    t.cells[std::size_t(cell.index)] = cell;  // above previous, so not -1
  }
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  table = std::move(t);
  return true;
}

bool mergeMapTables(const std::vector<MapTable>& shards, const std::vector<std::string>& paths,
                    MapTable& whole, std::string& error) {
  if (shards.empty()) {
    error = "nothing to merge";
    return false;
  }
  const MapTable& first = shards[0];
  const int count = first.shard.count;
  std::vector<int> seen(std::size_t(count) + 1, -1);
  MapTable merged;
  merged.reset(first.grid, MapShard());
  for (std::size_t k = 0; k < shards.size(); ++k) {
    const MapTable& s = shards[k];
    const std::string name = paths.size() > k ? paths[k] : "shard " + std::to_string(k + 1);
    if (s.grid.identity() != first.grid.identity()) {
      error = name + " is a shard of another map than " + paths[0] + ":\n  " + s.grid.identity() +
              "\n  " + first.grid.identity();
      return false;
    }
    if (s.shard.count != count) {
      error = name + " is shard " + std::to_string(s.shard.index) + " of " +
              std::to_string(s.shard.count) + ", " + paths[0] + " one of " + std::to_string(count);
      return false;
    }
    const std::size_t place = std::size_t(s.shard.index);  // parsed as 1 ... count
    if (seen[place] >= 0) {
      error = name + " and " + paths[std::size_t(seen[place])] + " are both shard " +
              std::to_string(s.shard.index) + "/" + std::to_string(count);
      return false;
    }
    seen[place] = int(k);
    if (!s.complete()) {
      error = name + " holds " + std::to_string(s.cellsDone()) + " of its " +
              std::to_string(s.cellsHeld()) + " cells: --resume it first";
      return false;
    }
    for (const MapCell& c : s.cells) {
      if (c.done()) {
        merged.cells[std::size_t(c.index)] = c;
      }
    }
  }
  for (int i = 1; i <= count; ++i) {
    if (seen[std::size_t(i)] < 0) {
      error = "shard " + std::to_string(i) + "/" + std::to_string(count) + " is missing";
      return false;
    }
  }
  whole = std::move(merged);
  return true;
}
