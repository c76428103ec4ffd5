#include "lab/map_options.h"

#include "lab/lab_options.h"
#include "lab/shortest_number.h"

bool mapOptionTakesValue(const std::string& arg) {
  return arg == "--map" || arg == "-j" || arg == "--jobs" || arg == "--shard" || arg == "--resume";
}

namespace {

bool addAxis(const std::string& text, MapOptions& map, std::string& error) {
  MapAxis axis;
  if (Outcome parsed = parseMapAxis(text, axis); !parsed) {
    error = parsed.reason();
    return false;
  }
  if (map.axes.size() == 2) {
    error = "a map has at most two axes, not also " + text;
    return false;
  }
  map.axes.push_back(axis);
  return true;
}

}  // namespace

MapWord applyMapOption(const std::string& arg, const std::string& value, MapOptions& map,
                       std::string& error) {
  bool ok = true;
  if (arg == "--map") {
    map.map = true;
    ok = addAxis(value, map, error);
  } else if (arg == "-j" || arg == "--jobs") {
    ok = readInt(value, map.jobs) && map.jobs >= 1 && map.jobs <= 4096;
    if (!ok) {
      error = arg + " wants a number of threads from 1 to 4096, not \"" + value + "\"";
    }
  } else if (arg == "--shard") {
    const Outcome parsed = parseMapShard(value, map.shard);
    ok = parsed.ok();
    error = parsed.reason();
    map.sharded = true;
  } else if (arg == "--resume") {
    ok = !value.empty();
    map.resumePath = value;
    if (!ok) {
      error = "--resume needs a file name";
    }
  } else if (arg == "--check") {
    map.check = true;
  } else if (arg == "--merge") {
    map.merge = true;
  } else if (!arg.empty() && arg[0] != '-' && map.merge) {
    map.mergePaths.push_back(arg);
  } else if (looksLikeMapAxis(arg)) {
    ok = addAxis(arg, map, error);
  } else {
    return MapWord::kNotMine;
  }
  return ok ? MapWord::kTaken : MapWord::kBad;
}

Outcome checkMapOptions(const LabOptions& o, bool haveConfig) {
  const MapOptions& m = o.map;
  // -j also sets the threads of a single push run.
  const bool mapOnly = m.sharded || !m.resumePath.empty() || m.check;
  if (m.merge) {
    if (m.map || mapOnly || haveConfig || !o.inputPath.empty() || o.strict ||
        o.pushTicks != LabOptions().pushTicks || o.freeTicks != LabOptions().freeTicks) {
      return Outcome::failed(
          "--merge takes shards' CSV files and --csv, --json and --plot, nothing else");
    }
    if (m.mergePaths.empty()) {
      return Outcome::failed("--merge needs the shards' CSV files");
    }
    return {};
  }
  if (!m.map) {
    if (mapOnly || !m.axes.empty()) {
      return Outcome::failed("--shard, --resume, --check and an axis belong to --map");
    }
    return {};
  }
  const std::string problem = mapGridProblem(m.axes);
  if (!problem.empty()) {
    return Outcome::failed(problem);
  }
  if (!o.inputPath.empty() || o.strict) {
    return Outcome::failed(
        "--map takes its settings from CONFIG and answers for every cell: not with " +
        std::string(o.strict ? "--strict" : "--input"));
  }
  if (m.sharded && (o.json || !o.plotPath.empty() || (o.csvPath.empty() && m.resumePath.empty()))) {
    return Outcome::failed("a shard writes its cells with --csv, and --merge draws the map");
  }
  return {};
}
