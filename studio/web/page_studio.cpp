#include "studio/web/page_studio.h"

#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/scene.h"
#include "app/shell.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "studio/chart_history.h"
#include "studio/config_reading.h"
#include "studio/numbered_file.h"
#include "studio/panel_text.h"
#include "studio/panel_tuning.h"
#include "studio/replay.h"
#include "studio/sphere_figures.h"
#include "studio/studio_session.h"
#include "studio/tick_meter.h"

namespace {

// CONFIG: the data package's quivel.cfg, or the text the page put in its place.
constexpr char kConfigPath[] = "quivel.cfg";

struct PageStudio {
  std::unique_ptr<StudioSession> session;
  ChartHistory history;
  TickMeter meter;
  SphereFigures figures;
  std::set<Key> held;  // keys down now, for a recording's start
  Camera cameraStart;  // where C puts the camera back
  bool instrumentsShown = true;
  bool pictureWanted = false;
  long chartedTick = -1;
  const SoftSphere* chartedBall = nullptr;
  // The panel's lines as the page shows them: one a line, each "T\ttext"
  // with T the line's PanelTone as a number.
  std::string lines;
  // What the instruments cost the last tick's frame, in ms: the figures,
  // the chart's sample and the lines (the page adds its own share).
  double instrumentsMs = 0.0;
  double measureMs = 0.0;   // the figures and the chart's sample alone
  std::string answer;       // the last replay's answer, for the page to read
  double frameStart = 0.0;  // when the last tick's update ended: its frame began
};

PageStudio studio;

void reload() {
  studio.session->offer(readStudioConfig(kConfigPath));
}

// F9 as natively; a recording that ends goes to the page, which hands it to
// the user as a download.
void toggleRecording() {
  const bool wasRecording = studio.session->recorder().recording();
  std::vector<Key> held(studio.held.begin(), studio.held.end());
  studio.session->toggleRecording(unsigned(SDL_GetTicks()), held);
  studio.history.clear();
  if (wasRecording) {
    EM_ASM(
        {
          if (Module['onRecorded'])
            Module['onRecorded'](UTF8ToString($0));
        },
        studio.session->recorder().name().c_str());
  }
}

// F12: the page takes the canvas as it stands once the frame is drawn,
// under the name the studio would give the file.
void takePicture() {
  NumberedFile file = createNumberedFile("", "quivel-studio", "png", "wb");
  if (file.file == nullptr) {
    std::fprintf(stderr, "screenshot refused: %s\n", file.error.c_str());
    return;
  }
  std::fclose(file.file);  // the name stays taken, as the native file does
  EM_ASM(
      {
        if (Module['onPicture'])
          Module['onPicture'](UTF8ToString($0));
      },
      file.name.c_str());
  std::fprintf(stderr, "screenshot written: %s\n", file.name.c_str());
}

bool beforeTable(void*, const InputEvent& event) {
  studio.session->noteEvent(event);
  return false;  // quivel's table sees every event
}

// The studio's keys do here what they do natively, but for M, K and the
// map's key: the page's controls take the mouse without freeing it, the
// page lists the keys beside the picture, and the map's cells run on
// threads of their own, which the page has not.
void afterTable(void*, const InputEvent& event) {
  switch (studio.session->studioKeys(event)) {
    case StudioAction::TogglePanel:
      studio.instrumentsShown = !studio.instrumentsShown;
      EM_ASM(
          {
            if (Module['showInstruments'])
              Module['showInstruments']($0);
          },
          studio.instrumentsShown);
      std::fprintf(stderr, studio.instrumentsShown ? "panel shown\n" : "panel hidden\n");
      break;
    case StudioAction::Reload:
      reload();
      break;
    case StudioAction::Record:
      toggleRecording();
      break;
    case StudioAction::Screenshot:
      studio.pictureWanted = true;  // taken once the next frame is drawn
      break;
    case StudioAction::CameraHome:
      *shellScene.camera = studio.cameraStart;
      std::fprintf(stderr, "camera back at its start\n");
      break;
    case StudioAction::FreeCursor:
    case StudioAction::ToggleKeyList:
    case StudioAction::ToggleMap:
    case StudioAction::None:
      break;
  }
  if (event.isKey()) {  // after the action: F9's own key is not among a recording's held keys
    if (event.kind == InputEvent::Kind::KeyDown) {
      studio.held.insert(event.key);
    } else {
      studio.held.erase(event.key);
    }
  }
}

// The figures of the ball as it stands, and the chart's sample when the
// ball moved on; a new ball's chart starts afresh.
void measure() {
  const double start = emscripten_get_now();
  const TimeControl& time = studio.session->time();
  const SoftSphere* ball = shellScene.sphere;
  if (ball != studio.chartedBall || time.tick() < studio.chartedTick) {
    studio.history.clear();
  }
  const bool moved = ball != studio.chartedBall || time.tick() != studio.chartedTick;
  if (moved || time.paused()) {  // paused, a reload may still retune the ball
    studio.figures = measureFigures(*ball);
    if (moved) {
      studio.history.add(studio.figures);
    }
    studio.chartedBall = ball;
    studio.chartedTick = time.tick();
  }
  studio.measureMs = emscripten_get_now() - start;
}

// The studio runs the tick itself, through its time control, as natively.
bool runUpdate(void*) {
  const Uint32 now = SDL_GetTicks();
  int dx = 0;
  int dy = 0;
  SDL_GetRelativeMouseState(&dx, &dy);
  const double start = emscripten_get_now();
  if (studio.session->tick(dx, dy)) {
    studio.meter.tickAt(now);  // the pace counts the ticks that stepped the ball
  }
  studio.meter.stepMs = emscripten_get_now() - start;
  measure();
  studio.frameStart = emscripten_get_now();
  return false;
}

void composeLines() {
  PanelState state;
  state.ticksPerSecond = studio.meter.ticksPerSecond(SDL_GetTicks());
  state.stepMs = studio.meter.stepMs;
  state.frameMs = studio.meter.frameMs;
  state.figures = studio.figures;
  state.steeredIndex = shellInput.steeredIndex;
  setViews(state, *shellScene.sphere);
  setSessionState(state, *studio.session);
  state.configName = kConfigPath;
  studio.lines.clear();
  for (const PanelLine& line : panelLines(state)) {
    studio.lines += std::to_string(int(line.tone)) + "\t" + line.text + "\n";
  }
}

// After the scene's frame: the lines for the page, and the picture asked for.
void overlay(void*) {
  const double start = emscripten_get_now();
  composeLines();
  const double end = emscripten_get_now();
  studio.instrumentsMs = studio.measureMs + (end - start);
  studio.meter.frameMs = end - studio.frameStart;
  if (studio.pictureWanted) {
    studio.pictureWanted = false;
    takePicture();
  }
}

// However the run ends, an open recording gets its end line.
void endStudio() {
  if (studio.session && studio.session->recorder().recording()) {
    toggleRecording();
  }
}

}  // namespace

