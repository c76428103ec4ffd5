#include "studio/studio_app.h"

#include <GL/gl.h>
#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "app/shell.h"
#include "lab/map_run.h"
#include "recording/key_names.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_grab.h"
#include "studio/config_reading.h"
#include "studio/config_save.h"
#include "studio/config_text_check.h"
#include "studio/config_watch.h"
#include "studio/frame_gate.h"
#include "studio/imgui_sdl12.h"
#include "studio/numbered_file.h"
#include "studio/panel_gui.h"
#include "studio/panel_text.h"
#include "studio/png_picture.h"
#include "studio/setting_map.h"
#include "studio/studio.h"
#include "studio/studio_keys.h"
#include "studio/studio_panel.h"

namespace {

// A file of random bytes has a problem on every line: the warning names
// this many, then counts the rest.
constexpr std::size_t kWarnedLines = 8;

// The studio on quivel's shell: its decisions (Studio) and what it draws.
// One per process, made once the window stands; the loop's hooks get it as
// their context.
struct StudioApp {
  StudioApp(Shell& runShell, const StudioOptions& options, const ConfigReading& start,
            std::unique_ptr<ConfigWatch> watch)
      : shell(runShell),
        studio(shell.scene, options.configPath, start, std::move(watch), shell.log()),
        gui(std::make_unique<PanelGui>()),
        outDir(options.outDir) {
    studio.setOutputFolder(outDir);
    studio.setAlarmPauses(options.alarmPauses);
  }
  Shell& shell;   // the shell that runs the loop, and with it the scene
  Studio studio;  // the whole of the studio: the native window has every part
  // The map of KS and KD around the setting (G), on every core but the one
  // that ticks and draws.
  SettingMap settingMap{availableCores() - 1};
  int mapReported = 0;  // the maps whose end the log has told
  std::unique_ptr<PanelGui> gui;
  StudioPanel panel;
  std::string outDir;  // where pictures go; empty: the working directory
  FrameGate gate;      // no frame for a picture that nothing changed
  long loopTicks = 0;
  long framesDrawn = 0;
};

StudioApp& appOf(void* context) {
  return *static_cast<StudioApp*>(context);
}

void writePicture(const std::string& folder) {
  const PngPicture picture = readWindowPicture(kWindowWidth, kWindowHeight);
  const Result<NumberedFile> made = createNumberedFile(folder, "quivel-studio", "png", "wb");
  if (!made) {
    std::fprintf(stderr, "screenshot refused: %s\n", made.reason().c_str());
    return;
  }
  const NumberedFile& file = made.value();
  const Outcome written = writePng(file.file, picture);
  if (std::fclose(file.file) != 0 || !written) {
    const std::string& error = written.reason();
    std::remove(file.name.c_str());
    std::fprintf(stderr, "screenshot failed: %s: %s\n", file.name.c_str(),
                 error.empty() ? "cannot write" : error.c_str());
    return;
  }
  std::fprintf(stderr, "screenshot written: %s\n", file.name.c_str());
}

// The mouse is the grab's pointer 0: with the mouse free, a left press that
// ImGui left (so not over the panel) takes hold of the ball where it points,
// and the release lets go.
constexpr int kMousePointer = 0;

void grabWithMouse(StudioApp& app, const InputEvent& event) {
  if (event.isKey() || event.button != MouseButton::Left) {
    return;
  }
  if (event.kind == InputEvent::Kind::ButtonUp) {
    app.studio.pointerUp(kMousePointer);
  } else if (app.studio.cursorFree()) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    app.studio.pointerDown(kMousePointer, x + 0.5, y + 0.5, app.shell.picture());
  }
}

// Every event that ImGui leaves takes the studio's path, the one its replay
// and its tests take: recorded, quivel's table, the studio's keys. What
// quivel's table asks (quit, full screen) the shell carries out; M's free
// mouse reaches the panel's glue.
bool takeEvent(void* context, const InputEvent& event) {
  StudioApp& app = appOf(context);
  grabWithMouse(app, event);
  const StudioEventResult result = app.studio.handleEvent(event, SDL_GetTicks());
  app.shell.performInputAction(result.quivel);
  if (result.studio == StudioAction::ToggleMap) {
    app.settingMap.setShown(!app.settingMap.shown());
    std::fputs(app.settingMap.shown() ? "map shown\n" : "map hidden\n", stderr);
  }
  if (app.gui->input().cursorFree() != app.studio.cursorFree()) {
    app.gui->input().setCursorFree(app.studio.cursorFree());
  }
  return true;
}

