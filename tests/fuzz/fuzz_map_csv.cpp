// Fuzz target: the map's CSV reader (lab/map_table.h), as --merge and
// --resume read a shard, and the rows it accepted written again.
#include <cstdint>
#include <string>

#include "lab/map_table.h"
#include "tests/fuzz/fuzz_stream.h"

namespace {

// The file a map writes of what was read: identity, header, rows, checksum.
std::string written(const MapTable& t) {
  MapCsvChecksum sum;
  std::string text;
  const auto put = [&](const std::string& line) {
    sum.addLine(line);
    text += line + "\n";
  };
  put("# " + mapIdentityLine(t.grid, t.shard));
  put(mapCsvHeader(t.grid));
  for (const MapCell& c : t.cells) {
    if (c.done()) {
      put(mapCsvRow(t.grid, c));
      ++sum.rows;
    }
  }
  return text + sum.line() + "\n";
}

Outcome parsed(const std::string& text, MapTable& t) {
  FuzzStream in(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return readMapCsvStream(in.get(), "fuzz.csv", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzStream in(data, size);
  MapTable table;
  const Outcome read = readMapCsvStream(in.get(), "fuzz.csv", table);
  if (!read) {
    const std::string& error = read.reason();
    // Every refusal is one line that names the file.
    FUZZ_CHECK(error.find("fuzz.csv") != std::string::npos);
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(int(table.cells.size()) == table.grid.cellCount());
  for (const MapCell& c : table.cells) {
    if (c.done()) {
      FUZZ_CHECK(table.holds(c.index));
      FUZZ_CHECK(mapCellContradiction(table.grid, c).empty());
    }
  }
  // What was accepted, written again, reads back the same.
  const std::string text = written(table);
  MapTable again;
  FUZZ_CHECK(parsed(text, again).ok());
  FUZZ_CHECK(written(again) == text);
  return 0;
}
