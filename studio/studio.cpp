#include "studio/studio.h"

#include <functional>
#include <system_error>
#include <utility>

#include "app/scene_state.h"
#include "lab/map_run.h"
#include "sim/soft_sphere.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

Studio::Studio(SceneState& scene, const std::string& configPath, const ConfigReading& start,
               std::unique_ptr<ConfigWatch> watch, std::FILE* log)
    : scene_(scene),
      configPath_(configPath),
      watch_(std::move(watch)),
      log_(log),
      session_(scene, start, log),
      settingMap_(availableCores() - 1),
      cameraStart_(*scene.camera),
      frameStart_(Clock::now()) {}

// A thread still measuring reads the ball: it ends before the ball can go.
Studio::~Studio() {
  if (measuring_.valid()) {
    measuring_.wait();
  }
}

InputAction Studio::handleEvent(const InputEvent& event, unsigned nowMs) {
  takeFigures();  // R and F9 replace the ball: no thread may still read it
  const StudioEventResult result = session_.handleEvent(event);
  switch (result.studio) {
    case StudioAction::TogglePanel:
      toggleShown(panelShown_, "panel shown\n", "panel hidden\n");
      break;
    case StudioAction::ToggleKeyList:
      toggleShown(keyListShown_, "key list shown\n", "key list hidden\n");
      break;
    case StudioAction::FreeCursor:
      toggleShown(cursorFree_, "mouse free for the panel\n", "mouse steers again\n");
      break;
    case StudioAction::CameraHome:
      *scene_.camera = cameraStart_;
      std::fputs("camera back at its start\n", log_);
      break;
    case StudioAction::ToggleMap:
      settingMap_.setShown(!settingMap_.shown());
      std::fputs(settingMap_.shown() ? "map shown\n" : "map hidden\n", log_);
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
  return result.quivel;
}

void Studio::toggleShown(bool& shown, const char* on, const char* off) {
  shown = !shown;
  std::fputs(shown ? on : off, log_);
}

// One reading, one lattice: the verdict is formed on the ball a new lattice
// then takes. Read and judged off the frame's thread; the job owns what it
// uses.
void Studio::reload() {
  const std::string path = configPath_;
  reloads_.request([path] {
    ReloadResult result;
    result.reading = readStudioConfig(path, &result.ball);
    return result;
  });
}

void Studio::offerPanelChange(const SphereConfig& config, const std::string& change) {
  const std::string origin = change + " from the panel";
  reloads_.request([config, origin] {
    ReloadResult result;
    result.reading = analyseStudioConfig(config, "the panel's values", &result.ball);
    result.reading.origin = origin;
    return result;
  });
}

void Studio::toggleRecording(unsigned nowMs, bool fromState) {
  session_.toggleRecording(nowMs, fromState);
  chart_.clear();
}

void Studio::tick(unsigned nowMs, int dx, int dy) {
  takeFigures();  // a tick whose frame was never finished leaves no thread behind
  ConfigReading reading;
  std::unique_ptr<SoftSphere> ball;
  if (reloads_.take(reading, &ball)) {
    session_.offer(reading, std::move(ball));  // takes effect at this tick
  }
  // A change seen now is read and judged meanwhile, and brought in at the
  // first tick after that.
  if (watch_->changed(nowMs)) {
    reload();
  }
  meter_.tickAt(nowMs);
  if (cursorFree_) {
    dx = dy = 0;  // the mouse works the panel
  }
  const Clock::time_point start = Clock::now();
  session_.tick(dx, dy);
  meter_.stepMs = millisecondsSince(start);
  measureBall();
  frameStart_ = Clock::now();
}

void Studio::measureBall() {
  const TimeControl& time = session_.time();
  const SoftSphere* ball = scene_.sphere.get();
  if (ball != chartedBall_ || time.tick() < chartedTick_) {
    chart_.clear();  // a new ball's chart starts afresh
  }
  bool moved = ball != chartedBall_ || time.tick() != chartedTick_;
  if (!moved && !time.paused()) {
    return;
  }
  // Paused, a reload may still retune the ball: its figures are measured
  // again, but go on the chart only when the ball moved.
  try {
    measuring_ = std::async(std::launch::async, measureFigures, std::cref(*ball));
  } catch (const std::system_error&) {
    figures_ = measureFigures(*ball);  // no thread to be had: measure here
    if (moved) {
      chart_.add(figures_);
    }
    moved = false;
  }
  chartWaiting_ = moved;
  chartedBall_ = ball;
  chartedTick_ = time.tick();
}

void Studio::takeFigures() {
  if (!measuring_.valid()) {
    return;
  }
  figures_ = measuring_.get();
  if (chartWaiting_) {
    chart_.add(figures_);
    chartWaiting_ = false;
  }
}

PanelState Studio::panel(unsigned nowMs) {
  takeFigures();
  const TimeControl& time = session_.time();
  PanelState state;
  state.ticksPerSecond = meter_.ticksPerSecond(nowMs);
  state.stepMs = meter_.stepMs;
  state.frameMs = meter_.frameMs;
  state.figures = figures_;
  state.steeredIndex = scene_.input.steeredIndex;
  setViews(state, *scene_.sphere);
  state.paused = time.paused();
  state.tick = time.tick();
  state.verdict = time.verdict();
  state.configName = configPath_;
  const ConfigReading* coming = time.pendingOffer();
  state.config = coming != nullptr && coming->usable ? coming->config : time.config();
  state.refusal = time.refusal();
  state.cursorFree = cursorFree_;
  const SessionRecorder& recorder = session_.recorder();
  if (recorder.recording()) {
    state.recording = recorder.name();
  } else if (!recorder.failure().empty()) {
    state.recording = "failed: " + recorder.failure();
  }
  settingMap_.follow(state.config);
  reportMap();
  return state;
}

void Studio::reportMap() {
  const MapJob* map = settingMap_.job();
  if (map && map->finished() && mapReported_ != settingMap_.mapsStarted()) {
    mapReported_ = settingMap_.mapsStarted();
    const MapProgress p = map->progress();
    std::fprintf(log_, "map done: %d cells in %.1f s, %d where the push and the bounds differ\n",
                 p.done, p.seconds, map->cells().disagreements());
  }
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
  settingMap_.setShown(false);  // its workers stop before exit tears down what they use
  if (session_.recorder().recording()) {
    toggleRecording(nowMs);
  }
}