// The studio runs the tick through its time control: the scene's update
// while running, only the camera's steering while paused.
// A grab the mouse holds follows it once a tick, before the tick pulls.
void update(void* context, int dx, int dy) {
  StudioApp& app = appOf(context);
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  app.studio.pointerMove(kMousePointer, x + 0.5, y + 0.5, app.shell.picture());
  app.studio.tick(SDL_GetTicks(), dx, dy);
}

// The map follows the configuration the next tick has in force; its end is
// told once.
void followMap(StudioApp& app, const SphereConfig& config) {
  app.settingMap.follow(config);
  const MapJob* map = app.settingMap.job();
  if (map && map->finished() && app.mapReported != app.settingMap.mapsStarted()) {
    app.mapReported = app.settingMap.mapsStarted();
    const MapProgress p = map->progress();
    std::fprintf(stderr, "map done: %s in %.1f s, %d where the push and the bounds differ\n",
                 counted(p.done, "cell", "cells").c_str(), p.seconds, map->cells().disagreements());
  }
}

FrameGate::Glance glanceOf(StudioApp& app) {
  FrameGate::Glance g;
  g.events = app.gui->input().eventsSeen();
  g.ball = app.shell.scene.sphere();
  g.tick = app.studio.time().tick();
  std::memcpy(g.camera, app.shell.scene.camera->elements, sizeof g.camera);
  g.config = app.studio.time().config();
  g.panelShown = app.studio.panelShown();
  g.keyListShown = app.studio.keyListShown();
  g.mapShown = app.settingMap.shown();
  if (const MapJob* map = app.settingMap.job()) {
    g.mapCells = map->progress().done;
    g.mapFinished = map->finished();
  }
  g.panelBusy = app.gui->busy();
  return g;
}

std::string joined(const std::vector<PanelLine>& lines) {
  std::string text;
  for (const PanelLine& line : lines) {
    text += line.text;
    text += char('0' + static_cast<int>(line.tone));
  }
  return text;
}

// The panel's words as the overlay would draw them now. The frame's own
// time, which the panel shows one frame late in any case, never asks for a
// frame by itself.
FrameGate::Text panelText(StudioApp& app, unsigned nowMs) {
  PanelState state = app.studio.panel(nowMs);
  state.frameMs = 0.0;
  FrameGate::Text text;
  text.later = joined(panelLines(state));
  state.ticksPerSecond = 0.0;
  state.stepMs = 0.0;
  text.now = joined(panelLines(state));
  return text;
}

// After the tick's update: a frame only for a picture that changed. While
// the ball steps every tick, that is every tick, and the panel's text is
// never formed here.
bool frameWanted(void* context) {
  StudioApp& app = appOf(context);
  ++app.loopTicks;
  const unsigned ms = SDL_GetTicks();
  return app.gate.wanted(ms, glanceOf(app), [&app, ms] { return panelText(app, ms); });
}

void drawOverlay(void* context) {
  StudioApp& app = appOf(context);
  ++app.framesDrawn;
  glPushMatrix();  // the grabs in world coordinates, in the scene's view
  const Scene& scene = app.shell.scene;
  scene.camera->applyView();
  drawGrabs(scene.sphere()->masses(), scene.grabs.held);
  glPopMatrix();
  const PanelState state = app.studio.panel(SDL_GetTicks());
  followMap(app, state.config);
  app.gui->beginFrame();
  const PanelActions actions =
      app.panel.draw(state, app.studio.chart(), app.studio.panelShown(), app.studio.keyListShown());
  if (app.settingMap.shown()) {
    app.panel.drawMap(app.settingMap);
  }
  app.gui->endFrame();
  if (actions.offered) {  // judged off this thread, then brought in and recorded as a reload is
    app.studio.offerPanelChange(actions);
  }
  if (actions.save) {
    app.studio.save();
  }
  if (actions.grabChanged) {
    app.studio.setGrabSpring(actions.grab);
  }
  if (actions.saveAs) {
    app.studio.saveAs();
  }
  if (actions.alarmPauses != state.alarmPauses) {
    app.studio.setAlarmPauses(actions.alarmPauses);
  }
  app.studio.frameDone();
  if (app.studio.takePictureRequest()) {
    writePicture(app.outDir);
  }
}

