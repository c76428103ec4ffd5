#include "studio/replay.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/scene_state.h"
#include "recording/recording.h"
#include "recording/scene_start.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/config_reading.h"
#include "studio/panel_text.h"
#include "studio/studio_session.h"
#include "world/text_file.h"

namespace {

// The reading a recorded reload stands for: its values, with the verdict
// the replay forms of them itself. The verdict the file carries is text
// anyone could have written; what the replay prints is its own. The ball is
// built when the reload takes effect.
ConfigReading recordedReading(const RecordingItem& item) {
  ConfigReading reading = analyseStudioConfig(item.config, "the recorded reload");
  reading.config = item.config;
  return reading;
}

// The items after the start, up to the end line or the first difference,
// through the session's own event path. The recording holds the ticks that
// stepped the ball, each a full update whatever the pause and the pace that
// chose it, and each reload where it took effect.
void playItems(RecordingReader& reader, SceneState& scene, StudioSession& session,
               ReplayOutcome& outcome) {
  using Kind = RecordingItem::Kind;
  RecordingItem item;
  for (Outcome read = reader.next(item); !reader.ended(); read = reader.next(item)) {
    if (!read) {
      outcome.error = read.reason();
      break;
    }
    if (item.kind == Kind::Tick) {
      session.tickRecorded(item.dx, item.dy);
      if (!session.time().refusal().empty()) {
        outcome.error = "tick " + std::to_string(item.tick) +
                        ": the recorded reload cannot be built here: " + session.time().refusal();
        return;
      }
      outcome.ticks = item.tick;
      ++outcome.hashesCompared;
      if (hashSphereState(*scene.sphere()) != item.hash) {
        outcome.differingTick = item.tick;
        return;
      }
    } else if (item.kind == Kind::Reload) {
      session.offerRecorded(recordedReading(item));
    } else if (item.kind != Kind::Event) {
      if (!session.playGrab(item)) {
        outcome.error = "tick " + std::to_string(item.tick) + ": the recorded grab of mass " +
                        std::to_string(item.mass) + " is no outer mass of this ball";
        return;
      }
    } else {
      // Quit, full screen, the panel, F5, F9 and F12 ask things of the
      // live program only: a replay leaves what they ask.
      session.handleEvent(item.event);
    }
  }
  outcome.cutShort = reader.cutShort();
}

// The whole file read once without running it, so that a file that is no
// recording (a line missing, a malformed line) is refused for what it is,
// whatever its hashes would say first. False with the reason.
bool checkWhole(std::FILE* in, std::string& error) {
  RecordingReader reader(in);
  RecordingStart start;
  std::uint64_t startHash = 0;
  Outcome read = reader.readStart(start, startHash);
  if (read && start.fromState) {
    read = reader.readState(nullptr, startHash);
  }
  for (RecordingItem item; read && !reader.ended();) {
    read = reader.next(item);
  }
  if (!read) {
    error = read.reason();
    return false;
  }
  if (std::fseek(in, 0, SEEK_SET) != 0) {
    error = std::string("cannot read it twice: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// The replay itself, which may run out of memory anywhere on its way.
ReplayOutcome playRecording(std::FILE* in, std::FILE* log, bool alarmPauses) {
  ReplayOutcome outcome;
  if (!checkWhole(in, outcome.error)) {
    return outcome;
  }
  RecordingReader reader(in);
  RecordingStart start;
  std::uint64_t startHash = 0;
  Outcome read = reader.readStart(start, startHash);
  if (!read) {
    outcome.error = read.reason();
    return outcome;
  }
  // The recording's own ball, built without the build line, which belongs
  // to start-up.
  SphereBuild build = makeSphere(start.config);
  if (!build.built()) {
    outcome.error = "its configuration cannot build a ball: " + build.problem;
    return outcome;
  }
  if (start.fromState) {
    read = readBallState(reader, *build.ball, startHash);
    if (!read) {
      outcome.error = read.reason();
      return outcome;
    }
  }
  SceneState scene;
  scene.replaceSphere(std::move(build.ball));
  applySceneStart(start, scene);
  ConfigReading reading;
  reading.usable = true;
  reading.config = start.config;
  StudioSession session(scene, reading, log);
  session.time().setAlarmPauses(alarmPauses);
  if (start.paused) {
    session.time().togglePause();
  }
  ++outcome.hashesCompared;
  if (hashSphereState(*scene.sphere()) != startHash) {
    outcome.differingTick = 0;
  } else {
    playItems(reader, scene, session, outcome);
  }
  outcome.matched = outcome.differingTick < 0 && outcome.error.empty();
  return outcome;
}

}  // namespace

ReplayOutcome replayRecording(std::FILE* in, std::FILE* log, bool alarmPauses) {
  try {
    return playRecording(in, log, alarmPauses);
  } catch (const std::bad_alloc&) {
    ReplayOutcome outcome;
    outcome.error = "not enough memory to replay it";
    return outcome;
  }
}

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;
constexpr int kExitDiffers = 4;

ReplayAnswer answerOf(const std::string& path, const std::string& name, bool alarmPauses) {
  ReplayAnswer result;
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: cannot open " + name + ": " + reason;
    return result;
  }
  const ReplayOutcome outcome = replayRecording(in, stderr, alarmPauses);
  std::fclose(in);
  if (!outcome.error.empty()) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: " + name + ": " + outcome.error;
    return result;
  }
  char line[512];
  if (!outcome.matched) {
    std::snprintf(line, sizeof line, "replay of %s: the state first differs at tick %ld",
                  name.c_str(), outcome.differingTick);
    result.status = kExitDiffers;
  } else {
    std::snprintf(line, sizeof line, "replay of %s: %s%s matched over %s%s", name.c_str(),
                  outcome.hashesCompared == 1 ? "" : "all ",
                  counted(outcome.hashesCompared, "hash", "hashes").c_str(),
                  counted(outcome.ticks, "tick", "ticks").c_str(),
                  outcome.cutShort ? " (the recording was cut short)" : "");
    result.status = kExitDone;
  }
  result.answer = line;
  return result;
}

}  // namespace

std::string withControlBytesEscaped(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

ReplayAnswer replayFile(const std::string& path, const std::string& name, bool alarmPauses) {
  ReplayAnswer result = answerOf(path, name, alarmPauses);
  // A recording's name and its lines quoted in a reason reach a terminal:
  // an ESC or BEL among them is shown, not obeyed.
  result.answer = withControlBytesEscaped(result.answer);
  result.problem = withControlBytesEscaped(result.problem);
  return result;
}
