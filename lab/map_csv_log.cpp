/*
 * Keeps a map's CSV on disk current while worker threads finish cells. The calls go lock, start,
 * then add and flush during the run, then finish. Kept rows and new rows pass through one pending
 * batch and one running checksum, and writeBatch puts both in the file. The first failed write is
 * stored and stops further writing.
 */
#include "lab/map_csv_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

Outcome MapCsvLog::lock(const std::string& path) {
  path_ = path;
  return lock_.take(path);
}

Outcome MapCsvLog::start(const MapTable& kept) {
  grid_ = kept.grid;
  if (Outcome opened = file_.open(path_); !opened) {
    return opened;
  }
  batch_.clear();
  const auto put = [this](const std::string& line) {
    sum_.addLine(line);
    batch_ += line + "\n";
  };
  put("# " + mapIdentityLine(kept.grid, kept.shard));
  put(mapCsvHeader(kept.grid));
  for (const MapCell& c : kept.cells) {
    if (c.done()) {
      put(mapCsvRow(kept.grid, c));
      ++sum_.rows;
    }
  }
  // writeBatch does nothing at a count of 0, so without this a map with no kept cells would be
  // published without its identity and header.
  batchCells_ = 1;  // the start is written as a batch of its own
  if (Outcome batch = writeBatch(); !batch) {
    return batch;
  }
  // Publishing comes after the first batch is written, so PATH never names a file that lacks its
  // header.
  written_ = file_.publish();
  return written_;
}

void MapCsvLog::add(const MapCell& cell) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!written_) {
    return;
  }
  const std::string row = mapCsvRow(grid_, cell);
  sum_.addLine(row);
  ++sum_.rows;
  batch_ += row + "\n";
  // The batch's age counts from its first cell, not from the last write.
  if (batchCells_++ == 0) {
    batchStart_ = std::chrono::steady_clock::now();
  }
  if (batchCells_ >= kBatchCells || std::chrono::steady_clock::now() - batchStart_ >=
                                        std::chrono::duration<double>(kBatchSeconds)) {
    // A failed write stays in written_, for the next flush or finish.
    static_cast<void>(writeBatch());
  }
}

Outcome MapCsvLog::flush() {
  std::lock_guard<std::mutex> hold(mutex_);
  return written_ ? writeBatch() : written_;
}

Outcome MapCsvLog::writeBatch() {
  if (batchCells_ == 0) {
    return {};
  }
  batch_ += sum_.line() + "\n";
  // One write(2) for the batch and its checksum: a kill lands before it or
  // after it, not in the middle of a row.
  const int fd = file_.descriptor();
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done until the batch is out.
  while (done < batch_.size()) {
    const ssize_t n = write(fd, batch_.data() + done, batch_.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A return of 0 sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      written_ =
          Outcome::failed("cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC));
      return written_;
    }
    done += std::size_t(n);
  }
  batch_.clear();
  batchCells_ = 0;
  return {};
}

Outcome MapCsvLog::finish(const MapTable& table) {
  if (Outcome flushed = flush(); !flushed) {
    return flushed;
  }
  if (Outcome written = writeMapCsv(path_, table); !written) {
    return Outcome::failed(written.reason() + " (the cells stay in " + path_ +
                           " as they were computed: --resume it)");
  }
  return {};
}
