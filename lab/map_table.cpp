/*
 * Holds a map's cells in memory, writes them as a checksummed CSV, reads such a file back and
 * joins shards into one table. A table must be reset before use, since that sizes cells and owner,
 * which are then indexed by cell number. Reading takes lines from MapCsvReader, checks the
 * identity and header, then each row against itself and the rows before it, while MapCsvChecksum
 * follows the same lines the writer hashed. Reading and merging build a table of their own and
 * move it into the caller's only on success, so a failure leaves that one untouched.
 */
#include "lab/map_table.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>

#include "lab/output_file.h"
#include "lab/stability_verdict.h"
#include "world/text_file.h"

void MapTable::reset(const MapGrid& g, const MapShard& s) {
  grid = g;
  shard = s;
  cells.assign(std::size_t(grid.cellCount()), MapCell());
  owner = grid.shardOwners(shard.count);
}

int MapTable::cellsHeld() const {
  return int(std::count(owner.begin(), owner.end(), shard.index));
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
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Both tests are needed: another shard's cells are not done here either, and a resumed run
    // must skip those it has read back.
    if (owner[i] == shard.index && !cells[i].done()) {
      todo.push_back(int(i));
    }
  }
  return todo;
}

void MapCsvChecksum::addLine(const std::string& line) {
  for (const char ch : line) {
    // FNV-1a takes the byte in before it multiplies. The cast keeps a negative char from being
    // sign-extended over the upper bits of the hash.
    hash = (hash ^ std::uint8_t(ch)) * 1099511628211ull;
  }
  // Hashing the line end keeps the lines "ab", "c" apart from "a", "bc". Rows are not counted here
  // but by the caller, because the identity and header lines are hashed too.
  hash = (hash ^ std::uint8_t('\n')) * 1099511628211ull;
}

std::string MapCsvChecksum::line() const {
  char text[64];
  std::snprintf(text, sizeof text, "# checksum %d %016" PRIx64, rows, hash);
  return text;
}

Outcome writeMapCsv(const std::string& path, const MapTable& table) {
  OutputFile out;
  if (Outcome opened = out.open(path); !opened) {
    return opened;
  }
  MapCsvChecksum sum;
  const auto put = [&](const std::string& line) {
    sum.addLine(line);
    std::fputs(line.c_str(), out.stream());
    std::fputc('\n', out.stream());
  };
  put("# " + mapIdentityLine(table.grid, table.shard));
  put(mapCsvHeader(table.grid));
  for (const MapCell& c : table.cells) {
    if (c.done()) {
      put(mapCsvRow(table.grid, c));
      ++sum.rows;
    }
  }
  // Written without put, since a checksum line is not itself hashed; the reader likewise leaves it
  // out of its sum.
  std::fprintf(out.stream(), "%s\n", sum.line().c_str());
  return out.commit();
}

namespace {

// The words a row's reason may be: the verdict's keys, empty for stable.
bool knownReason(const std::string& reason) {
  StabilityVerdict v;
  // Walks the enum by value between these two ends, so a reason added outside them would have its
  // rows refused.
  for (int r = int(VerdictReason::kStable); r <= int(VerdictReason::kRunOverStretched); ++r) {
    v.reason = VerdictReason(r);
    if (reason == v.reasonKey()) {
      return true;
    }
  }
  return false;
}

// A ratio on the far side of 1 from what its verdict says, past rounding.
bool above(double ratio) {
  // Within 1e-9 of 1 neither above nor below holds, so a ratio rounded onto the bound passes with
  // either verdict. So does a NaN, for which both comparisons are false.
  return ratio > 1.0 + 1e-9;
}
bool below(double ratio) {
  return ratio < 1.0 - 1e-9;
}

}  // namespace

