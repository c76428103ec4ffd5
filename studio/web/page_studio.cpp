#include "studio/web/page_studio.h"

#include <GL/gl.h>
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/shell.h"
#include "app/web/web_loop.h"
#include "core/config.h"
#include "core/pick_ray.h"
#include "core/setting_link.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_grab.h"
#include "studio/chart_history.h"
#include "studio/config_reading.h"
#include "studio/config_save.h"
#include "studio/numbered_file.h"
#include "studio/panel_text.h"
#include "studio/panel_tuning.h"
#include "studio/replay.h"
#include "studio/studio.h"

namespace {

// CONFIG: the data package's quivel.cfg, or the text the page put in its place.
constexpr char kConfigPath[] = "quivel.cfg";

// The page has no cursor to free (its controls take the mouse as they are),
// lists the keys beside the picture itself, and has no threads: the figures
// and reloads on the frame's thread, and no map.
StudioFace pageFace() {
  StudioFace face;
  face.freeCursor = false;
  face.keyList = false;
  face.threads = false;
  return face;
}

}  // namespace

// The studio in the page: its decisions are the native studio's own
// (Studio); what is here hands the page what the panel would show.
struct PageStudio {
  PageStudio(Shell& runShell, const ConfigReading& start)
      : shell(runShell),
        studio(shell.scene, kConfigPath, start, nullptr, shell.log(), pageFace()) {}
  Shell& shell;  // the shell that runs the loop, and with it the scene
  Studio studio;
  // The panel's lines as the page shows them: one a line, each "T\ttext"
  // with T the line's PanelTone as a number.
  std::string lines;
  // What the instruments cost the last tick's frame, in ms: the figures,
  // the chart's sample and the lines (the page adds its own share).
  double instrumentsMs = 0.0;
};

