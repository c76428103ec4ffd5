// SessionRecorder: writes a running session as a recording (recording.h),
// item by item as it happens.
//
// The file on disk is a whole recording at every moment: the items are
// gathered in memory and written every 100 ticks, each time followed by an
// end line that says "cut short". The next write goes over that end line,
// whose space the file already holds, so when a write fails (the disk is
// full) the recording stops at once: the provisional end line is put back
// and the file is a valid recording of every tick up to the last write. A
// killed program loses at most the last 100 ticks the same way. A file that
// holds no tick is removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/input_event.h"
#include "core/outcome.h"
#include "recording/recording.h"
#include "studio/config_reading.h"
#include "studio/numbered_file.h"

class SoftSphere;

class SessionRecorder {
 public:
  SessionRecorder() = default;
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  bool recording() const { return fd_ >= 0 && started_; }
  const std::string& name() const { return name_; }
  long ticks() const { return ticks_; }
  // Failed, with why, when the last recording stopped by itself; ok when
  // it did not.
  const Outcome& outcome() const { return failure_; }

  // Takes the new file (closing it in the end) and makes sure the disk has
  // room for the start; failed with the reason, the file removed, when not.
  // Call before the state the start describes is set up.
  Outcome open(NumberedFile file);
  // Gives up an opened file that never started; removes it.
  void abandon();
  // Writes the start, which must describe the state that stands; failed
  // with the reason when it cannot be written (the file is removed). A
  // fromState start writes `state`'s block, streamed to the file as it is
  // formed.
  Outcome begin(const RecordingStart& start, std::uint64_t startHash,
                const SoftSphere* state = nullptr);
  // A key or button event, before the tick it comes before runs.
  void event(const InputEvent& event);
  // A configuration taken in, which takes effect at the next tick.
  void reload(const ConfigReading& reading);
  // A grab taken, let go, or the grab's spring changed, before the next
  // tick runs.
  void grab(int slot, int mass, const Vector3& target);
  void letGo(int slot);
  void grabSpring(const GrabSpring& spring);
  // The tick that just ran, with its mouse motion, the grabs it pulled with
  // (each held slot's target, written before the tick) and the ball after
  // it. Failed, with why, when this tick's write failed: the recording has
  // stopped, and outcome() says so too.
  Outcome tickRan(int dx, int dy, const SoftSphere& sphere, const SphereGrabs* grabs = nullptr);
  // Writes the end and closes the file; failed with the reason when the
  // file could not be written whole (it then ends where its last write did).
  Outcome end();

 private:
  Outcome commit(bool last);
  void stop(const std::string& reason);

  int fd_ = -1;
  std::FILE* file_ = nullptr;  // owns fd_
  bool started_ = false;
  std::string name_;
  long ticks_ = 0;
  long committedTicks_ = 0;  // the ticks the file holds
  std::string pending_;      // items not yet written
  off_t written_ = 0;        // where they go: the provisional end line's offset
  std::string endLine_;      // the provisional end line in the file
  Outcome failure_;          // why the last recording stopped by itself
};