void runPageStudio() {
  const ConfigReading reading = readStudioConfig(kConfigPath);
  if (!reading.usable) {
    std::fprintf(stderr, "quivel-studio: %s\n", reading.problem.c_str());
    std::exit(1);
  }
  shellScene.configPath = kConfigPath;
  startShell("quivel-studio - quivel.cfg");
  std::fprintf(stderr, "%s: %s\n", kConfigPath, reading.verdict.c_str());
  studio.cameraStart = *shellScene.camera;
  studio.session = std::make_unique<StudioSession>(shellScene, shellInput, reading, stderr);
  std::atexit(endStudio);

  LoopHooks hooks;
  hooks.beforeTable = beforeTable;
  hooks.afterTable = afterTable;
  hooks.runUpdate = runUpdate;
  hooks.overlay = overlay;
  runLoop(hooks);
}

// What the page's instruments read and ask. Numbers travel in arrays of
// doubles that the page allocates; text as C strings that stay valid until
// the next call.
extern "C" {

// The panel's lines, as composed after the last frame.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_lines() {
  return studio.lines.c_str();
}

// The verdict on the configuration in force, as the panel's verdict line
// says it; empty before the studio runs.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_verdict() {
  return studio.session ? studio.session->time().verdict().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE double quivel_studio_cost_ms() {
  return studio.instrumentsMs;
}

