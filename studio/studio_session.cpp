#include "studio/studio_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/scene_state.h"
#include "lab/tick_fault.h"
#include "recording/scene_start.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "studio/numbered_file.h"
#include "studio/panel_text.h"

StudioSession::StudioSession(const StudioContext& context, const ConfigReading& reading)
    : context_(context), time_(context, reading) {}

StudioEventResult StudioSession::handleEvent(const InputEvent& event) {
  recorder_.event(event);
  const StudioEventResult result = applyStudioEvent(event, context_.scene, time_);
  noteGrabs();  // R lets go of every grab with the old ball
  return result;
}

void StudioSession::offer(Result<ConfigReading> reading, std::unique_ptr<SoftSphere> ball,
                          std::string origin) {
  // Recorded at the tick that takes it.
  time_.offer(std::move(reading), std::move(ball), std::move(origin));
}

void StudioSession::offerRecorded(Result<ConfigReading> reading) {
  time_.offer(std::move(reading));
  bringIn();  // here, among the events, as it took effect
}

// A reading is recorded where it took effect, among the events around it,
// and only when it did: a replay brings it in at that place.
void StudioSession::bringIn() {
  if (const Result<ConfigReading>* coming = time_.pendingOffer()) {
    const Result<ConfigReading> reading = *coming;
    if (time_.bringInOffer()) {
      recorder_.reload(reading.value());
    }
    // CONFIG's GRABK and GRABD count even where its eight values did not
    // change.
    if (reading && reading->grabSet) {
      setGrabSpring(reading->grab);
    }
  }
}

void StudioSession::tickRecorded(int dx, int dy) {
  time_.runRecordedTick(dx, dy);
  noteGrabs();
  if (time_.alarmTick() < 0) {  // once raised, nothing to look for until it is cleared
    time_.checkTick(time_.tick(), tickFault(*context_.scene.sphere()));
  }
}

bool StudioSession::tick(int dx, int dy) {
  bringIn();
  const bool stepped = time_.runTick(dx, dy);
  // A tick the ball stood still in leaves nothing to replay.
  if (stepped) {
    const Outcome written =
        recorder_.tickRan(dx, dy, *context_.scene.sphere(), &context_.scene.grabs.held);
    if (!written) {
      std::fprintf(context_.log, "recording failed: %s\n", written.reason().c_str());
    }
  }
  noteGrabs();  // a new ball let go of every grab
  return stepped;
}

void StudioSession::toggleRecording(unsigned seed, bool fromState) {
  if (recorder_.recording()) {
    const long ticks = recorder_.ticks();
    if (const Outcome ended = recorder_.end()) {
      std::fprintf(context_.log, "recording stopped: %s, %s\n", recorder_.name().c_str(),
                   counted(ticks, "tick", "ticks").c_str());
    } else {
      std::fprintf(context_.log, "recording failed: %s\n", ended.reason().c_str());
    }
    return;
  }
  // The file first, so that a refusal leaves the ball as it was.
  Result<NumberedFile> file = createNumberedFile(outDir_, "quivel-studio", "rec", "w");
  const Outcome opened = file ? recorder_.open(std::move(file).value()) : file.outcome();
  if (!opened) {
    std::fprintf(context_.log, "recording refused: %s\n", opened.reason().c_str());
    return;
  }
  if (!fromState && !time_.reset(true).ok()) {
    recorder_.abandon();
    std::fprintf(context_.log, "recording refused: no fresh ball to start from\n");
    return;
  }
  // rand() starts again from the seed either way: where it stood cannot be
  // read, and an over-stretched spring's mode may draw from it.
  std::srand(seed);
  RecordingStart start;
  start.config = time_.config();
  start.seed = seed;
  start.paused = time_.paused();
  captureSceneStart(context_.scene, start);
  if (fromState) {
    captureBallState(*context_.scene.sphere(), start);
  }
  const Outcome begun = recorder_.begin(start, hashSphereState(*context_.scene.sphere()),
                                        fromState ? context_.scene.sphere() : nullptr);
  if (!begun) {
    std::fprintf(context_.log, "recording refused: %s\n", begun.reason().c_str());
    return;
  }
  // Grabs held as the recording starts are its first lines.
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    const SphereGrab& held = context_.scene.grabs.held.slots[slot];
    if (held.held()) {
      recorder_.grab(slot, held.mass, held.target);
    }
  }
  std::fprintf(context_.log, "recording started: %s, from %s\n", recorder_.name().c_str(),
               fromState ? "the ball as it stands" : "a fresh ball");
}
