/*
 * Replays a recorded session on the lab's scene and gathers a TickSample per tick, in the form
 * runPush gives. open must succeed before run, since it creates the reader and reads the start
 * that run applies. run then takes the items in file order: events and grabs change the scene, and
 * a tick steps it. The ball's hash is compared at the start and after each step, so figures are
 * taken only from a ball that matches the recording.
 */
#include "lab/recorded_push.h"

#include "core/scene_state.h"
#include "recording/grab_line.h"
#include "recording/scene_start.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "world/text_file.h"

namespace {

// The studio's keys that change time rather than push the ball.
bool controlsTime(const InputEvent& e) {
  return e.kind == InputEvent::Kind::KeyDown &&
         (e.key == Key::P || e.key == Key::O || e.key == Key::R);
}

// Why the lab cannot measure this item, or empty.
std::string refusal(const RecordingItem& item) {
  const bool time = item.kind == RecordingItem::Kind::Event && controlsTime(item.event);
  // Other events, grabs and ticks pass with an empty reason; only the time keys and a reload are
  // refused.
  if (!time && item.kind != RecordingItem::Kind::Reload) {
    return "";
  }
  return std::string(time ? "it pauses, steps or resets" : "it reloads its configuration") +
         " at tick " + std::to_string(item.tick) +
         ": quivel-lab measures one push on one ball, every tick run";
}

}  // namespace

RecordedPush::~RecordedPush() {
  if (in_ != nullptr) {
    std::fclose(in_);
  }
}

Outcome RecordedPush::open(const std::string& path) {
  path_ = path;
  std::string reason;
  in_ = openTextFile(path.c_str(), &reason);
  if (in_ == nullptr) {
    return Outcome::failed("cannot open " + path + ": " + reason);
  }
  reader_ = std::make_unique<RecordingReader>(in_);
  const Outcome start = reader_->readStart(start_, startHash_);
  if (!start) {
    return Outcome::failed(path + " is no recording the lab can use: " + start.reason());
  }
  // The key that would resume a paused start is among those refusal turns away, so such a
  // recording is refused here, before a scene is touched.
  if (start_.paused) {
    return Outcome::failed(path +
                           " starts paused: quivel-lab measures a push that runs every tick");
  }
  return {};
}

Outcome RecordedPush::run(SceneState& scene, const LatticeModes& modes, PushRun& run) {
  // The camera is steered when the recording hands the keypad to it; it is
  // never drawn.
  applySceneStart(start_, scene);
  SoftSphere& sphere = *scene.sphere();
  run = PushRun();
  const char* unusable = " is no recording the lab can use: ";
  // The saved ball state comes before the items in the reader, so it has to be read here, ahead of
  // the first next.
  if (start_.fromState) {
    const Outcome state = readBallState(*reader_, sphere, startHash_);
    if (!state) {
      return Outcome::failed(path_ + unusable + state.reason());
    }
  }
  if (hashSphereState(sphere) != startHash_) {
    return Outcome::failed(path_ + ": the ball differs from the recording's at its start");
  }
  RecordingItem item;
  // ended is asked after each next and before read is looked at, so the end of the recording
  // leaves the loop without counting as a failure.
  for (Outcome read = reader_->next(item); !reader_->ended(); read = reader_->next(item)) {
    if (!read) {
      return Outcome::failed(path_ + unusable + read.reason());
    }
    const std::string refused = refusal(item);
    // The limit is tested on events and grabs too, before they are applied. A tick numbered
    // exactly kMaxRecordedPushTicks is still measured.
    if (!refused.empty() || item.tick > kMaxRecordedPushTicks) {
      return Outcome::failed(path_ + ": " +
                             (refused.empty()
                                  ? "it holds more than " + std::to_string(kMaxRecordedPushTicks) +
                                        " ticks, the most quivel-lab measures"
                                  : refused));
    }
    if (item.kind == RecordingItem::Kind::Event) {
      // Quit and full screen ask nothing here.
      applyEvent(scene.input, item.event, *scene.sphere());
      continue;
    }
    if (item.kind != RecordingItem::Kind::Tick) {
      if (!playGrabLine(item, scene)) {
        return Outcome::failed(path_ + ": the grab at tick " + std::to_string(item.tick) +
                               " takes mass " + std::to_string(item.mass) +
                               ", no outer mass of its ball");
      }
      continue;
    }
    // A tick that a grab pulls in is pushed too: the feel is measured from
    // the tick after the last grab lets go.
    const Vector3 p = sphere.position();
    // Taken before the update, because the step uses up the displacement that steering left in the
    // pose.
    const bool pushed = p.x != 0.0f || p.y != 0.0f || p.z != 0.0f || scene.grabs.held.any();
    scene.update(item.dx, item.dy);
    // Comparing before sampling keeps a tick that differs out of run, though the ticks already
    // matched stay there when this fails.
    if (hashSphereState(sphere) != item.hash) {
      return Outcome::failed(path_ + ": the ball parts from the recording's at tick " +
                             std::to_string(item.tick));
    }
    TickSample s = sampleSphere(sphere, modes);
    s.tick = int(item.tick);
    s.pushed = pushed;
    if (pushed) {
      run.lastPushTick = s.tick;
    }
    run.ticks.push_back(s);
  }
  return {};
}
