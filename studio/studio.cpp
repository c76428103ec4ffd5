#include "studio/studio.h"

#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "core/scene_state.h"
#include "lab/tick_fault.h"
#include "sim/soft_sphere.h"
#include "studio/config_save.h"
#include "studio/numbered_file.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

Studio::Studio(SceneState& scene, const std::string& configPath, const ConfigReading& start,
               std::unique_ptr<ConfigWatch> watch, std::FILE* log, const StudioFace& face)
    : context_{scene, log},
      configPath_(configPath),
      watch_(std::move(watch)),
      face_(face),
      session_(context_, start),
      reloads_(face.threads),
      cameraStart_(*scene.camera),
      figures_(face.threads),
      frameStart_(Clock::now()) {
  if (start.grabSet) {
    scene.grabs.held.spring = start.grab;  // before any recording: its start holds it
  }
  if (start.verdict.empty()) {
    checkVerdict(start.config, std::string());
  }
}

// Start-up's reading built the ball and formed no verdict, so that the first
// frame waits for no analysis: the whole verdict is formed meanwhile, on a
// lattice of its own, and the panel says it is checking until then.
// So is a retune's from the panel (offerPanelChange). `origin` names it in
// the log's line of the verdict; empty for CONFIG.
void Studio::checkVerdict(const SphereConfig& config, const std::string& origin) {
  const std::string name = origin.empty() ? configPath_ : "the panel's values";
  reloads_.request([config, name, origin] {
    ReloadResult result(analyseStudioConfig(config, name));
    result.verdictOnly = true;
    result.origin = origin;
    return result;
  });
}

// A measurement under way reads the ball: it ends before the ball can go.
Studio::~Studio() {
  takeFigures();
}

StudioEventResult Studio::handleEvent(const InputEvent& event, unsigned nowMs) {
  takeFigures();  // R and F9 replace the ball: no thread may still read it
  StudioEventResult result = session_.handleEvent(event);
  // Escape first lets go of what the mouse holds; with nothing held it
  // quits, as in quivel.
  if (event.pressed(Key::Escape) && session_.letGoAll()) {
    result.quivel = InputAction::None;
  }
  switch (result.studio) {
    case StudioAction::TogglePanel:
      toggleShown(panelShown_, "panel shown\n", "panel hidden\n");
      break;
    case StudioAction::ToggleKeyList:
      if (face_.keyList) {
        toggleShown(keyListShown_, "key list shown\n", "key list hidden\n");
      }
      break;
    case StudioAction::FreeCursor:
      if (face_.freeCursor) {
        toggleShown(cursorFree_, "mouse free for the panel\n", "mouse steers again\n");
        if (!cursorFree_) {
          session_.letGoAll();  // the mouse steers: it holds nothing
        }
      }
      break;
    case StudioAction::CameraHome:
      *context_.scene.camera = cameraStart_;
      std::fputs("camera back at its start\n", context_.log);
      break;
    case StudioAction::ToggleMap:  // the face's own
      break;
    case StudioAction::Reload:
      reload();
      break;
    case StudioAction::Record:
    case StudioAction::RecordFromReset:
      toggleRecording(nowMs, result.studio == StudioAction::Record);
      break;
    case StudioAction::Screenshot:
      pictureWanted_ = true;  // read back once the next frame is drawn
      break;
    case StudioAction::None:
      break;
  }
  return result;
}

bool Studio::pointerDown(int pointer, double x, double y, const PictureShape& shape) {
  return session_.grab(pointer, *context_.scene.camera,
                       rayThroughPicture(*context_.scene.camera, shape, x, y));
}

bool Studio::pointerMove(int pointer, double x, double y, const PictureShape& shape) {
  return session_.drag(pointer, rayThroughPicture(*context_.scene.camera, shape, x, y));
}

bool Studio::pointerUp(int pointer) {
  return session_.letGo(pointer);
}

void Studio::setGrabSpring(const GrabSpring& spring) {
  if (sameGrabSpring(spring, session_.grabSpring())) {
    return;
  }
  session_.setGrabSpring(spring);
  std::fprintf(context_.log,
               "grab spring GRABK %g GRABD %g from the panel, from the next tick on\n",
               double(spring.stiffness), double(spring.damping));
}

void Studio::toggleShown(bool& shown, const char* on, const char* off) {
  shown = !shown;
  std::fputs(shown ? on : off, context_.log);
}

// One reading, one lattice: the verdict is formed on the ball a new lattice
// then takes. Read and judged off the frame's thread; the job owns what it
// uses.
void Studio::reload() {
  const std::string path = configPath_;
  reloads_.request([path] {
    // One open of CONFIG: the values come from the very bytes Save later
    // compares the file with.
    ConfigBase base = readConfigBase(path);
    std::unique_ptr<SoftSphere> ball;
    ReloadResult result(readingOfBase(path, base, true, &ball));
    result.ball = std::move(ball);
    result.base = std::move(base);
    return result;
  });
}

