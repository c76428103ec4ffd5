#include "studio/session_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "recording/scene_start.h"
#include "recording/state_hash.h"

namespace {

// Written at least this often, in ticks, and whenever this much text is
// waiting, however few ticks it spans.
constexpr long kCommitTicks = 100;
constexpr std::size_t kCommitBytes = 64 * 1024;

// Room the start needs at most: its lines and a provisional end line.
constexpr off_t kStartRoom = 4096;

// All of `text` at `offset`; false with errno set when any of it cannot be
// written.
bool writeAt(int fd, const std::string& text, off_t offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

SessionRecorder::~SessionRecorder() {
  if (recording()) {
    (void)end();  // a destructor has nobody to tell
  } else if (file_ != nullptr) {
    abandon();
  }
}

Outcome SessionRecorder::open(NumberedFile file) {
  file_ = file.file;
  fd_ = fileno(file_);
  name_ = file.name;
  started_ = false;
  failure_ = Outcome();
  // Reserved before the ball is reset for the start, so that a full disk
  // refuses the recording and leaves the ball alone.
  const int reserved = ::posix_fallocate(fd_, 0, kStartRoom);
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    const std::string reason = "cannot write " + name_ + ": " + std::strerror(reserved);
    abandon();
    return Outcome::failed(reason);
  }
  return Outcome();
}

void SessionRecorder::abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    ::unlink(name_.c_str());
  }
  file_ = nullptr;
  fd_ = -1;
  started_ = false;
}

Outcome SessionRecorder::begin(const RecordingStart& start, std::uint64_t startHash,
                               const SoftSphere* state) {
  ticks_ = 0;
  committedTicks_ = 0;
  written_ = 0;
  endLine_.clear();
  pending_.clear();
  if (start.fromState && state != nullptr) {
    // The head and the state block go straight to the file, a piece at a
    // time; only hash 0 waits for the first commit.
    appendRecordingHead(pending_, start);
    BallStateWriter block(*state);
    do {
      block.append(pending_, kCommitBytes);
      if (!writeAt(fd_, pending_, written_)) {
        const std::string reason = "cannot write " + name_ + ": " + std::strerror(errno);
        abandon();
        return Outcome::failed(reason);
      }
      written_ += off_t(pending_.size());
      pending_.clear();
    } while (!block.done());
    appendStartHash(pending_, startHash);
  } else {
    appendRecordingStart(pending_, start, startHash);
  }
  started_ = true;
  const Outcome committed = commit(false);
  failure_ = Outcome();  // a start that fails is refused, not stopped
  return committed;
}

void SessionRecorder::event(const InputEvent& e) {
  if (!recording()) {
    return;
  }
  RecordingItem item;
  item.tick = ticks_ + 1;
  item.event = e;
  item.kind = RecordingItem::Kind::Event;
  appendRecordingItem(pending_, item);
}

void SessionRecorder::reload(const ConfigReading& reading) {
  if (!recording()) {
    return;
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::Reload;
  item.tick = ticks_ + 1;
  item.config = reading.config;
  item.verdict = reading.verdict;
  appendRecordingItem(pending_, item);
}

void SessionRecorder::grab(int slot, int mass, const Vector3& target) {
  if (!recording()) {
    return;
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::Grab;
  item.tick = ticks_ + 1;
  item.slot = slot;
  item.mass = mass;
  item.target = target;
  appendRecordingItem(pending_, item);
}

void SessionRecorder::letGo(int slot) {
  if (!recording()) {
    return;
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::LetGo;
  item.tick = ticks_ + 1;
  item.slot = slot;
  appendRecordingItem(pending_, item);
}

void SessionRecorder::grabSpring(const GrabSpring& spring) {
  if (!recording()) {
    return;
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::GrabSpring;
  item.tick = ticks_ + 1;
  item.grabSpring = spring;
  appendRecordingItem(pending_, item);
}

Outcome SessionRecorder::tickRan(int dx, int dy, const SoftSphere& sphere,
                                 const SphereGrabs* grabs) {
  if (!recording()) {
    return Outcome();
  }
  RecordingItem item;
  // The targets this tick pulled towards, exactly, before the tick itself.
  item.kind = RecordingItem::Kind::Pull;
  item.tick = ticks_ + 1;
  for (int slot = 0; grabs != nullptr && slot < kMaxGrabs; ++slot) {
    if (grabs->slots[slot].held()) {
      item.slot = slot;
      item.target = grabs->slots[slot].target;
      appendRecordingItem(pending_, item);
    }
  }
  item.kind = RecordingItem::Kind::Tick;
  item.tick = ++ticks_;
  item.dx = dx;
  item.dy = dy;
  item.hash = hashSphereState(sphere);
  appendRecordingItem(pending_, item);
  if (ticks_ % kCommitTicks == 0 || pending_.size() >= kCommitBytes) {
    return commit(false);
  }
  return Outcome();
}

// Writes what is pending and an end line after it: the final one, or one
// that says "cut short" for the next write to go over. On a failed write the
// file keeps what it held, with its provisional end line put back where its
// space already is, and the recording stops.
Outcome SessionRecorder::commit(bool last) {
  std::string end;
  appendRecordingEnd(end, ticks_, ticks_ + 1, !last);
  const std::string text = pending_ + end;
  const bool written =
      writeAt(fd_, text, written_) && ::ftruncate(fd_, written_ + off_t(text.size())) == 0;
  if (!written) {
    stop(std::strerror(errno));
    return failure_;
  }
  written_ += off_t(pending_.size());
  pending_.clear();
  endLine_ = end;
  committedTicks_ = ticks_;
  return Outcome();
}

void SessionRecorder::stop(const std::string& reason) {
  std::string failure = name_ + ": " + reason;
  const bool restored = !endLine_.empty() && writeAt(fd_, endLine_, written_) &&
                        ::ftruncate(fd_, written_ + off_t(endLine_.size())) == 0;
  if (restored && committedTicks_ > 0) {
    failure += "; it keeps ticks 1 to " + std::to_string(committedTicks_) + ", cut short";
    std::fclose(file_);
    file_ = nullptr;
    fd_ = -1;
    started_ = false;
  } else {
    failure += committedTicks_ > 0 && !restored ? "; the file could not be mended, removed"
                                                : "; no tick was written, the file is removed";
    abandon();
  }
  failure_ = Outcome::failed(std::move(failure));
  pending_.clear();
}

Outcome SessionRecorder::end() {
  if (!recording()) {
    return failure_.ok() ? Outcome::failed(std::string()) : failure_;
  }
  if (Outcome committed = commit(true); !committed) {
    return committed;
  }
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  fd_ = -1;
  started_ = false;
  if (!closed) {
    return Outcome::failed("cannot write " + name_ + ": " + std::strerror(errno));
  }
  return Outcome();
}
