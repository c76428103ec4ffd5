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
#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"
#include "studio/chart_history.h"
#include "studio/config_reading.h"
#include "studio/config_watch.h"
#include "studio/numbered_file.h"
#include "studio/panel_font.h"
#include "studio/panel_text.h"
#include "studio/png_picture.h"
#include "studio/studio_overlay.h"
#include "studio/studio_session.h"
#include "studio/tick_meter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFontPixels = 11;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Studio {
  StudioOptions options;
  std::unique_ptr<StudioSession> session;
  std::unique_ptr<ConfigWatch> watch;
  PanelFont font;
  StudioOverlay overlay;
  ChartHistory history;
  TickMeter meter;
  bool panelShown = true;
  bool pictureWanted = false;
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

// One reading, one lattice: the verdict is formed on the ball a new lattice
// then takes.
void reload() {
  std::unique_ptr<SoftSphere> ball;
  const ConfigReading reading = readStudioConfig(studio.options.configPath, &ball);
  studio.session->offer(reading, std::move(ball));
}

void toggleRecording() {
  studio.session->toggleRecording(unsigned(SDL_GetTicks()));
  studio.history.clear();
}

void writePicture() {
  const PngPicture picture = readWindowPicture(kWindowWidth, kWindowHeight);
  NumberedFile file = createNumberedFile("quivel-studio", "png", "wb");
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

// Every event takes the session's path, the one the replay and the tests
// take: recorded, quivel's table, the studio's keys.
bool beforeTable(void*, const InputEvent& event) {
  const StudioEventResult result = studio.session->handleEvent(event);
  performInputAction(result.quivel);
  switch (result.studio) {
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
    case StudioAction::None:
      break;
  }
  return true;  // the session ran quivel's table
}

// The studio runs the tick itself, through its time control: the scene's
// update while running, only the camera's steering while paused.
void update(void*, int dx, int dy) {
  const Uint32 now = SDL_GetTicks();
  if (studio.watch->changed(now)) {
    reload();
  }
  studio.meter.tickAt(now);
  const Clock::time_point start = Clock::now();
  studio.session->tick(dx, dy);
  studio.meter.stepMs = millisecondsSince(start);

  const TimeControl& time = studio.session->time();
  const SoftSphere* ball = shellScene.sphere.get();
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
}

void drawOverlay(void*) {
  if (studio.measuring.valid()) {
    studio.figures = studio.measuring.get();
    if (studio.chartWaiting) {
      studio.history.add(studio.figures);
    }
  }
  if (studio.panelShown) {
    const TimeControl& time = studio.session->time();
    PanelState state;
    state.ticksPerSecond = studio.meter.ticksPerSecond(SDL_GetTicks());
    state.stepMs = studio.meter.stepMs;
    state.frameMs = studio.meter.frameMs;
    state.figures = studio.figures;
    state.steeredIndex = shellScene.input.steeredIndex;
    setViews(state, *shellScene.sphere);
    state.paused = time.paused();
    state.tick = time.tick();
    state.verdict = time.verdict();
    state.configName = studio.options.configPath;
    state.config = time.config();
    state.refusal = time.refusal();
    if (studio.session->recorder().recording()) {
      state.recording = studio.session->recorder().name();
    }
    studio.overlay.draw(studio.font, panelLines(state), studio.history,
                        time.config().maxLengthFactor, kWindowWidth, kWindowHeight);
  }
  studio.meter.frameMs = millisecondsSince(studio.frameStart);
  if (studio.pictureWanted) {
    studio.pictureWanted = false;
    writePicture();
  }
}

// An open recording gets its end line however the program ends.
void endRecording() {
  if (studio.session && studio.session->recorder().recording()) {
    toggleRecording();
  }
}

}  // namespace

void runStudio(const StudioOptions& options) {
  studio.options = options;
  // The watch takes the file's time before the reading, so that a change
  // saved while the studio starts is seen at its first look and reloaded.
  studio.watch = std::make_unique<ConfigWatch>(options.configPath);
  std::unique_ptr<SoftSphere> ball;
  const ConfigReading reading = readStudioConfig(options.configPath, &ball);
  if (!reading.usable) {
    std::fprintf(stderr, "quivel-studio: %s\n", reading.problem.c_str());
    std::exit(1);
  }
  const std::string caption = "quivel-studio - " + options.configPath;
  // The ball the verdict was formed on: the scene's init builds none and
  // reads no file, so ball, panel and verdict come from one reading.
  shellScene.replaceSphere(std::move(ball));
  startShell(caption.c_str());
  std::fprintf(stderr, "%s: %s\n", options.configPath.c_str(), reading.verdict.c_str());

  std::string error;
  if (!studio.font.load(kFontPixels, error)) {
    std::fprintf(stderr, "quivel-studio: the panel has no text: %s\n", error.c_str());
  }
  studio.session = std::make_unique<StudioSession>(shellScene, reading, stderr);
  std::atexit(endRecording);

  LoopHooks hooks;
  hooks.beforeTable = beforeTable;
  hooks.update = update;
  hooks.overlay = drawOverlay;
  hooks.waitForTick = true;
  runLoop(hooks);
}