// The loop ends: an open recording gets its end line, and the panel lets go
// of its font texture while the window, which SDL_Quit closes after this,
// still stands.
void quit(void* context) {
  StudioApp& app = appOf(context);
  app.settingMap.setShown(false);  // its workers stop before exit tears down what they use
  app.studio.quit(SDL_GetTicks());
  std::fprintf(stderr, "frames drawn: %ld of %s of the loop\n", app.framesDrawn,
               counted(app.loopTicks, "tick", "ticks").c_str());
  app.gui.reset();
}

// SIGHUP (the terminal closed) ends the studio as SIGTERM does: passed on
// as SIGTERM, whose handler (SDL's, by now) makes it a quit that the loop
// takes between two frames, so a save under way finishes and a recording
// gets its end line. SDL's handler itself answers SIGINT and SIGTERM alone.
// A SIGHUP the studio was started with ignored (nohup) stays ignored.
void passHangUpAsTerm(int) {
  ::raise(SIGTERM);
}

void quitOnHangUpAsOnTerm() {
  struct sigaction hangUp;
  if (::sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction pass = {};
  pass.sa_handler = passHangUpAsTerm;
  sigemptyset(&pass.sa_mask);
  pass.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &pass, nullptr);
}

// The start-up's reading takes any CONFIG quivel runs, as quivel reads it:
// the lines the studio does not understand, which a live reload refuses,
// are named in one warning. The ball is built; its verdict comes later.
Result<ConfigReading> readStartConfig(const std::string& path, const ConfigBase& base,
                                      std::unique_ptr<SoftSphere>* ball) {
  Result<ConfigReading> reading = readingOfBase(path, base, false, ball, Judging::Later);
  const std::vector<std::string> problems = configTextProblems(base.text, kWarnedLines);
  if (reading && !problems.empty()) {
    std::string warning;
    for (const std::string& problem : problems) {
      warning += (warning.empty() ? "" : "; ") + problem;
    }
    std::fprintf(stderr,
                 "quivel-studio: warning: %s is read as quivel reads it, though the studio "
                 "does not understand it (a reload of it is refused): %s\n",
                 path.c_str(), warning.c_str());
  }
  return reading;
}

}  // namespace

int runStudio(const StudioOptions& options) {
  const std::string& path = options.configPath;
  // The watch takes the file's time before the reading, so that a change
  // saved while the studio starts is seen at its first look and reloaded.
  auto watch = std::make_unique<ConfigWatch>(path);
  // CONFIG is opened once: its bytes give the ball and are what Save
  // compares the file with.
  const ConfigBase base = readConfigBase(path);
  std::unique_ptr<SoftSphere> ball;
  // The verdict is formed off the frame's thread once the loop runs (Studio):
  // the first frame waits only for the build, as quivel's does.
  const Result<ConfigReading> reading = readStartConfig(path, base, &ball);
  if (!reading) {
    std::fprintf(stderr, "quivel-studio: %s\n", reading.reason().c_str());
    return 1;
  }
  if (!options.outDir.empty()) {
    if (Outcome prepared = prepareFolder(options.outDir); !prepared) {
      std::fprintf(stderr, "quivel-studio: %s\n", prepared.reason().c_str());
      return 1;
    }
  }
  // The ball the verdict was formed on: the scene builds none and reads no
  // file, so ball, panel and verdict come from one reading.
  Shell shell(stderr);
  if (!shell.start(("quivel-studio - " + path).c_str(), std::move(ball))) {
    return 1;
  }
  quitOnHangUpAsOnTerm();
  std::fprintf(stderr,
               "quivel-studio: %s lists every key over the scene, %s frees the mouse for "
               "the panel, %s brings the camera home\n",
               keyName(kKeyListKey).c_str(), keyName(kFreeCursorKey).c_str(),
               keyName(kCameraHomeKey).c_str());

  StudioApp app(shell, options, reading.value(), std::move(watch));
  app.studio.setConfigBase(base);
  LoopHooks hooks;
  hooks.context = &app;
  hooks.beforeTable = takeEvent;
  hooks.update = update;
  hooks.frameWanted = frameWanted;
  hooks.overlay = drawOverlay;
  hooks.quit = quit;
  hooks.waitForTick = true;
  return shell.runLoop(hooks);
}