std::string mapCellContradiction(const MapGrid& grid, const MapCell& c) {
  if (!knownReason(c.reason)) {
    return "the reason \"" + c.reason + "\" is none that a map writes";
  }
  // The settle tick is checked only for a settled cell. With 10 push and 50 free ticks, 0 to 60
  // pass and 61 is refused.
  if (c.swings < 0 ||
      (c.settled &&
       (c.settleTick < 0 || c.settleTick > grid.script.pushTicks + grid.script.freeTicks))) {
    return "a count out of its range (swings, or a settle tick outside the run)";
  }
  if (c.maxStretch < 0.0) {
    return "a negative stretch";
  }
  if (c.stable && !c.runHolds()) {
    return "stable, yet its run did not hold";
  }
  // Each test runs both ways: the reason demands the outcome, and the outcome the reason. The
  // analysis takes precedence, so a run that broke in a setting already unstable must not carry a
  // run reason.
  if ((c.reason == "run_not_finite") != (c.run == RunOutcome::kNotFinite && c.analysisStable()) ||
      (c.reason == "run_over_stretched") !=
          (c.run == RunOutcome::kOverStretched && c.analysisStable())) {
    return "its reason and its run's outcome disagree";
  }
  if (c.analysisStable() && (above(c.stiffnessRatio) || above(c.dampingRatio))) {
    return "stable before the run, yet a bound's ratio is above 1";
  }
  if ((c.reason == "stiffness" && below(c.stiffnessRatio)) ||
      (c.reason == "damping" && below(c.dampingRatio))) {
    return "a bound that breaks, yet its ratio is below 1";
  }
  return "";
}

namespace {

// Reads a map's CSV a line at a time, never more than kMaxMapCsvLine of one.
class MapCsvReader {
 public:
  MapCsvReader(const std::string& path, std::FILE* in) : path_(path), in_(in) {}

  // The next line without its end (a CR before the LF is taken too); false
  // at the end of the file or on a fault, which error then names.
  bool next(std::string& line, std::string& error);
  int lineNumber() const { return number_; }
  std::string at(int line) const { return path_ + ", line " + std::to_string(line) + ": "; }

