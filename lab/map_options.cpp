/*
 * Reads the command line's map options one word at a time, then checks that the finished set makes
 * sense together. applyMapOption stores each word it knows in MapOptions and hands back the others
 * as kNotMine. checkMapOptions runs after all words are read, since its rules depend on
 * combinations and not on the order given.
 */
#include "lab/map_options.h"

#include "lab/lab_options.h"
#include "lab/shortest_number.h"

bool mapOptionTakesValue(const std::string& arg) {
  // --merge is absent because its files follow as separate words, which applyMapOption collects
  // one by one.
  return arg == "--map" || arg == "-j" || arg == "--jobs" || arg == "--shard" || arg == "--resume";
}

namespace {

Outcome addAxis(const std::string& text, MapOptions& map) {
  MapAxis axis;
  if (Outcome parsed = parseMapAxis(text, axis); !parsed) {
    return parsed;
  }
  // The text is parsed first, so a malformed third axis gets the parser's reason and a valid one
  // gets this message.
  if (map.axes.size() == 2) {
    return Outcome::failed("a map has at most two axes, not also " + text);
  }
  map.axes.push_back(axis);
  return {};
}

}  // namespace

Result<MapWord> applyMapOption(const std::string& arg, const std::string& value, MapOptions& map) {
  Outcome taken;
  if (arg == "--map") {
    map.map = true;
    taken = addAxis(value, map);
  } else if (arg == "-j" || arg == "--jobs") {
    if (!readInt(value, map.jobs) || map.jobs < 1 || map.jobs > 4096) {
      taken =
          Outcome::failed(arg + " wants a number of threads from 1 to 4096, not \"" + value + "\"");
    }
  } else if (arg == "--shard") {
    taken = parseMapShard(value, map.shard);
    // Kept apart from the shard itself, because "--shard 1/1" equals the default and could not
    // otherwise be told from no option.
    map.sharded = true;
  } else if (arg == "--resume") {
    map.resumePath = value;
    if (value.empty()) {
      taken = Outcome::failed("--resume needs a file name");
    }
  } else if (arg == "--check") {
    map.check = true;
  } else if (arg == "--merge") {
    map.merge = true;
  } else if (!arg.empty() && arg[0] != '-' && map.merge) {
    // Plain words count as files only after --merge has been seen. This test comes before the axis
    // test, so after --merge a word shaped like an axis is a file name too.
    map.mergePaths.push_back(arg);
  } else if (looksLikeMapAxis(arg)) {
    taken = addAxis(arg, map);
  } else {
    return MapWord::kNotMine;
  }
  if (!taken) {
    return Result<MapWord>::failed(taken);
  }
  return MapWord::kTaken;
}

Outcome checkMapOptions(const LabOptions& o, bool haveConfig) {
  const MapOptions& m = o.map;
  // -j also sets the threads of a single push run.
  const bool mapOnly = m.sharded || !m.resumePath.empty() || m.check;
  if (m.merge) {
    // Tick counts are compared with a fresh LabOptions, so they count as given when they differ
    // from the defaults.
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
  // Checked here and not in addAxis, because the cell limit and the clash between keys need both
  // axes.
  const std::string problem = mapGridProblem(m.axes);
  if (!problem.empty()) {
    return Outcome::failed(problem);
  }
  if (!o.inputPath.empty() || o.strict) {
    return Outcome::failed(
        "--map takes its settings from CONFIG and answers for every cell: not with " +
        std::string(o.strict ? "--strict" : "--input"));
  }
  // A shard needs somewhere to put its cells, and either --csv or --resume provides it. JSON and a
  // plot are refused because a shard holds only part of the map.
  if (m.sharded && (o.json || !o.plotPath.empty() || (o.csvPath.empty() && m.resumePath.empty()))) {
    return Outcome::failed("a shard writes its cells with --csv, and --merge draws the map");
  }
  return {};
}
