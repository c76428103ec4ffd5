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

std::string views(const PanelState& s) {
  std::string text;
  const struct {
    bool on;
    const char* name;
  } all[] = {{s.views.forces, "forces"},
             {s.views.velocities, "velocities"},
             {s.views.springs, "springs"},
             {s.views.surface, "surface"},
             {s.views.box, "box"}};
  for (const auto& v : all) {
    if (v.on) {
      text += text.empty() ? v.name : std::string(" ") + v.name;
    }
  }
  return text.empty() ? "none" : text;
}

}  // namespace

std::string counted(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string figureText(double v) {
  if (std::isnan(v)) {
    return "nan";  // printf's "-nan" carries a sign that means nothing
  }
  if (std::isinf(v)) {
    return v < 0.0 ? "-inf" : "inf";
  }
  // Three-digit exponents give up a digit of the mantissa: ten characters
  // at most, with the sign.
  const bool wideExponent = v != 0.0 && (std::fabs(v) >= 1e100 || std::fabs(v) < 1e-99);
  return format(wideExponent ? "%.2e" : "%.3e", v);
}

std::string ratioText(double r) {
  const double size = std::fabs(r);
  if (r == 0.0 || (size >= 1e-3 && size < 1e4)) {
    return format("%.4f", r);
  }
  return figureText(r);
}

void setViews(PanelState& state, const SoftSphere& sphere) {
  state.views = sphere.views;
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
  state.alarmTick = time.alarmTick();
  state.alarmReason = time.alarmReason();
  state.alarmPauses = time.alarmPauses();
  state.config = shownConfig(time);
  state.grab = session.grabSpring();
  state.refusal = time.lastReload().reason();
  const SessionRecorder& recorder = session.recorder();
  if (recorder.recording()) {
    state.recording = recorder.name();
  } else if (!recorder.outcome()) {
    state.recording = "failed: " + recorder.outcome().reason();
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
  lines.push_back({counted(f.massCount, "mass", "masses") + ", " +
                   counted(f.springCount, "spring", "springs")});
  lines.push_back({"kinetic " + figureText(f.kinetic)});
  lines.push_back({"elastic " + figureText(f.elastic)});
  lines.push_back({"total   " + figureText(f.total())});
  // DRAG 0 takes all the motion at once, and what there was is not known:
  // a whole ball's figure is then no NaN but these words.
  lines.push_back({std::isnan(f.dragTook) && f.fault != TickFault::kNotFinite
                       ? std::string("drag took all the motion")
                       : "drag took " + figureText(f.dragTook)});
  lines.push_back({"stretch " + ratioText(f.maxStretch) + " (MLF " +
                   format("%g", double(c.maxLengthFactor)) + ")"});
  lines.push_back({"compressed " + ratioText(f.minStretch)});
  // The springs the tick's step found past MLF, before its response to them
  // (STMM) pulled them in: the stretch above, taken after the step, may
  // already be under MLF, so the line says when it counted. NaN is longer
  // than no limit: a spring of NaN length is never found over-stretched, so
  // those springs are counted on their own.
  lines.push_back({format("over-stretched in step %d", f.overStretched)});
  lines.push_back({format("non-finite stretch %d", f.nonFiniteStretch),
                   f.nonFiniteStretch > 0 ? T::Bad : T::Plain});
  lines.push_back({format("keypad: %s", s.steeredIndex == 0 ? "sphere" : "camera")});
  lines.push_back({"views: " + views(s)});
  std::string verdict = s.verdict;
  PanelTone tone = verdictTone(verdict);
  if (verdict.empty()) {
    verdict = s.checking ? "verdict: checking..." : "verdict: none";
    tone = T::Warning;
  }
  if (s.brokenSince >= 0) {
    // The setting's verdict speaks of a fresh ball; this one is past saving.
    verdict += "; the ball is broken since tick " + std::to_string(s.brokenSince) + ": R resets";
    tone = T::Bad;
  }
  lines.push_back({verdict, tone});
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