 private:
  const std::string& path_;
  std::FILE* in_;
  int number_ = 0;
};

// The number goes up before the read, so once the end is reached it stands one past the last line.
// A final line without a line end is still returned.
bool MapCsvReader::next(std::string& line, std::string& error) {
  line.clear();
  ++number_;
  for (;;) {
    const int c = std::getc(in_);
    if (c == EOF) {
      if (std::ferror(in_)) {
        error = "cannot read " + path_ + ": a read failed at line " + std::to_string(number_);
      }
      if (line.empty()) {
        return false;
      }
      break;
    }
    if (c == '\n') {
      break;
    }
    // Tested before the character is stored, so 4096 characters pass and one more that does not
    // end the line is refused, a CR included.
    if (c == '\0' || line.size() >= std::size_t(kMaxMapCsvLine)) {
      error = at(number_) + (c == '\0' ? "a NUL byte: not a map's CSV"
                                       : "a line longer than " + std::to_string(kMaxMapCsvLine) +
                                             " characters: not a map's CSV");
      return false;
    }
    line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

// The identity and the header into t; false with the reason.
bool readMapCsvStart(const std::string& path, MapCsvReader& in, MapCsvChecksum& sum, MapTable& t,
                     std::string& error) {
  std::string line;
  MapGrid grid;
  MapShard shard;
  if (!in.next(line, error) || line.compare(0, 2, "# ") != 0 ||
      !parseMapIdentityLine(line.substr(2), grid, shard)) {
    if (error.empty() || error.compare(0, path.size(), path) != 0) {
      error = path + ": not a map's CSV: its first line is not a quivel-lab map's identity";
    }
    return false;
  }
  sum.addLine(line);
  t.reset(grid, shard);
  if (!in.next(line, error) || line != mapCsvHeader(grid)) {
    if (error.empty()) {
      error = in.at(2) + "the header line is not this map's";
    }
    return false;
  }
  sum.addLine(line);
  return true;
}

// One row into t, checked against itself and the rows before it.
bool takeMapCsvRow(const MapCsvReader& in, const std::string& line, MapTable& t,
                   std::string& error) {
  const Result<MapCell> parsed = parseMapCsvRow(t.grid, line);
  if (!parsed) {
    error = in.at(in.lineNumber()) + parsed.reason();
    return false;
  }
  const MapCell& cell = parsed.value();
  const std::string why = mapCellContradiction(t.grid, cell);
  if (!why.empty()) {
    error = in.at(in.lineNumber()) + "a row that contradicts itself: " + why;
    return false;
  }
  // A cell already done means an earlier row gave it. Both tests index by cell.index unchecked, so
  // parseMapCsvRow must let through only numbers inside the grid.
  if (t.cells[std::size_t(cell.index)].done() || !t.holds(cell.index)) {
    error = in.at(in.lineNumber()) + "a cell twice, or one not of the file's shard";
    return false;
  }
  t.cells[std::size_t(cell.index)] = cell;
  return true;
}

}  // namespace

Outcome readMapCsv(const std::string& path, MapTable& table) {
  std::string reason;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openTextFile(path.c_str(), &reason),
                                                             std::fclose);
  if (!file) {
    return Outcome::failed("cannot open " + path + ": " + reason);
  }
  return readMapCsvStream(file.get(), path, table);
}

Outcome readMapCsvStream(std::FILE* stream, const std::string& path, MapTable& table) {
  MapCsvReader in(path, stream);
  MapCsvChecksum sum;
  MapTable t;
  std::string error;
  if (!readMapCsvStart(path, in, sum, t, error)) {
    return Outcome::failed(error);
  }
  int unchecked = 0;  // the first row no checksum line covers yet; 0: none
  bool checked = false;
  for (std::string line; in.next(line, error);) {
    // The sum is not restarted at a checksum line, so in a file that grew by batches each one
    // covers the rows from the top, not just its own batch.
    if (line.compare(0, 11, "# checksum ") == 0) {
      if (line != sum.line()) {
        return Outcome::failed(
            in.at(in.lineNumber()) +
            "the rows above do not give this checksum: " + "the file was edited (or is not whole)");
      }
      unchecked = 0;
      checked = true;
    } else if (!takeMapCsvRow(in, line, t, error)) {
      return Outcome::failed(error);
    } else {
      sum.addLine(line);
      ++sum.rows;
      unchecked = unchecked == 0 ? in.lineNumber() : unchecked;
    }
  }
  if (!error.empty()) {
    return Outcome::failed(error);
  }
  if (unchecked != 0 || !checked) {
    return Outcome::failed(in.at(unchecked != 0 ? unchecked : in.lineNumber()) +
                           "rows that no checksum line covers: the file was cut or edited");
  }
  table = std::move(t);
  return {};
}

Outcome mergeMapTables(const std::vector<MapTable>& shards, const std::vector<std::string>& paths,
                       MapTable& whole) {
  if (shards.empty()) {
    return Outcome::failed("nothing to merge");
  }
  const MapTable& first = shards[0];
  const int count = first.shard.count;
  // One place more than the count, so that a shard's number indexes it directly and place 0 stays
  // unused. Each place holds the shard's position in shards, or -1 while it has not turned up.
  std::vector<int> seen(std::size_t(count) + 1, -1);
  MapTable merged;
  merged.reset(first.grid, MapShard());
  for (std::size_t k = 0; k < shards.size(); ++k) {
    const MapTable& s = shards[k];
    const std::string name = paths.size() > k ? paths[k] : "shard " + std::to_string(k + 1);
    if (s.grid.identity() != first.grid.identity()) {
      return Outcome::failed(name + " is a shard of another map than " + paths[0] + ":\n  " +
                             s.grid.identity() + "\n  " + first.grid.identity());
    }
    if (s.shard.count != count) {
      return Outcome::failed(name + " is shard " + std::to_string(s.shard.index) + " of " +
                             std::to_string(s.shard.count) + ", " + paths[0] + " one of " +
                             std::to_string(count));
    }
    const std::size_t place = std::size_t(s.shard.index);  // parsed as 1 ... count
    if (seen[place] >= 0) {
      return Outcome::failed(name + " and " + paths[std::size_t(seen[place])] + " are both shard " +
                             std::to_string(s.shard.index) + "/" + std::to_string(count));
    }
    seen[place] = int(k);
    // Refused here because the merged table would otherwise keep cells not done that no later step
    // notices.
    if (!s.complete()) {
      return Outcome::failed(name + " holds " + std::to_string(s.cellsDone()) + " of its " +
                             std::to_string(s.cellsHeld()) + " cells: --resume it first");
    }
    for (const MapCell& c : s.cells) {
      if (c.done()) {
        merged.cells[std::size_t(c.index)] = c;
      }
    }
  }
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i] < 0) {
      return Outcome::failed("shard " + std::to_string(i) + "/" + std::to_string(count) +
                             " is missing");
    }
  }
  whole = std::move(merged);
  return {};
}