namespace {

PageStudio& pageOf(void* context) {
  return *static_cast<PageStudio*>(context);
}

// A recording that ends goes to the page, which hands it to the user as a
// download; H shows or hides the page's instruments.
void tellPage(const PageStudio& page, bool wasRecording, bool wasShown) {
  const Studio& studio = page.studio;
  const SessionRecorder& recorder = studio.session().recorder();
  if (wasRecording && !recorder.recording()) {
    EM_ASM(
        {
          if (Module['onRecorded'])
            Module['onRecorded'](UTF8ToString($0));
        },
        recorder.name().c_str());
  }
  if (wasShown != studio.panelShown()) {
    EM_ASM(
        {
          if (Module['showInstruments'])
            Module['showInstruments']($0);
        },
        studio.panelShown());
  }
}

// F12: the page takes the canvas as it stands once the frame is drawn,
// under the name the studio would give the file.
void takePicture() {
  const Result<NumberedFile> made = createNumberedFile("", "quivel-studio", "png", "wb");
  if (!made) {
    std::fprintf(stderr, "screenshot refused: %s\n", made.reason().c_str());
    return;
  }
  const NumberedFile& file = made.value();
  std::fclose(file.file);  // the name stays taken, as the native file does
  EM_ASM(
      {
        if (Module['onPicture'])
          Module['onPicture'](UTF8ToString($0));
      },
      file.name.c_str());
  std::fprintf(stderr, "screenshot written: %s\n", file.name.c_str());
}

// Every event takes the studio's path, as natively.
bool takeEvent(void* context, const InputEvent& event) {
  PageStudio& page = pageOf(context);
  const bool wasRecording = page.studio.session().recorder().recording();
  const bool wasShown = page.studio.panelShown();
  page.shell.performInputAction(
      page.studio.handleEvent(event, SDL_GetTicks()).quivel);  // G: no map here
  tellPage(page, wasRecording, wasShown);
  return true;
}

void update(void* context, int dx, int dy) {
  pageOf(context).studio.tick(SDL_GetTicks(), dx, dy);
}

// After the scene's frame: each grab's line and mark, in the scene's view as
// the native studio draws them, the lines for the page, and the picture
// asked for.
void overlay(void* context) {
  PageStudio* page = &pageOf(context);
  SceneState& scene = page->shell.scene;
  glPushMatrix();
  scene.camera->applyView();
  drawGrabs(scene.sphere()->masses(), scene.grabs.held);
  glPopMatrix();
  const double start = emscripten_get_now();
  const PanelState state = page->studio.panel(SDL_GetTicks());
  page->lines.clear();
  for (const PanelLine& line : panelLines(state)) {
    page->lines += std::to_string(int(line.tone)) + "\t" + line.text + "\n";
  }
  page->instrumentsMs = page->studio.measureMs() + (emscripten_get_now() - start);
  page->studio.frameDone();
  if (page->studio.takePictureRequest()) {
    takePicture();
  }
}

// However the run ends, an open recording gets its end line and goes to the
// page.
void quit(void* context) {
  PageStudio& page = pageOf(context);
  const bool wasRecording = page.studio.session().recorder().recording();
  page.studio.quit(SDL_GetTicks());
  tellPage(page, wasRecording, page.studio.panelShown());
}

// Module[name], a text the page hands the run before it starts; false when
// the page gave none.
bool moduleText(const char* name, std::string& text) {
  const int length = EM_ASM_INT(
      {
        var text = Module[UTF8ToString($0)];
        return typeof text == 'string' ? lengthBytesUTF8(text) : -1;
      },
      name);
  if (length < 0) {
    return false;
  }
  text.assign(std::size_t(length) + 1, '\0');
  EM_ASM({ stringToUTF8(Module[UTF8ToString($0)], $1, $2); }, name, text.data(), length + 1);
  text.resize(std::size_t(length));
  return true;
}

bool writeConfig(const std::string& text) {
  std::FILE* file = std::fopen(kConfigPath, "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// Before the studio reads CONFIG: Module.startConfig (a run that follows a
// lost context: the configuration and values that were in force) takes its
// place; else Module.startLink (the page's address) puts its values into
// it, each value it refuses named in one line and left as CONFIG has it.
// The grab's spring the page gives (the one in force, or the link's) is
// handed back for the studio, as Save's text has no grab lines to put it in.
std::unique_ptr<GrabSpring> takeStartSetting() {
  std::string text;
  if (moduleText("startConfig", text)) {
    if (!writeConfig(text)) {
      std::fprintf(stderr, "the configuration in force could not be kept: %s stays\n", kConfigPath);
    }
    // With it, Module.startGrab: the grab's spring that was in force.
    if (!EM_ASM_INT({ return Array.isArray(Module[UTF8ToString($0)]) ? 1 : 0; }, "startGrab")) {
      return nullptr;
    }
    auto spring = std::make_unique<GrabSpring>();
    spring->stiffness = float(EM_ASM_DOUBLE({ return Module['startGrab'][$0]; }, 0));
    spring->damping = float(EM_ASM_DOUBLE({ return Module['startGrab'][$0]; }, 1));
    return spring;
  }
  if (!moduleText("startLink", text) || text.empty() || text == "#") {
    return nullptr;
  }
  LinkSetting setting;
  if (std::FILE* file = std::fopen(kConfigPath, "rb")) {
    setting.config = readConfig(file, &setting.grab).config;
    std::fclose(file);
  }
  for (const std::string& refused : readSettingLink(text, setting)) {
    std::fprintf(stderr, "link: %s\n", refused.c_str());
  }
  const Result<std::string> saved = savedConfigText(kConfigPath, setting.config);
  if (!saved || !writeConfig(saved.value())) {
    std::fprintf(stderr, "link refused: %s\n",
                 saved ? "quivel.cfg could not be written" : saved.reason().c_str());
    return nullptr;
  }
  std::fprintf(stderr, "link: the values of the page's address are in force\n");
  return std::make_unique<GrabSpring>(setting.grab);  // CONFIG's where the link gives none
}

}  // namespace

namespace {

// The start of the studio's run, across the frames it may wait for first.
struct PageStart {
  std::unique_ptr<GrabSpring> linkedGrab;  // the link's or the lost run's grab spring
  int framesToWait = 2;                    // until the page's notice is painted
};

// Reads CONFIG, forms its verdict, starts the shell and runs the loop, which
// never returns. Returns only when start-up fails: 1, after one line.
int startStudio(const PageStart& start) {
  std::unique_ptr<SoftSphere> ball;
  const Result<ConfigReading> read = readStudioConfig(kConfigPath, &ball);
  EM_ASM(
      {
        if (Module['onChecked'])
          Module['onChecked']($0);
      },
      read ? 1 : 0);
  if (!read) {
    std::fprintf(stderr, "quivel-studio: %s\n", read.reason().c_str());
    return 1;
  }
  const ConfigReading& reading = read.value();
  // On the heap, for the life of the page's run: the loop outlives this
  // call's frame. The ball the verdict was formed on, as natively: the
  // scene reads no file.
  auto* shell = new Shell(stderr);
  if (!shell->start("quivel-studio - quivel.cfg", std::move(ball))) {
    return 1;
  }
  std::fprintf(stderr, "%s: %s\n", kConfigPath, reading.verdict.c_str());
  auto* page = new PageStudio(*shell, reading);
  if (start.linkedGrab) {
    page->studio.setGrabSpring(*start.linkedGrab);
  }
  // The page's calls below take this as their first argument.
  EM_ASM({ Module['studioHandle'] = $0; }, page);

  LoopHooks hooks;
  hooks.context = page;
  hooks.beforeTable = takeEvent;
  hooks.update = update;
  hooks.overlay = overlay;
  hooks.quit = quit;
  runWebLoop(*shell, hooks);
}

// An animation frame while the page's notice of a long analysis is being
// painted; the start goes on once it is.
void startAfterFrames(void* argument) {
  auto* start = static_cast<PageStart*>(argument);
  if (--start->framesToWait > 0) {
    emscripten_async_call(startAfterFrames, start, -1);
    return;
  }
  emscripten_force_exit(startStudio(*start));
}

}  // namespace

int runPageStudio() {
  auto* start = new PageStart{takeStartSetting()};
  // The verdict's analysis holds the page's only thread, seconds long on a
  // large lattice: the page is told the lattice first, and when it says it
  // will show a notice, the start waits for frames that paint it.
  const Result<ConfigFile> file = readConfigFile(kConfigPath);
  const bool told =
      file && EM_ASM_INT({ return Module['onChecking'] ? Module['onChecking']($0, $1) : 0; },
                         file.value().config.nz, file.value().config.nxy) != 0;
  if (!told) {
    return startStudio(*start);
  }
  emscripten_async_call(startAfterFrames, start, -1);
  emscripten_exit_with_live_runtime();
}

// What the page's instruments read and ask. Each takes the studio the run
// made (Module.studioHandle, 0 before it stands) first. Numbers travel in
// arrays of doubles that the page allocates; text as C strings that stay
// valid until the next call.
extern "C" {

// The panel's lines, as composed after the last frame.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_lines(PageStudio* page) {
  return page ? page->lines.c_str() : "";
}

// The verdict on the configuration in force, as the panel's verdict line
// says it; empty before the studio runs.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_verdict(PageStudio* page) {
  return page ? page->studio.time().verdict().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE double quivel_studio_cost_ms(PageStudio* page) {
  return page ? page->instrumentsMs : 0.0;
}

EMSCRIPTEN_KEEPALIVE int quivel_studio_paused(PageStudio* page) {
  return page && page->studio.time().paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double quivel_studio_tick(PageStudio* page) {
  return page ? double(page->studio.time().tick()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE int quivel_studio_recording(PageStudio* page) {
  return page && page->studio.session().recorder().recording() ? 1 : 0;
}

// The chart's samples, oldest first, four a tick (kinetic, elastic, the most
// stretched and the most compressed spring) into `out`, which holds
// ChartHistory::kCapacity of them; answers how many ticks.
EMSCRIPTEN_KEEPALIVE int quivel_studio_chart(PageStudio* page, double* out) {
  if (!page) {
    return 0;
  }
  const ChartHistory& h = page->studio.chart();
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
// stretch strip's decades and log10 (MLF - 1); then the alarm's sample, as
// quivel_studio_chart counts them, or -1 while it is not among them.
EMSCRIPTEN_KEEPALIVE void quivel_studio_scales(PageStudio* page, double* out) {
  if (!page) {
    return;
  }
  const ChartHistory& h = page->studio.chart();
  h.energyDecades(out[0], out[1]);
  h.stretchDecades(shownConfig(page->studio.time()).maxLengthFactor, out[2], out[3], out[4]);
  out[5] = h.indexOfTick(page->studio.time().alarmTick());
}

// The configuration the controls show, in quivel.cfg's order: NZ, NXY, FD,
// KS, KD, MLF, STMM, DRAG.
EMSCRIPTEN_KEEPALIVE void quivel_studio_values(PageStudio* page, double* out) {
  if (!page) {
    return;
  }
  const SphereConfig& c = shownConfig(page->studio.time());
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
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_sliders(PageStudio* /*page*/) {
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
EMSCRIPTEN_KEEPALIVE void quivel_studio_offer(PageStudio* page, int index, double value,
                                              double other) {
  if (!page) {
    return;
  }
  const SphereConfig& shown = shownConfig(page->studio.time());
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
  page->studio.offerPanelChange(change);
}

// F5: the page has put a new quivel.cfg in place.
EMSCRIPTEN_KEEPALIVE void quivel_studio_reload(PageStudio* page) {
  if (page) {
    page->studio.reload();
  }
}

// Whether the alarm pauses the ball, as the native panel's checkbox and
// --no-alarm-pause set it; the page's replays take it as natively.
EMSCRIPTEN_KEEPALIVE int quivel_studio_alarm_pauses(PageStudio* page) {
  return page && !page->studio.time().alarmPauses() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void quivel_studio_set_alarm_pauses(PageStudio* page, int pauses) {
  if (page) {
    page->studio.setAlarmPauses(pauses != 0);
  }
}

// `quivel-studio --replay` on the recording at `path`, named `name`: its
// answer, or its reason when it is no recording, as a line.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_replay(PageStudio* page, const char* path,
                                                      const char* name) {
  const ReplayAnswer answer = replayFile(path, name, quivel_studio_alarm_pauses(page) != 0);
  static std::string text;  // valid until the next call, as the page reads it
  text = answer.answer.empty() ? answer.problem : answer.answer;
  std::fprintf(stderr, "%s\n", text.c_str());
  return text.c_str();
}

// The pace in force: the slow-motion divisor, 1, 2, 4 or 8 (keys 6 to 9).
EMSCRIPTEN_KEEPALIVE int quivel_studio_pace(PageStudio* page) {
  return page ? page->studio.time().pace() : 1;
}

// Save's text for the page to download: CONFIG (the data package's
// quivel.cfg, or the text last pasted or opened) with the values in force,
// its comments, order and other lines kept, as the native Save writes it.
// Empty, with the reason in the log, when Save would refuse.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_config_text(PageStudio* page) {
  static std::string text;  // valid until the next call, as the page reads it
  text.clear();
  if (!page) {
    return "";
  }
  if (Result<std::string> saved = savedConfigText(kConfigPath, page->studio.time().config())) {
    text = std::move(saved).value();
    std::fprintf(stderr, "the values in force downloaded as %s\n", kConfigPath);
  } else {
    std::fprintf(stderr, "download refused: %s\n", saved.reason().c_str());
  }
  return text.c_str();
}

// CONFIG with the values in force, as Save would write it, for the page's
// text box and for the run that follows a lost context; CONFIG as it is
// when Save would refuse it. Writes no line.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_config_in_force(PageStudio* page) {
  static std::string text;  // valid until the next call, as the page reads it
  text.clear();
  if (!page) {
    return "";
  }
  if (Result<std::string> saved = savedConfigText(kConfigPath, page->studio.time().config())) {
    text = std::move(saved).value();
  } else {
    if (std::FILE* file = std::fopen(kConfigPath, "rb")) {
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, n);
      }
      std::fclose(file);
    }
  }
  return text.c_str();
}

// The picture's context is lost: a recording that runs ends here, as F9
// would end it, with a line that says why, and goes to the page.
EMSCRIPTEN_KEEPALIVE void quivel_studio_end_recording(PageStudio* page) {
  if (!page || !page->studio.session().recorder().recording()) {
    return;
  }
  std::fprintf(stderr, "the picture's WebGL context was lost: the recording ends here\n");
  takeEvent(page, keyEvent(Key::F9, true));
  takeEvent(page, keyEvent(Key::F9, false));
}

// A drag off the ball turns the camera, whatever the keys steer: the turn
// of the camera that the mouse's motion (dx right, dy down, pixels) gives
// natively. Nothing of it is recorded: the camera is no part of the ball's
// step.
EMSCRIPTEN_KEEPALIVE void quivel_studio_turn_camera(PageStudio* page, int dx, int dy) {
  if (!page || !page->shell.scene.camera) {
    return;
  }
  SceneState& scene = page->shell.scene;
  const SteerTurn turn = steerTurn(scene.input, dx, dy);
  scene.camera->steer(turn.pitch, turn.yaw, turn.roll, 0.0f, 0.0f, 0.0f);
}

// The link to the values in force, the fragment of the page's address
// ("#NZ=10&NXY=10&..."), as quivel-studio --link writes it.
EMSCRIPTEN_KEEPALIVE const char* quivel_studio_link(PageStudio* page) {
  static std::string text;  // valid until the next call, as the page reads it
  text.clear();
  if (page) {
    LinkSetting setting;
    setting.config = page->studio.time().config();
    setting.grab = page->studio.grabSpring();
    text = settingLink(setting);
    std::fprintf(stderr, "the values in force as a link: %s\n", text.c_str());
  }
  return text.c_str();
}

// The grab, for the page's pointers (the mouse is 0, each finger its own
// number): a press at (x, y) of the picture, its drawing pixels from the top
// left, takes the outer mass under it, 1; 0 when the ray meets no triangle
// or every grab is held, and the page turns the camera instead. A move drags
// the pointer's grab, a release lets it go; the studio records and logs each.
EMSCRIPTEN_KEEPALIVE int quivel_studio_grab(PageStudio* page, int pointer, double x, double y) {
  return page && page->studio.pointerDown(pointer, x, y, page->shell.picture()) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void quivel_studio_drag(PageStudio* page, int pointer, double x, double y) {
  if (page) {
    page->studio.pointerMove(pointer, x, y, page->shell.picture());
  }
}

EMSCRIPTEN_KEEPALIVE void quivel_studio_let_go(PageStudio* page, int pointer) {
  if (page) {
    page->studio.pointerUp(pointer);
  }
}

// The grab's spring in force, stiffness then damping (GRABK, GRABD), into
// `out`; and a new one from the next tick on, as the page's sliders set it.
EMSCRIPTEN_KEEPALIVE void quivel_studio_grab_spring(PageStudio* page, double* out) {
  if (page) {
    out[0] = double(page->studio.grabSpring().stiffness);
    out[1] = double(page->studio.grabSpring().damping);
  }
}

EMSCRIPTEN_KEEPALIVE void quivel_studio_set_grab_spring(PageStudio* page, double stiffness,
                                                        double damping) {
  if (page && std::isfinite(stiffness) && std::isfinite(damping) && stiffness >= 0.0 &&
      damping >= 0.0) {
    GrabSpring spring;
    spring.stiffness = float(stiffness);
    spring.damping = float(damping);
    page->studio.setGrabSpring(spring);
    std::fprintf(stderr, "the grab's spring from the panel: GRABK %g, GRABD %g\n",
                 double(spring.stiffness), double(spring.damping));
  }
}

}  // extern "C"
