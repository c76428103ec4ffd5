// A whole recording in memory, for the tests' small files and the fuzz
// target: the programs stream with RecordingReader instead, since a kept
// state block grows with the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recording/recording.h"

struct Recording {
  RecordingStart start;
  // The state block of a start.fromState.
  float pose[16] = {};
  std::vector<MassState> masses;
  std::vector<bool> overStretched;
  std::uint64_t startHash = 0;
  std::vector<RecordingItem> items;
  long ticks = 0;  // from the end line
  bool cutShort = false;
};

namespace quivel_test {

class KeptState : public BallStateSink {
 public:
  explicit KeptState(Recording& r) : r_(r) {}
  void pose(const float elements[16]) override { std::memcpy(r_.pose, elements, sizeof r_.pose); }
  void mass(long, const MassState& state) override { r_.masses.push_back(state); }
  void overStretched(long, bool flag) override { r_.overStretched.push_back(flag); }

 private:
  Recording& r_;
};

}  // namespace quivel_test

// The whole of `in` as RecordingReader reads it; false with the reader's
// error, or for a file without its end line.
inline bool parseRecording(std::FILE* in, Recording& recording, std::string& error) {
  recording = Recording();
  RecordingReader reader(in);
  Outcome read = reader.readStart(recording.start, recording.startHash);
  quivel_test::KeptState kept(recording);
  if (read && recording.start.fromState) {
    read = reader.readState(&kept, recording.startHash);
  }
  RecordingItem item;
  while (read && (read = reader.next(item)) && !reader.ended()) {
    recording.items.push_back(item);
  }
  recording.ticks = reader.ticks();
  recording.cutShort = reader.cutShort();
  error = read.reason();
  return read.ok();
}