// A retune keeps the lattice: it takes effect at the next tick, on the ball
// as it moves, and its verdict, seconds away on a big ball, follows; the
// panel says "checking" meanwhile, and its sliders stay where they were let
// go. A newer change's check takes the older one's place: a verdict formed
// for values no longer in force is dropped (tick). A new lattice must be
// built first, and so waits for its reading, as the page, without threads,
// waits for each.
void Studio::offerPanelChange(const PanelActions& change) {
  const SphereConfig& now = session_.time().config();
  if (face_.threads && change.config.nz == now.nz && change.config.nxy == now.nxy) {
    ConfigReading reading;
    reading.config = change.config;
    session_.offer(reading, nullptr, panelOrigin(change));
    checkVerdict(change.config, panelOrigin(change));
    return;
  }
  reloads_.request([change] {
    std::unique_ptr<SoftSphere> ball;
    ReloadResult result(panelReading(change, &ball));
    result.ball = std::move(ball);
    result.origin = panelOrigin(change);
    return result;
  });
}

void Studio::setAlarmPauses(bool pauses) {
  if (pauses == session_.time().alarmPauses()) {
    return;
  }
  session_.time().setAlarmPauses(pauses);
  std::fputs(pauses ? "the alarm pauses the ball\n" : "the alarm lets the ball run on\n",
             context_.log);
}

void Studio::save() {
  const Outcome saved = saveStudioConfig(configPath_, session_.time().config(), configBase_);
  if (!saved) {
    std::fprintf(context_.log, "save refused, nothing written: %s\n", saved.reason().c_str());
    return;
  }
  if (watch_) {
    watch_->takeAsSeen();
  }
  std::fprintf(context_.log, "saved the values in force to %s\n", configPath_.c_str());
}

void Studio::saveAs() {
  const Result<NumberedFile> made = createNumberedFile(outDir_, "quivel-studio", "cfg", "w");
  if (!made) {
    std::fprintf(context_.log, "save as refused: %s\n", made.reason().c_str());
    return;
  }
  const NumberedFile& file = made.value();
  const std::string text = freshConfigText(session_.time().config());
  const bool written = std::fwrite(text.data(), 1, text.size(), file.file) == text.size();
  if (std::fclose(file.file) != 0 || !written) {
    std::remove(file.name.c_str());
    std::fprintf(context_.log, "save as failed: cannot write %s\n", file.name.c_str());
    return;
  }
  std::fprintf(context_.log, "saved the values in force as %s\n", file.name.c_str());
}

void Studio::toggleRecording(unsigned nowMs, bool fromState) {
  session_.toggleRecording(nowMs, fromState);
  figures_.clearChart();
}

void Studio::tick(unsigned nowMs, int dx, int dy) {
  takeFigures();  // a tick whose frame was never finished leaves no thread behind
  std::optional<ReloadResult> taken = reloads_.take();
  if (taken) {
    if (taken->base.known) {
      configBase_ = std::move(taken->base);
    }
    if (!taken->verdictOnly) {  // takes effect at this tick
      session_.offer(std::move(taken->reading), std::move(taken->ball), taken->origin);
    }
  }
  // A change seen now is read and judged meanwhile, and brought in at the
  // first tick after that.
  if (watch_ && watch_->changed(nowMs)) {
    reload();
  }
  if (cursorFree_) {
    dx = dy = 0;  // the mouse works the panel
  }
  const Clock::time_point start = Clock::now();
  if (session_.tick(dx, dy)) {
    meter_.tickAt(nowMs);                      // the pace counts the ticks that stepped the ball
    meter_.stepMs = millisecondsSince(start);  // a standing ball keeps its last step's
  }
  if (taken && taken->verdictOnly) {
    takeVerdict(*taken);
  }
  const Clock::time_point measured = Clock::now();
  figures_.measure(*context_.scene.sphere(), session_.time());
  measureMs_ = millisecondsSince(measured);
  frameStart_ = Clock::now();
}

// A verdict alone is taken once the tick brought in what it judged (a
// retune offered a moment ago), and only for the values in force.
void Studio::takeVerdict(const ReloadResult& judged) {
  if (!judged.reading) {
    return;
  }
  const ConfigReading& reading = judged.reading.value();
  if (sameValues(reading.config, session_.time().config()) &&
      session_.time().takeVerdict(reading)) {
    std::fprintf(context_.log, "%s: %s\n",
                 judged.origin.empty() ? configPath_.c_str() : judged.origin.c_str(),
                 reading.verdict.c_str());
  }
}

PanelState Studio::panel(unsigned nowMs) {
  takeFigures();
  PanelState state;
  state.ticksPerSecond = meter_.ticksPerSecond(nowMs);
  state.stepMs = meter_.stepMs;
  state.frameMs = meter_.frameMs;
  state.figures = figures_.figures();
  state.steeredIndex = context_.scene.input.steeredIndex;
  setViews(state, *context_.scene.sphere());
  setSessionState(state, session_);
  state.checking = state.verdict.empty() && reloads_.working();
  state.brokenSince = figures_.brokenSince();
  state.configName = configPath_;
  state.cursorFree = cursorFree_;
  return state;
}

void Studio::frameDone() {
  takeFigures();
  meter_.frameMs = millisecondsSince(frameStart_);
}

bool Studio::takePictureRequest() {
  const bool wanted = pictureWanted_;
  pictureWanted_ = false;
  return wanted;
}

void Studio::quit(unsigned nowMs) {
  if (session_.recorder().recording()) {
    toggleRecording(nowMs, true);  // stops it
  }
}
