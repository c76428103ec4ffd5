// SessionRecorder: writes a running session as a recording (recording.h),
// item by item as it happens, flushed at every hash so a crash loses at
// most the last 100 ticks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/input_event.h"
#include "studio/config_reading.h"
#include "recording/recording.h"

class SoftSphere;

class SessionRecorder {
 public:
  SessionRecorder() = default;
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  bool recording() const { return out_ != nullptr; }
  const std::string& name() const { return name_; }
  long ticks() const { return ticks_; }

  // Takes `out` (which it closes) and writes the start; the state it
  // describes must already stand.
  void begin(std::FILE* out, const std::string& name, const RecordingStart& start,
             std::uint64_t startHash);
  // A key or button event, before the tick it comes before runs.
  void event(const InputEvent& event);
  // A configuration that takes effect at the next tick.
  void reload(const ConfigReading& reading);
  // The tick that just ran, with its mouse motion, and the ball after it.
  void tickRan(int dx, int dy, const SoftSphere& sphere);
  // Writes the end and closes the file; false with the reason when the
  // file could not be written whole.
  bool end(std::string& error);

 private:
  std::FILE* out_ = nullptr;
  std::string name_;
  long ticks_ = 0;
};