EMSCRIPTEN_KEEPALIVE int quivel_studio_paused() {
  return studio.session && studio.session->time().paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double quivel_studio_tick() {
  return studio.session ? double(studio.session->time().tick()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE int quivel_studio_recording() {
  return studio.session && studio.session->recorder().recording() ? 1 : 0;
}

// The chart's samples, oldest first, four a tick (kinetic, elastic, the most
// stretched and the most compressed spring) into `out`, which holds
// ChartHistory::kCapacity of them; answers how many ticks.
EMSCRIPTEN_KEEPALIVE int quivel_studio_chart(double* out) {
  const ChartHistory& h = studio.history;
  for (int i = 0; i < h.size(); ++i) {
    const ChartHistory::Sample& s = h.at(i);
    out[4 * i] = s.kinetic;
    out[4 * i + 1] = s.elastic;
    out[4 * i + 2] = s.maxStretch;
    out[4 * i + 3] = s.minStretch;
  }
  return h.size();
}

// The chart's scales as the panel draws them: the energy's decades, the
// stretch strip's decades and log10 (MLF - 1).
EMSCRIPTEN_KEEPALIVE void quivel_studio_scales(double* out) {
  studio.history.energyDecades(out[0], out[1]);
  const double mlf = studio.session ? shownConfig(studio.session->time()).maxLengthFactor : 4.0;
  studio.history.stretchDecades(mlf, out[2], out[3], out[4]);
}

// The configuration the controls show, in quivel.cfg's order: NZ, NXY, FD,
// KS, KD, MLF, STMM, DRAG.
EMSCRIPTEN_KEEPALIVE void quivel_studio_values(double* out) {
  if (!studio.session) {
    return;
  }
  const SphereConfig& c = shownConfig(studio.session->time());
  const double values[] = {double(c.nz),
                           double(c.nxy),
                           c.forceDamp,
                           c.ks,
                           c.kd,
                           c.maxLengthFactor,
                           double(c.stretchedToMaxMode),
                           c.drag};
  for (int i = 0; i < 8; ++i) {
    out[i] = values[i];
  }
}

// The sliders as the panel has them: a JSON array of {label, low, high,
// digits, log}, in the panel's order; the page gives each the id of its
// label in lower case.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_sliders() {
  static std::string json;
  json = "[";
  for (int i = 0; i < kTuningSliders; ++i) {
    const TuningSlider& s = tuningSliders()[i];
    int digits = 0;
    std::sscanf(s.format, "%%.%df", &digits);
    char item[160];
    std::snprintf(item, sizeof item,
                  "%s{\"label\":\"%s\",\"low\":%g,\"high\":%g,\"digits\":%d,\"log\":%s}",
                  i == 0 ? "" : ",", s.label, double(s.low), double(s.high), digits,
                  s.logarithmic ? "true" : "false");
    json += item;
  }
  json += "]";
  return json.c_str();
}

// A control let go: slider `index` (as quivel_studio_sliders lists them) at
// `value`; -1 STMM at `value`; -2 NZ `value` and NXY `other` (Apply).
EMSCRIPTEN_KEEPALIVE void quivel_studio_offer(int index, double value, double other) {
  if (!studio.session) {
    return;
  }
  const SphereConfig& shown = shownConfig(studio.session->time());
  PanelActions change;
  if (index >= 0 && index < kTuningSliders) {
    change = changeValue(shown, tuningSliders()[index].field, float(value));
  } else if (index == -1) {
    change = changeMode(shown, int(value));
  } else if (index == -2) {
    change = changeLattice(shown, int(value), int(other));
  } else {
    return;
  }
  studio.session->offer(panelReading(change));
}

// F5: the page has put a new quivel.cfg in place.
EMSCRIPTEN_KEEPALIVE void quivel_studio_reload() {
  if (studio.session) {
    reload();
  }
}

// `quivel-studio --replay` on the recording at `path`, named `name`: its
// answer, or its reason when it is no recording, as a line.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_replay(const char* path, const char* name) {
  const ReplayAnswer answer = replayFile(path, name);
  studio.answer = answer.answer.empty() ? answer.problem : answer.answer;
  std::fprintf(stderr, "%s\n", studio.answer.c_str());
  return studio.answer.c_str();
}

}  // extern "C"
