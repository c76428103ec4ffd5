// MapOptions: the part of quivel-lab's command line that asks for a map.
//
//   quivel-lab --map AXIS [AXIS] [-j N] [--shard I/N] [--resume FILE] [--check]
//              [--push-ticks N] [--ticks N] [--csv FILE] [--json] [--plot FILE] [CONFIG]
//   quivel-lab --merge FILE... [--csv FILE] [--json] [--plot FILE]
//
// AXIS is KEY=FROM:TO:N (map_axis.h); the word after --map is the first
// axis, and a second such word anywhere on the line the second. After
// --merge every word that is no option is a shard's CSV.
#pragma once

#include <string>
#include <vector>

#include "core/outcome.h"
#include "core/result.h"
#include "lab/map_axis.h"
#include "lab/map_grid.h"

struct LabOptions;

struct MapOptions {
  bool map = false;  // --map given
  std::vector<MapAxis> axes;
  int jobs = 0;  // -j / --jobs: threads; 0: every core this process may use
  MapShard shard;
  bool sharded = false;  // --shard given
  std::string resumePath;
  bool check = false;  // --check: the arguments checked, nothing computed
  bool merge = false;  // --merge given
  std::vector<std::string> mergePaths;
};

// The map's options that take a value ("--opt V" or "--opt=V", and -j N).
bool mapOptionTakesValue(const std::string& arg);

// What applyMapOption did with a word.
enum class MapWord { kNotMine, kTaken };

// A map option with its value, or a word that is an axis or (after
// --merge) a shard's file; fails with the reason when the word is the
// map's but its value is not.
Result<MapWord> applyMapOption(const std::string& arg, const std::string& value, MapOptions& map);

// The combinations a map refuses, once the whole line is read; haveConfig
// tells whether a CONFIG was named. Fails with the reason.
Outcome checkMapOptions(const LabOptions& options, bool haveConfig);
