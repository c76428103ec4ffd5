#include "studio/studio_app.h"

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/input.h"
#include "app/scene.h"
#include "app/shell.h"
#include "lab/map_run.h"
#include "math/camera.h"
#include "recording/key_names.h"
#include "sim/soft_sphere.h"
#include "studio/chart_history.h"
#include "studio/config_reading.h"
#include "studio/config_save.h"
#include "studio/config_watch.h"
#include "studio/imgui_sdl12.h"
#include "studio/numbered_file.h"
#include "studio/panel_gui.h"
#include "studio/panel_text.h"
#include "studio/png_picture.h"
#include "studio/reload_worker.h"
#include "studio/setting_map.h"
#include "studio/sphere_figures.h"
#include "studio/studio_panel.h"
#include "studio/studio_session.h"
#include "studio/tick_meter.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Studio {
  StudioOptions options;
  std::unique_ptr<StudioSession> session;
  std::unique_ptr<ConfigWatch> watch;
  ReloadWorker reloads;  // reads and judges CONFIG off the frame's thread
  std::unique_ptr<PanelGui> gui;
  StudioPanel panel;
  ChartHistory history;
  TickMeter meter;
  bool panelShown = true;
  bool keyListShown = false;
  Camera cameraStart;  // where C puts the camera back
  // The map of KS and KD around the setting (G), on every core but the one
  // that ticks and draws.
  SettingMap settingMap{availableCores() - 1};
  int mapReported = 0;  // the maps whose end the log has told
  bool pictureWanted = false;
  std::set<Key> held;  // keys down now, for a recording's start
  // The figures of the ball as it stands, shared by the chart and the panel.
  // They are measured on a thread of their own while the scene draws the
  // frame, which only reads the masses and springs too; the overlay takes
  // them before anything can change the ball again. On a large lattice the
  // sums cost about as much as the step.
  SphereFigures figures;
  std::future<SphereFigures> measuring;
  bool chartWaiting = false;  // the figures being measured go on the chart
  long chartedTick = -1;
  const SoftSphere* chartedBall = nullptr;
  Clock::time_point frameStart;
};

Studio studio;

void reload() {
  const std::string path = studio.options.configPath;
  studio.reloads.request([path] { return readStudioConfig(path); });
}

void toggleRecording() {
  std::vector<Key> held(studio.held.begin(), studio.held.end());
  studio.session->toggleRecording(unsigned(SDL_GetTicks()), held);
  studio.history.clear();
}

void writePicture() {
  const PngPicture picture = readWindowPicture(kWindowWidth, kWindowHeight);
  NumberedFile file = createNumberedFile(studio.options.outDir, "quivel-studio", "png", "wb");
  if (file.file == nullptr) {
    std::fprintf(stderr, "screenshot refused: %s\n", file.error.c_str());
    return;
  }
  std::string error;
  const bool written = writePng(file.file, picture, error);
  if (std::fclose(file.file) != 0 || !written) {
    std::remove(file.name.c_str());
    std::fprintf(stderr, "screenshot failed: %s: %s\n", file.name.c_str(),
                 error.empty() ? "cannot write" : error.c_str());
    return;
  }
  std::fprintf(stderr, "screenshot written: %s\n", file.name.c_str());
}

// Save: the values in force to CONFIG. The watch takes the file it wrote
// as seen, so the save never comes back as a reload.
void saveConfig() {
  std::string error;
  const std::string& path = studio.options.configPath;
  if (!saveStudioConfig(path, studio.session->time().config(), error)) {
    std::fprintf(stderr, "save refused: %s\n", error.c_str());
    return;
  }
  studio.watch->takeAsSeen();
  std::fprintf(stderr, "saved the values in force to %s\n", path.c_str());
}

bool beforeTable(void*, const InputEvent& event) {
  studio.session->noteEvent(event);
  return false;  // quivel's table sees every event
}

void afterTable(void*, const InputEvent& event) {
  switch (studio.session->studioKeys(event)) {
    case StudioAction::TogglePanel:
      studio.panelShown = !studio.panelShown;
      std::fprintf(stderr, studio.panelShown ? "panel shown\n" : "panel hidden\n");
      break;
    case StudioAction::Reload:
      reload();
      break;
    case StudioAction::Record:
      toggleRecording();
      break;
    case StudioAction::Screenshot:
      studio.pictureWanted = true;  // read back once the next frame is drawn
      break;
    case StudioAction::FreeCursor:
      studio.gui->input().setCursorFree(!studio.gui->input().cursorFree());
      std::fprintf(stderr, studio.gui->input().cursorFree() ? "mouse free for the panel\n"
                                                            : "mouse steers again\n");
      break;
    case StudioAction::ToggleKeyList:
      studio.keyListShown = !studio.keyListShown;
      std::fprintf(stderr, studio.keyListShown ? "key list shown\n" : "key list hidden\n");
      break;
    case StudioAction::CameraHome:
      *shellScene.camera = studio.cameraStart;
      std::fprintf(stderr, "camera back at its start\n");
      break;
    case StudioAction::ToggleMap:
      studio.settingMap.setShown(!studio.settingMap.shown());
      std::fprintf(stderr, studio.settingMap.shown() ? "map shown\n" : "map hidden\n");
      break;
    case StudioAction::None:
      break;
  }
  // After the action, so that F9's own key is not among the keys a
  // recording starts with.
  if (event.isKey()) {
    if (event.kind == InputEvent::Kind::KeyDown) {
      studio.held.insert(event.key);
    } else {
      studio.held.erase(event.key);
    }
  }
}

