#include "studio/panel_text.h"

#include <cstdarg>
#include <cstdio>

#include "sim/soft_sphere.h"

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

std::vector<std::string> panelLines(const PanelState& s) {
  const SphereFigures& f = s.figures;
  const SphereConfig& c = s.config;
  std::vector<std::string> lines;
  lines.push_back(format("%s at tick %ld", s.paused ? "PAUSED" : "running", s.tick));
  lines.push_back(format("%.1f ticks/s", s.ticksPerSecond));
  lines.push_back(format("step %.2f ms  frame %.2f ms", s.stepMs, s.frameMs));
  lines.push_back(format("NZ %d x NXY %d", f.nz, f.nxy));
  lines.push_back(format("%d masses, %d springs", f.massCount, f.springCount));
  lines.push_back(format("kinetic %.3e", f.kinetic));
  lines.push_back(format("elastic %.3e", f.elastic));
  lines.push_back(format("stretch %.4f (MLF %g)", f.maxStretch, double(c.maxLengthFactor)));
  lines.push_back(format("over-stretched %d", f.overStretched));
  lines.push_back(format("keypad: %s", s.steeredIndex == 0 ? "sphere" : "camera"));
  lines.push_back("views: " + views(s));
  lines.push_back(s.verdict.empty() ? std::string("verdict: none") : s.verdict);
  lines.push_back(s.configName);
  lines.push_back(format("NZ %d  NXY %d  FD %g", c.nz, c.nxy, double(c.forceDamp)));
  lines.push_back(
      format("KS %g  KD %g  MLF %g", double(c.ks), double(c.kd), double(c.maxLengthFactor)));
  lines.push_back(format("STMM %d  DRAG %g", c.stretchedToMaxMode, double(c.drag)));
  if (!s.refusal.empty()) {
    lines.push_back("reload refused: " + s.refusal);
  }
  if (!s.recording.empty()) {
    lines.push_back("recording " + s.recording);
  }
  return lines;
}
