// MapCsvLog: a map's CSV that grows while the cells are computed, so that a
// run killed outright (SIGKILL, the out-of-memory killer, a preempted node)
// loses only the cells in flight and --resume goes on from the rest.
//
// The file is made under a name of its own beside PATH, holds the identity,
// the header and the cells kept from before, and is renamed to PATH at once;
// cells are then appended in batches, each batch written with one write and
// followed by the checksum of everything so far (map_table.h). The run holds
// PATH's lock throughout, so a second run on PATH is refused. At the end the
// whole table is written again in the cells' order (writeMapCsv).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "lab/map_table.h"
#include "lab/output_file.h"
#include "lab/output_lock.h"

class MapCsvLog {
 public:
  // Cells gathered before a batch is written, and the age of a batch at
  // which the next cell writes it; the run also flushes with every progress
  // line, so that slow cells do not wait for company.
  static constexpr int kBatchCells = 32;
  static constexpr double kBatchSeconds = 2.0;

  // Takes path's lock, before the run reads a file it is to resume there;
  // fails with the reason (another run holds it).
  Outcome lock(const std::string& path);

  // Puts the file in place under the locked path with kept's finished
  // cells; fails with the reason.
  Outcome start(const MapTable& kept);

  // A finished cell; safe to call from several threads at once.
  void add(const MapCell& cell);

  // Writes out the cells gathered so far; fails with the first write's
  // failure, which stays: every later flush, add and finish gives it again.
  Outcome flush();

  // The whole table, in order, in place of the grown file. Fails with the
  // reason (and the grown file stays, for --resume).
  Outcome finish(const MapTable& table);

 private:
  Outcome writeBatch();  // with mutex_ held

  std::string path_;
  MapGrid grid_;
  OutputLock lock_;
  OutputFile file_;
  MapCsvChecksum sum_;
  std::string batch_;
  int batchCells_ = 0;
  std::chrono::steady_clock::time_point batchStart_;
  Outcome written_;  // the first failed write, which stays
  std::mutex mutex_;
};
