// MapTable: the cells of a map or of one shard, as a run holds them and as
// its CSV file carries them.
//
// The file: the identity line after "# " (map_grid.h), the header line, then
// one row per computed cell (map_cell.h), and after the rows a checksum line
//
//   # checksum CELLS HEX
//
// HEX being the 64-bit FNV-1a of every line above it (each ended by "\n"),
// CELLS the rows it covers. A file written whole holds its rows in the
// cells' order and one checksum line at its end; a file that grows while a
// run computes (MapCsvLog) holds its rows in the order they finished, each
// batch followed by a checksum line of everything so far. A row below the
// last checksum line, or a checksum that the lines above it do not give,
// means the file was edited or cut: it is refused with its line.
//
// A run that was stopped leaves the rows it finished; --resume reads them
// back, and --merge joins the shards' files. Each is refused when its
// identity is not the map asked for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "lab/map_cell.h"
#include "lab/map_grid.h"

struct MapTable {
  MapGrid grid;
  MapShard shard;
  std::vector<MapCell> cells;  // one per cell of the grid; !done() where not (yet) computed
  std::vector<int> owner;      // the shard (1 ... count) of each cell, by cost (map_grid.h)

  // Every cell empty, for this grid and shard.
  void reset(const MapGrid& grid, const MapShard& shard);

  int cellsHeld() const;  // the cells the shard holds
  int cellsDone() const;
  bool complete() const { return cellsDone() == cellsHeld(); }
  int stableCount() const;
  int disagreements() const;
  std::vector<int> cellsToDo() const;  // the shard's cells not done, in order
  bool holds(int cell) const { return owner[std::size_t(cell)] == shard.index; }
};

// The longest line a map's CSV may hold: its identity line and its rows are
// a few hundred characters, and a reader never holds more than this of a
// line.
constexpr int kMaxMapCsvLine = 4096;

// The running checksum of a map's CSV: FNV-1a over its lines.
struct MapCsvChecksum {
  std::uint64_t hash = 14695981039346656037ull;
  int rows = 0;

  void addLine(const std::string& line);  // the line without its end
  std::string line() const;               // "# checksum CELLS HEX"
};

// Writes the file whole or not at all: beside PATH under a name of its own,
// then renamed over PATH, so that a stopped run never leaves half a row and
// a failed write leaves PATH as it was. Fails with a reason naming PATH.
Outcome writeMapCsv(const std::string& path, const MapTable& table);

// Reads a file that writeMapCsv or MapCsvLog wrote; fails with a one-line
// reason naming the file (and the line, where one is at fault). A FIFO or a
// device is refused at once, a line longer than kMaxMapCsvLine as soon as
// that much of it is read; CRLF line ends are taken.
Outcome readMapCsv(const std::string& path, MapTable& table);

// The same from a stream already open, named `path` in the messages.
Outcome readMapCsvStream(std::FILE* in, const std::string& path, MapTable& table);

// Why a cell's row contradicts itself (its verdict against its reason, run
// and ratios; a count below zero; a reason the map never writes); empty
// when it does not.
std::string mapCellContradiction(const MapGrid& grid, const MapCell& cell);

// Joins the shards of one map into the whole map: the same map, the same
// shard count, each shard once and complete. Fails with a reason.
Outcome mergeMapTables(const std::vector<MapTable>& shards, const std::vector<std::string>& paths,
                       MapTable& whole);
