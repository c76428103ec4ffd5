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
Result<ConfigReading> recordedReading(const RecordingItem& item) {
  return analyseStudioConfig(item.config, "the recorded reload");
}

// The items after the start, up to the end line or the first difference,
// through the session's own event path. The recording holds the ticks that
// stepped the ball, each a full update whatever the pause and the pace that
// chose it, and each reload where it took effect. Failed with the reason
// the rest cannot be played.
Outcome playItems(RecordingReader& reader, SceneState& scene, StudioSession& session,
                  ReplayRun& run) {
  using Kind = RecordingItem::Kind;
  RecordingItem item;
  for (Outcome read = reader.next(item); !reader.ended(); read = reader.next(item)) {
    if (!read) {
      return read;
    }
    if (item.kind == Kind::Tick) {
      session.tickRecorded(item.dx, item.dy);
      if (const Outcome& reloaded = session.time().lastReload(); !reloaded) {
        return Outcome::failed("tick " + std::to_string(item.tick) +
                               ": the recorded reload cannot be built here: " + reloaded.reason());
      }
      run.ticks = item.tick;
      ++run.hashesCompared;
      if (hashSphereState(*scene.sphere()) != item.hash) {
        run.differingTick = item.tick;
        return Outcome();
      }
    } else if (item.kind == Kind::Reload) {
      session.offerRecorded(recordedReading(item));
    } else if (item.kind != Kind::Event) {
      if (!session.playGrab(item)) {
        return Outcome::failed("tick " + std::to_string(item.tick) +
                               ": the recorded grab of mass " + std::to_string(item.mass) +
                               " is no outer mass of this ball");
      }
    } else {
      // Quit, full screen, the panel, F5, F9 and F12 ask things of the
      // live program only: a replay leaves what they ask.
      session.handleEvent(item.event);
    }
  }
  run.cutShort = reader.cutShort();
  return Outcome();
}

// The whole file read once without running it, so that a file that is no
// recording (a line missing, a malformed line) is refused for what it is,
// whatever its hashes would say first. Failed with the reason.
Outcome checkWhole(std::FILE* in) {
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
    return read;
  }
  if (std::fseek(in, 0, SEEK_SET) != 0) {
    return Outcome::failed(std::string("cannot read it twice: ") + std::strerror(errno));
  }
  return Outcome();
}

// The replay itself, which may run out of memory anywhere on its way.
Result<ReplayRun> playRecording(std::FILE* in, std::FILE* log, bool alarmPauses) {
  if (Outcome whole = checkWhole(in); !whole) {
    return Result<ReplayRun>::failed(whole);
  }
  RecordingReader reader(in);
  RecordingStart start;
  std::uint64_t startHash = 0;
  Outcome read = reader.readStart(start, startHash);
  if (!read) {
    return Result<ReplayRun>::failed(read);
  }
  // The recording's own ball, built without the build line, which belongs
  // to start-up.
  SphereBuild build = makeSphere(start.config);
  if (!build.built()) {
    return Result<ReplayRun>::failed("its configuration cannot build a ball: " + build.problem);
  }
  if (start.fromState) {
    if (const Outcome state = readBallState(reader, *build.ball, startHash); !state) {
      return Result<ReplayRun>::failed(state);
    }
  }
  SceneState scene;
  scene.replaceSphere(std::move(build.ball));
  applySceneStart(start, scene);
  ConfigReading reading;
  reading.config = start.config;
  const StudioContext context{scene, log};
  StudioSession session(context, reading);
  session.time().setAlarmPauses(alarmPauses);
  if (start.paused) {
    session.time().togglePause();
  }
  ReplayRun run;
  ++run.hashesCompared;
  if (hashSphereState(*scene.sphere()) != startHash) {
    run.differingTick = 0;
    return run;
  }
  if (Outcome played = playItems(reader, scene, session, run); !played) {
    return Result<ReplayRun>::failed(played);
  }
  return run;
}

}  // namespace

Result<ReplayRun> replayRecording(std::FILE* in, std::FILE* log, bool alarmPauses) {
  try {
    return playRecording(in, log, alarmPauses);
  } catch (const std::bad_alloc&) {
    return Result<ReplayRun>::failed("not enough memory to replay it");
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
  const Result<ReplayRun> played = replayRecording(in, stderr, alarmPauses);
  std::fclose(in);
  if (!played) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: " + name + ": " + played.reason();
    return result;
  }
  const ReplayRun& run = played.value();
  char line[512];
  if (!run.matched()) {
    std::snprintf(line, sizeof line, "replay of %s: the state first differs at tick %ld",
                  name.c_str(), run.differingTick);
    result.status = kExitDiffers;
  } else {
    std::snprintf(line, sizeof line, "replay of %s: %s%s matched over %s%s", name.c_str(),
                  run.hashesCompared == 1 ? "" : "all ",
                  counted(run.hashesCompared, "hash", "hashes").c_str(),
                  counted(run.ticks, "tick", "ticks").c_str(),
                  run.cutShort ? " (the recording was cut short)" : "");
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
