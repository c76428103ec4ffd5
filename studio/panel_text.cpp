#include "studio/panel_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "sim/soft_sphere.h"
#include "studio/panel_tuning.h"
#include "studio/studio_session.h"

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
  char line[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(line, sizeof line, pattern, args);
  va_end(args);
  return line;
}

// A spring's length per rest length: four decimals while that stays short,
// scientific beyond, so a blown-up ball cannot print a number wider than
// the panel.
std::string ratio(double r) {
  return std::fabs(r) < 1e4 ? format("%.4f", r) : format("%.3e", r);
}

std::string views(const PanelState& s) {
  std::string text;
  const struct {
    bool on;
    const char* name;
  } all[] = {{s.showForces, "forces"},
             {s.showVelocities, "velocities"},
             {s.showSprings, "springs"},
             {s.showSurface, "surface"},
             {s.showBox, "box"}};
  for (const auto& v : all) {
    if (v.on) {
      text += text.empty() ? v.name : std::string(" ") + v.name;
    }
  }
  return text.empty() ? "none" : text;
}

}  // namespace

void setViews(PanelState& state, const SoftSphere& sphere) {
  state.showForces = sphere.showForces;
  state.showVelocities = sphere.showVelocities;
  state.showSprings = sphere.showSprings;
  state.showSurface = sphere.showSurface;
  state.showBox = sphere.showBox;
}

void setSessionState(PanelState& state, const StudioSession& session) {
  const TimeControl& time = session.time();
  state.paused = time.paused();
  state.pace = time.pace();
  if (!time.stepping()) {
    state.ticksPerSecond = 0.0;  // paused: the rate of the last second is gone
  }
  state.tick = time.tick();
  state.verdict = time.verdict();
  state.config = shownConfig(time);
  state.refusal = time.refusal();
  const SessionRecorder& recorder = session.recorder();
  if (recorder.recording()) {
    state.recording = recorder.name();
  } else if (!recorder.failure().empty()) {
    state.recording = "failed: " + recorder.failure();
  }
}

PanelTone verdictTone(const std::string& verdict) {
  if (verdict.rfind("stable", 0) == 0) {
    return PanelTone::Good;
  }
  return verdict.rfind("unstable", 0) == 0 ? PanelTone::Bad : PanelTone::Plain;
}

std::vector<PanelLine> panelLines(const PanelState& s) {
  const SphereFigures& f = s.figures;
  const SphereConfig& c = s.config;
  using T = PanelTone;
  std::vector<PanelLine> lines;
  const char* state = s.paused ? "PAUSED" : (s.pace > 1 ? "slow motion" : "running");
  lines.push_back(
      {format("%s at tick %ld", state, s.tick), s.paused || s.pace > 1 ? T::Warning : T::Plain});
  lines.push_back({format("%.1f ticks/s", s.ticksPerSecond) +
                   (s.pace > 1 ? format(" at 1/%d pace", s.pace) : "")});
  lines.push_back({format("step %.2f frame %.2f ms", s.stepMs, s.frameMs)});
  lines.push_back({format("NZ %d x NXY %d", f.nz, f.nxy)});
  lines.push_back({format("%d masses, %d springs", f.massCount, f.springCount)});
  lines.push_back({format("kinetic %.3e", f.kinetic)});
  lines.push_back({format("elastic %.3e", f.elastic)});
  lines.push_back({format("total   %.3e", f.total())});
  lines.push_back({format("drag took %.3e", f.dragTook)});
  lines.push_back({"stretch " + ratio(f.maxStretch) + " (MLF " +
                   format("%g", double(c.maxLengthFactor)) + ")"});
  lines.push_back({"compressed " + ratio(f.minStretch)});
  lines.push_back({format("over-stretched %d", f.overStretched)});
  lines.push_back({format("keypad: %s", s.steeredIndex == 0 ? "sphere" : "camera")});
  lines.push_back({"views: " + views(s)});
  if (!s.verdict.empty()) {
    lines.push_back({s.verdict, verdictTone(s.verdict)});
  } else {
    lines.push_back({s.checking ? "verdict: checking..." : "verdict: none", T::Warning});
  }
  lines.push_back({s.configName});
  if (!s.refusal.empty()) {
    lines.push_back({"reload refused: " + s.refusal, T::Bad});
  }
  if (!s.recording.empty()) {
    lines.push_back({"recording " + s.recording, T::Recording});
  }
  if (s.cursorFree) {
    lines.push_back({"mouse free: it steers nothing", T::Warning});
  }
  return lines;
}
