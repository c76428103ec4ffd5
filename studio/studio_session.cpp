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

StudioSession::StudioSession(SceneState& scene, const ConfigReading& reading, std::FILE* log)
    : scene_(scene), log_(log), time_(scene, reading, log) {}

StudioEventResult StudioSession::handleEvent(const InputEvent& event) {
  recorder_.event(event);
  const StudioEventResult result = applyStudioEvent(event, scene_, time_);
  noteGrabs();  // R lets go of every grab with the old ball
  return result;
}

void StudioSession::offer(const ConfigReading& reading, std::unique_ptr<SoftSphere> ball) {
  time_.offer(reading, std::move(ball));  // recorded at the tick that takes it
}

void StudioSession::offerRecorded(const ConfigReading& reading) {
  time_.offer(reading);
  bringIn();  // here, among the events, as it took effect
}

// A reading is recorded where it took effect, among the events around it,
// and only when it did: a replay brings it in at that place.
void StudioSession::bringIn() {
  if (const ConfigReading* coming = time_.pendingOffer()) {
    const ConfigReading reading = *coming;
    if (time_.bringInOffer()) {
      recorder_.reload(reading);
    }
    // CONFIG's GRABK and GRABD count even where its eight values did not
    // change.
    if (reading.usable && reading.grabSet) {
      setGrabSpring(reading.grab);
    }
  }
}

void StudioSession::tickRecorded(int dx, int dy) {
  time_.runRecordedTick(dx, dy);
  noteGrabs();
  if (time_.alarmTick() < 0) {  // once raised, nothing to look for until it is cleared
    time_.checkTick(time_.tick(), tickFault(*scene_.sphere()));
  }
}

bool StudioSession::tick(int dx, int dy) {
  bringIn();
  const bool stepped = time_.runTick(dx, dy);
  // A tick the ball stood still in leaves nothing to replay.
  if (stepped && !recorder_.tickRan(dx, dy, *scene_.sphere(), &scene_.grabs.held)) {
    std::fprintf(log_, "recording failed: %s\n", recorder_.failure().c_str());
  }
  noteGrabs();  // a new ball let go of every grab
  return stepped;
}

bool StudioSession::grab(int pointer, const Camera& camera, const PickRay& ray) {
  const int slot = scene_.grabs.take(pointer, *scene_.sphere(), camera, ray);
  if (slot < 0) {
    return false;
  }
  const SphereGrab& held = scene_.grabs.held.slots[slot];
  recorder_.grab(slot, held.mass, held.target);
  noteGrabs();
  return true;
}

bool StudioSession::drag(int pointer, const PickRay& ray) {
  return scene_.grabs.drag(pointer, ray) >= 0;  // recorded with the ticks it pulls in
}

bool StudioSession::letGo(int pointer) {
  const int slot = scene_.grabs.letGo(pointer);
  if (slot < 0) {
    return false;
  }
  recorder_.letGo(slot);
  noteGrabs();
  return true;
}

bool StudioSession::letGoAll() {
  bool any = false;
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    if (scene_.grabs.held.slots[slot].held()) {
      scene_.grabs.release(slot);
      recorder_.letGo(slot);
      any = true;
    }
  }
  noteGrabs();
  return any;
}

void StudioSession::setGrabSpring(const GrabSpring& spring) {
  if (sameGrabSpring(spring, scene_.grabs.held.spring)) {
    return;
  }
  scene_.grabs.held.spring = spring;
  recorder_.grabSpring(spring);
}

const GrabSpring& StudioSession::grabSpring() const {
  return scene_.grabs.held.spring;
}

bool StudioSession::playGrab(const RecordingItem& item) {
  using Kind = RecordingItem::Kind;
  GrabSet& grabs = scene_.grabs;
  switch (item.kind) {
    case Kind::GrabSpring:
      grabs.held.spring = item.grabSpring;
      return true;
    case Kind::Grab:
      if (item.mass >= scene_.sphere()->nz * scene_.sphere()->nxy) {
        return false;
      }
      grabs.hold(item.slot, item.mass, item.target);
      noteGrabs();
      return true;
    case Kind::Pull:
      grabs.retarget(item.slot, item.target);
      return true;
    case Kind::LetGo:
      grabs.release(item.slot);
      noteGrabs();
      return true;
    default:
      return false;
  }
}

void StudioSession::noteGrabs() {
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    const SphereGrab& now = scene_.grabs.held.slots[slot];
    SphereGrab& told = noted_[slot];
    if (told.mass == now.mass) {
      continue;
    }
    if (told.held()) {
      std::fprintf(log_, "let go of mass %d at tick %ld\n", told.mass, time_.tick());
    }
    if (now.held()) {
      std::fprintf(log_, "grabbed mass %d at tick %ld\n", now.mass, time_.tick());
    }
    told = now;
  }
}

void StudioSession::toggleRecording(unsigned seed, bool fromState) {
  if (recorder_.recording()) {
    const long ticks = recorder_.ticks();
    std::string error;
    if (recorder_.end(error)) {
      std::fprintf(log_, "recording stopped: %s, %s\n", recorder_.name().c_str(),
                   counted(ticks, "tick", "ticks").c_str());
    } else {
      std::fprintf(log_, "recording failed: %s\n", error.c_str());
    }
    return;
  }
  // The file first, so that a refusal leaves the ball as it was.
  NumberedFile file = createNumberedFile(outDir_, "quivel-studio", "rec", "w");
  std::string error = file.error;
  if (file.file == nullptr || !recorder_.open(file, error)) {
    std::fprintf(log_, "recording refused: %s\n", error.c_str());
    return;
  }
  if (!fromState && !time_.reset(true)) {
    recorder_.abandon();
    std::fprintf(log_, "recording refused: no fresh ball to start from\n");
    return;
  }
  // rand() starts again from the seed either way: where it stood cannot be
  // read, and an over-stretched spring's mode may draw from it.
  std::srand(seed);
  RecordingStart start;
  start.config = time_.config();
  start.seed = seed;
  start.paused = time_.paused();
  captureSceneStart(scene_, start);
  if (fromState) {
    captureBallState(*scene_.sphere(), start);
  }
  if (!recorder_.begin(start, hashSphereState(*scene_.sphere()), error,
                       fromState ? scene_.sphere() : nullptr)) {
    std::fprintf(log_, "recording refused: %s\n", error.c_str());
    return;
  }
  // Grabs held as the recording starts are its first lines.
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    const SphereGrab& held = scene_.grabs.held.slots[slot];
    if (held.held()) {
      recorder_.grab(slot, held.mass, held.target);
    }
  }
  std::fprintf(log_, "recording started: %s, from %s\n", recorder_.name().c_str(),
               fromState ? "the ball as it stands" : "a fresh ball");
}
