#include "studio/session_recorder.h"

#include "recording/state_hash.h"

SessionRecorder::~SessionRecorder() {
  if (out_ != nullptr) {
    std::string ignored;
    end(ignored);
  }
}

void SessionRecorder::begin(std::FILE* out, const std::string& name, const RecordingStart& start,
                            std::uint64_t startHash) {
  out_ = out;
  name_ = name;
  ticks_ = 0;
  writeRecordingStart(out_, start, startHash);
}

void SessionRecorder::event(const InputEvent& e) {
  if (out_ == nullptr) {
    return;
  }
  RecordingItem item;
  item.tick = ticks_ + 1;
  item.event = e;
  item.kind = RecordingItem::Kind::Event;
  writeRecordingItem(out_, item);
}

void SessionRecorder::reload(const ConfigReading& reading) {
  if (out_ == nullptr || !reading.usable) {
    return;  // a refused reading changes nothing that a replay must redo
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::Reload;
  item.tick = ticks_ + 1;
  item.config = reading.config;
  item.verdict = reading.verdict;
  writeRecordingItem(out_, item);
}

void SessionRecorder::tickRan(int dx, int dy, const SoftSphere& sphere) {
  if (out_ == nullptr) {
    return;
  }
  RecordingItem item;
  item.kind = RecordingItem::Kind::Tick;
  item.tick = ++ticks_;
  item.dx = dx;
  item.dy = dy;
  writeRecordingItem(out_, item);
  if (ticks_ % kHashInterval == 0) {
    item.kind = RecordingItem::Kind::Hash;
    item.hash = hashSphereState(sphere);
    writeRecordingItem(out_, item);
    std::fflush(out_);
  }
}

bool SessionRecorder::end(std::string& error) {
  writeRecordingEnd(out_, ticks_);
  const bool written = std::ferror(out_) == 0;
  const bool closed = std::fclose(out_) == 0;
  out_ = nullptr;
  if (!written || !closed) {
    error = "cannot write " + name_;
    return false;
  }
  return true;
}