// The studio runs the tick itself, through its time control: the scene's
// update while running, only the camera's steering while paused.
bool runUpdate(void*) {
  const Uint32 now = SDL_GetTicks();
  if (studio.watch->changed(now)) {
    reload();
  }
  ConfigReading reading;
  if (studio.reloads.take(reading)) {
    studio.session->offer(reading);  // takes effect at this tick
  }
  int dx = 0;
  int dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);
  if (studio.gui->input().cursorFree()) {
    dx = dy = 0;  // the mouse works the panel
  }
  const Clock::time_point start = Clock::now();
  if (studio.session->tick(dx, dy)) {
    studio.meter.tickAt(now);  // the pace counts the ticks that stepped the ball
  }
  studio.meter.stepMs = millisecondsSince(start);

  const TimeControl& time = studio.session->time();
  const SoftSphere* ball = shellScene.sphere;
  if (ball != studio.chartedBall || time.tick() < studio.chartedTick) {
    studio.history.clear();  // a new ball's chart starts afresh
  }
  bool moved = ball != studio.chartedBall || time.tick() != studio.chartedTick;
  if (moved || time.paused()) {  // paused, a reload may still retune the ball
    try {
      studio.measuring = std::async(std::launch::async, measureFigures, std::cref(*ball));
    } catch (const std::system_error&) {
      studio.figures = measureFigures(*ball);  // no thread to be had: measure here
      if (moved) {
        studio.history.add(studio.figures);
      }
      moved = false;
    }
    studio.chartWaiting = moved;
    studio.chartedBall = ball;
    studio.chartedTick = time.tick();
  }
  studio.frameStart = Clock::now();
  return false;
}

void drawOverlay(void*) {
  if (studio.measuring.valid()) {
    studio.figures = studio.measuring.get();
    if (studio.chartWaiting) {
      studio.history.add(studio.figures);
    }
  }
  PanelState state;
  state.ticksPerSecond = studio.meter.ticksPerSecond(SDL_GetTicks());
  state.stepMs = studio.meter.stepMs;
  state.frameMs = studio.meter.frameMs;
  state.figures = studio.figures;
  state.steeredIndex = shellInput.steeredIndex;
  setViews(state, *shellScene.sphere);
  setSessionState(state, *studio.session);
  state.configName = studio.options.configPath;
  state.cursorFree = studio.gui->input().cursorFree();
  studio.settingMap.follow(state.config);
  const MapJob* map = studio.settingMap.job();
  if (map && map->finished() && studio.mapReported != studio.settingMap.mapsStarted()) {
    studio.mapReported = studio.settingMap.mapsStarted();
    const MapProgress p = map->progress();
    std::fprintf(stderr, "map done: %d cells in %.1f s, %d where the push and the bounds differ\n",
                 p.done, p.seconds, map->cells().disagreements());
  }
  studio.gui->beginFrame();
  const PanelActions actions =
      studio.panel.draw(state, studio.history, studio.panelShown, studio.keyListShown);
  if (studio.settingMap.shown()) {
    studio.panel.drawMap(studio.settingMap);
  }
  studio.gui->endFrame();
  if (actions.offered) {  // judged off this thread, then brought in and recorded as a reload is
    studio.reloads.request([actions] { return panelReading(actions); });
  }
  if (actions.save) {
    saveConfig();
  }
  studio.meter.frameMs = millisecondsSince(studio.frameStart);
  if (studio.pictureWanted) {
    studio.pictureWanted = false;
    writePicture();
  }
}

// However the program ends: an open recording gets its end line, and the
// panel lets go of its font texture while the window, which SDL_Quit closes
// after this, still stands.
void endStudio() {
  studio.settingMap.setShown(false);  // its workers stop before exit tears down what they use
  if (studio.session && studio.session->recorder().recording()) {
    toggleRecording();
  }
  studio.gui.reset();
}

}  // namespace

void runStudio(const StudioOptions& options) {
  studio.options = options;
  const ConfigReading reading = readStudioConfig(options.configPath);
  if (!reading.usable) {
    std::fprintf(stderr, "quivel-studio: %s\n", reading.problem.c_str());
    std::exit(1);
  }
  std::string error;
  if (!options.outDir.empty() && !prepareFolder(options.outDir, error)) {
    std::fprintf(stderr, "quivel-studio: %s\n", error.c_str());
    std::exit(1);
  }
  const std::string caption = "quivel-studio - " + options.configPath;
  shellScene.configPath = studio.options.configPath.c_str();  // the scene's build reads CONFIG
  startShell(caption.c_str());
  std::fprintf(stderr,
               "quivel-studio: %s lists every key over the scene, %s frees the mouse for "
               "the panel, %s brings the camera home\n",
               keyName(kKeyListKey).c_str(), keyName(kFreeCursorKey).c_str(),
               keyName(kCameraHomeKey).c_str());
  std::fprintf(stderr, "%s: %s\n", options.configPath.c_str(), reading.verdict.c_str());
  studio.gui = std::make_unique<PanelGui>();
  studio.cameraStart = *shellScene.camera;
  studio.session = std::make_unique<StudioSession>(shellScene, shellInput, reading, stderr);
  studio.session->setOutputFolder(options.outDir);
  studio.watch = std::make_unique<ConfigWatch>(options.configPath);
  std::atexit(endStudio);

  LoopHooks hooks;
  hooks.beforeTable = beforeTable;
  hooks.afterTable = afterTable;
  hooks.runUpdate = runUpdate;
  hooks.overlay = drawOverlay;
  hooks.waitForTick = true;
  runLoop(hooks);
}
