#include "lab/recorded_push.h"

#include <cstdio>

#include "app/scene_state.h"
#include "recording/recording.h"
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

}  // namespace

bool readRecordedPush(const std::string& path, Recording& recording, std::string& error) {
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    error = "cannot open " + path + ": " + reason;
    return false;
  }
  const bool parsed = parseRecording(in, recording, reason);
  std::fclose(in);
  if (!parsed) {
    error = path + " is no recording: " + reason;
    return false;
  }
  if (recording.start.paused) {
    error = path + " starts paused: quivel-lab measures a push that runs every tick";
    return false;
  }
  for (const RecordingItem& item : recording.items) {
    const bool time = item.kind == RecordingItem::Kind::Event && controlsTime(item.event);
    if (time || item.kind == RecordingItem::Kind::Reload) {
      error = path + (time ? " pauses, steps or resets" : " reloads its configuration") +
              " at tick " + std::to_string(item.tick) +
              ": quivel-lab measures one push on one ball, every tick run";
      return false;
    }
  }
  return true;
}

bool runRecordedPush(SceneState& scene, const LatticeModes& modes, const Recording& recording,
                     PushRun& run, std::string& error) {
  // The camera is steered when the recording hands the keypad to it; it is
  // never drawn.
  applySceneStart(recording.start, scene);
  const SoftSphere& sphere = *scene.sphere;
  run = PushRun();
  run.ticks.reserve(std::size_t(recording.ticks));
  if (hashSphereState(sphere) != recording.startHash) {
    error = "the ball differs from the recording's at its start";
    return false;
  }
  for (const RecordingItem& item : recording.items) {
    switch (item.kind) {
      case RecordingItem::Kind::Event:
        // Quit and full screen ask nothing here.
        applyEvent(scene.input, item.event, *scene.sphere);
        break;
      case RecordingItem::Kind::Tick: {
        const Vector3 p = sphere.position();
        const bool pushed = p.x != 0.0f || p.y != 0.0f || p.z != 0.0f;
        scene.update(item.dx, item.dy);
        TickSample s = sampleSphere(sphere, modes);
        s.tick = int(item.tick);
        s.pushed = pushed;
        if (pushed) {
          run.lastPushTick = s.tick;
        }
        run.ticks.push_back(s);
        break;
      }
      case RecordingItem::Kind::Hash:
        if (hashSphereState(sphere) != item.hash) {
          error = "the ball parts from the recording's at tick " + std::to_string(item.tick);
          return false;
        }
        break;
      case RecordingItem::Kind::Reload:
        break;  // refused by readRecordedPush
    }
  }
  return true;
}
