#include "studio/studio_app.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/scene.h"
#include "app/shell.h"
#include "sim/soft_sphere.h"
#include "studio/config_reading.h"
#include "studio/config_watch.h"
#include "studio/numbered_file.h"
#include "studio/panel_font.h"
#include "studio/panel_text.h"
#include "studio/png_picture.h"
#include "studio/studio.h"
#include "studio/studio_overlay.h"

namespace {

constexpr int kFontPixels = 11;

// The studio on quivel's shell: its decisions (Studio) and what it draws.
// One per process; the loop's hooks get it as their context.
struct StudioApp {
  StudioApp(const std::string& configPath, const ConfigReading& start,
            std::unique_ptr<ConfigWatch> watch)
      : studio(shellScene, configPath, start, std::move(watch), stderr) {}
  Studio studio;
  PanelFont font;
  StudioOverlay overlay;
};

StudioApp& appOf(void* context) {
  return *static_cast<StudioApp*>(context);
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

// Every event takes the studio's path, the one its replay and its tests
// take: recorded, quivel's table, the studio's keys. What quivel's table asks
// (quit, full screen) the shell carries out.
bool takeEvent(void* context, const InputEvent& event) {
  performInputAction(appOf(context).studio.handleEvent(event, SDL_GetTicks()));
  return true;
}

// The studio runs the tick through its time control: the scene's update
// while running, only the camera's steering while paused.
void update(void* context, int dx, int dy) {
  appOf(context).studio.tick(SDL_GetTicks(), dx, dy);
}

void drawOverlay(void* context) {
  StudioApp& app = appOf(context);
  if (app.studio.panelShown()) {
    const PanelState state = app.studio.panel(SDL_GetTicks());
    app.overlay.draw(app.font, panelLines(state), app.studio.chart(), state.config.maxLengthFactor,
                     kWindowWidth, kWindowHeight);
  }
  app.studio.frameDone();
  if (app.studio.takePictureRequest()) {
    writePicture();
  }
}

// An open recording gets its end line however the loop ends.
void quit(void* context) {
  appOf(context).studio.quit(SDL_GetTicks());
}

}  // namespace

void runStudio(const StudioOptions& options) {
  const std::string& path = options.configPath;
  // The watch takes the file's time before the reading, so that a change
  // saved while the studio starts is seen at its first look and reloaded.
  auto watch = std::make_unique<ConfigWatch>(path);
  std::unique_ptr<SoftSphere> ball;
  const ConfigReading reading = readStudioConfig(path, &ball);
  if (!reading.usable) {
    std::fprintf(stderr, "quivel-studio: %s\n", reading.problem.c_str());
    std::exit(1);
  }
  // The ball the verdict was formed on: the scene's init builds none and
  // reads no file, so ball, panel and verdict come from one reading.
  shellScene.replaceSphere(std::move(ball));
  startShell(("quivel-studio - " + path).c_str());
  std::fprintf(stderr, "%s: %s\n", path.c_str(), reading.verdict.c_str());

  // Lives as long as the loop, which ends the process.
  StudioApp app(path, reading, std::move(watch));
  std::string error;
  if (!app.font.load(kFontPixels, error)) {
    std::fprintf(stderr, "quivel-studio: the panel has no text: %s\n", error.c_str());
  }
  LoopHooks hooks;
  hooks.context = &app;
  hooks.beforeTable = takeEvent;
  hooks.update = update;
  hooks.overlay = drawOverlay;
  hooks.quit = quit;
  hooks.waitForTick = true;
  runLoop(hooks);
}
