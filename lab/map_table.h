// MapTable: the cells of a map or of one shard, as a run holds them and as
// its CSV file carries them.
//
// The file: the identity line after "# " (map_grid.h), the header line, then
// one row per computed cell in the cells' order (map_cell.h). A run that was
// stopped leaves the rows it finished; --resume reads them back, and --merge
// joins the shards' files. Each is refused when its identity is not the map
// asked for.
#pragma once

#include <string>
#include <vector>

#include "lab/map_cell.h"
#include "lab/map_grid.h"

struct MapTable {
  MapGrid grid;
  MapShard shard;
  std::vector<MapCell> cells;  // one per cell of the grid; !done() where not (yet) computed

  // Every cell empty, for this grid and shard.
  void reset(const MapGrid& grid, const MapShard& shard);

  int cellsHeld() const;  // the cells the shard holds
  int cellsDone() const;
  bool complete() const { return cellsDone() == cellsHeld(); }
  int stableCount() const;
  int disagreements() const;
  std::vector<int> cellsToDo() const;  // the shard's cells not done, in order
};

// Writes the file whole or not at all: into PATH.part, then renamed over
// PATH, so that a stopped run never leaves half a row. False with a reason.
bool writeMapCsv(const std::string& path, const MapTable& table, std::string& error);

// Reads a file that writeMapCsv wrote; false with a one-line reason naming
// the file.
bool readMapCsv(const std::string& path, MapTable& table, std::string& error);

// Joins the shards of one map into the whole map: the same map, the same
// shard count, each shard once and complete. False with a reason.
bool mergeMapTables(const std::vector<MapTable>& shards, const std::vector<std::string>& paths,
                    MapTable& whole, std::string& error);
