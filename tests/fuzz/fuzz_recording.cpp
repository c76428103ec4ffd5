// Fuzz target: the recording reader (recording/recording.h), as --replay and
// quivel-lab --input stream a file, and the writers on what it accepted.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "recording/recording.h"
#include "tests/fuzz/fuzz_stream.h"
#include "tests/support/parsed_recording.h"

namespace {

// The text the writers make of a recording, a state block's floats to
// their very bits.
std::string written(const Recording& r) {
  std::string text;
  if (r.start.fromState) {
    appendRecordingHead(text, r.start);
    appendStatePose(text, r.pose);
    for (std::size_t i = 0; i < r.masses.size(); ++i) {
      appendStateMass(text, long(i), r.masses[i]);
    }
    for (std::size_t first = 0; first < r.overStretched.size(); first += kSpringsPerLine) {
      std::string bits;
      for (std::size_t i = first; i < r.overStretched.size() && bits.size() < kSpringsPerLine;
           ++i) {
        bits += r.overStretched[i] ? '1' : '0';
      }
      appendStateSprings(text, long(first), bits);
    }
    appendStartHash(text, r.startHash);
  } else {
    appendRecordingStart(text, r.start, r.startHash);
  }
  for (const RecordingItem& item : r.items) {
    appendRecordingItem(text, item);
  }
  appendRecordingEnd(text, r.ticks, r.ticks + 1, r.cutShort);
  return text;
}

bool parsed(const std::string& text, Recording& r, std::string& error) {
  FuzzStream in(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return parseRecording(in.get(), r, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzStream in(data, size);
  Recording recording;
  std::string error;
  const bool ok = parseRecording(in.get(), recording, error);

  // A refusal is one line that names its line.
  FUZZ_CHECK(ok == error.empty());
  FUZZ_CHECK(error.find('\n') == std::string::npos);
  FUZZ_CHECK(ok || error.rfind("line ", 0) == 0);
  if (!ok) {
    return 0;
  }
  // What is accepted is in order, and every tick is there once.
  long tick = 0;
  for (const RecordingItem& item : recording.items) {
    FUZZ_CHECK(item.tick == tick + 1);
    if (item.kind == RecordingItem::Kind::Tick) {
      ++tick;
    }
  }
  FUZZ_CHECK(tick == recording.ticks);
  // A state block holds every mass and spring its ball line counts.
  FUZZ_CHECK(!recording.start.fromState ||
             (long(recording.masses.size()) == recording.start.stateMasses &&
              long(recording.overStretched.size()) == recording.start.stateSprings));
  // The writers give text the reader takes back as the same recording.
  const std::string text = written(recording);
  Recording again;
  FUZZ_CHECK(parsed(text, again, error));
  FUZZ_CHECK(written(again) == text);
  // The state block reads back to the bits it was read as: NaN payloads, -0.
  FUZZ_CHECK(again.masses.size() == recording.masses.size() &&
             again.overStretched == recording.overStretched &&
             std::memcmp(again.pose, recording.pose, sizeof again.pose) == 0);
  for (std::size_t i = 0; i < again.masses.size(); ++i) {
    FUZZ_CHECK(std::memcmp(again.masses[i].values, recording.masses[i].values,
                           sizeof again.masses[i].values) == 0);
  }
  return 0;
}
