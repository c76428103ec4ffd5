// MapGrid: which settings a map visits. Every cell is CONFIG's configuration
// with the axes' values in place of its own, pushed by the same script.
//
// Cells are numbered in a fixed order, the first axis slowest: with axes A
// (NA cells) and B, cell a * NB + b holds A's value a and B's value b.
//
// A cell's cost is known before it runs: its lattice's spring count times
// the ticks it is pushed and let go. The N shards of a map share the cells
// by cost, each of them computed from the grid alone, so that every shard
// and every merge agrees which shard holds a cell: the costliest cell
// first, ties by number, each to the shard that holds the least so far
// (the lowest-numbered among equals). When every cell costs the same, shard
// I holds every N-th cell from cell I - 1.
//
// A map's identity line names all of it: the axes, the configuration's eight
// values and the script, each number in its shortest exact text, e.g.
//
//   quivel-lab map: axes KS=0.05:0.4:36 KD=0.05:0.5:46; config NZ 10 NXY 10
//   FD 100 KS 0.15 KD 0.18 MLF 4 STMM 2 DRAG 0.95; push-ticks 20; ticks 2000
//
// (one line), followed by "; shard 2/4" for a shard. Two files belong to the
// same map exactly when their lines agree up to the shard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "lab/map_axis.h"
#include "lab/push_run.h"
#include "sim/sphere_config.h"

struct MapShard {
  int index = 1;  // 1 ... count
  int count = 1;  // 1: the whole map

  bool whole() const { return count == 1; }
};

struct MapGrid {
  SphereConfig base;          // CONFIG's values: the axes replace theirs cell by cell
  PushScript script;          // the push and free ticks, as for one setting
  std::vector<MapAxis> axes;  // one (a line) or two (a grid), of different keys

  int cellCount() const;
  int along(std::size_t axis) const;  // cells along axis 0 or 1; 1 for an absent second axis
  int position(int cell, std::size_t axis) const;  // the cell's index along that axis
  SphereConfig cellConfig(int cell) const;
  bool latticeVaries() const;             // an axis is NZ, NXY or K
  std::int64_t cellCost(int cell) const;  // springs times ticks
  // The shard (1 ... count) that holds each cell, by cost as above.
  std::vector<int> shardOwners(int count) const;
  // The cells of `shard`, in order.
  std::vector<int> shardCells(const MapShard& shard) const;

  std::string identity() const;  // the identity line without the shard
};

// The identity line of a file: the map's, then the shard's part when the
// shard is not the whole map.
std::string mapIdentityLine(const MapGrid& grid, const MapShard& shard);

// The reverse of mapIdentityLine; fails with a reason when the line is no
// map's identity.
Outcome parseMapIdentityLine(const std::string& line, MapGrid& grid, MapShard& shard);

// "I/N" with 1 <= I <= N into shard; fails with a reason.
Outcome parseMapShard(const std::string& text, MapShard& shard);

// Empty when the axes make a map (one or two, setting different values: K
// sets both NZ and NXY; at most kMaxMapCells cells), otherwise the reason.
std::string mapGridProblem(const std::vector<MapAxis>& axes);
