#include "lab/lab_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

std::string format(const char* fmt, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

std::string rangeText(const char* name, const ValueRange& range, const char* otherName,
                      double other) {
  if (range.empty()) {
    return std::string("no ") + name + " holds with " + otherName + " " + format("%g", other);
  }
  return std::string(name) + " in (" + format("%.4g", range.low) + ", " +
         format("%.4g", range.high) + ") with " + otherName + " " + format("%g", other);
}

// A number, or null where it is not finite: JSON has no NaN or infinity.
nlohmann::json number(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// "roots 0.9636 +- 0.1370i: period 44.5 ticks, decay 0.9732 per tick"
std::string rootsText(const ModeRoots& roots) {
  char buf[160];
  const char* trend = roots.decayPerTick < 1.0 ? "decay" : "growth";
  if (roots.oscillates) {
    std::snprintf(buf, sizeof buf, "roots %.4f +- %.4fi: period %.1f ticks, %s %.4f per tick",
                  roots.first.real(), roots.first.imag(), roots.periodTicks, trend,
                  roots.decayPerTick);
  } else {
    std::snprintf(buf, sizeof buf, "roots %.4f and %.4f: no swing, %s %.4f per tick",
                  roots.first.real(), roots.second.real(), trend, roots.decayPerTick);
  }
  return buf;
}

nlohmann::json rootsJson(const ModeRoots& roots) {
  using nlohmann::json;
  return {{"roots",
           json::array({json::array({number(roots.first.real()), number(roots.first.imag())}),
                        json::array({number(roots.second.real()), number(roots.second.imag())})})},
          {"oscillates", roots.oscillates},
          {"period_ticks", roots.oscillates ? number(roots.periodTicks) : json(nullptr)},
          {"size_per_tick", number(roots.decayPerTick)}};
}

nlohmann::json rangeJson(const ValueRange& range) {
  if (range.empty()) {
    return nullptr;
  }
  return nlohmann::json::array({number(range.low), number(range.high)});
}

}  // namespace

std::string verdictLine(const LabReport& r) {
  const StabilityMargin& m = r.margin;
  const std::string broken = m.brokenBound();
  if (broken.empty()) {
    return "stable";
  }
  if (broken == "restoring") {
    return "unstable: KS must be above 0 for a dent to spring back";
  }
  if (broken == "drag") {
    return "unstable: DRAG beyond 1 lets the ball's drift grow every tick";
  }
  const double ratio = broken == "stiffness" ? m.stiffnessRatio : m.dampingRatio;
  return "unstable: the " + broken + " bound breaks (ratio " + format("%.3f", ratio) + ")";
}

void writePlainReport(std::FILE* out, const LabReport& r) {
  const StabilityMargin& m = r.margin;
  const SphereConfig& c = r.config;
  const FeelMetrics& f = r.feel;
  std::fprintf(out, "config: %s\n", r.configPath.c_str());
  std::fprintf(out, "lattice: NZ %d, NXY %d: %d masses of %g, %d springs\n", c.nz, c.nxy,
               r.massCount, m.mass, r.springCount);
  std::fprintf(out, "springs: ks %g, kd %g (KS %g and KD %g softened by %g), DRAG %g\n", m.ks, m.kd,
               c.ks, c.kd, m.softening, m.drag);
  std::fprintf(out, "largest mode: c_max %.4f, %s\n", m.cMax,
               rootsText(modeRoots(m.stiffnessLeft, m.dampingLeft, m.drag)).c_str());
  std::fprintf(out, "stiffness bound: c*ks/m %.4f < (1 - DRAG) + DRAG*c*kd/m %.4f: ratio %.3f\n",
               m.stiffnessLeft, m.stiffnessBound, m.stiffnessRatio);
  std::fprintf(out, "damping bound: c*kd/m %.4f < 1 + (1 + c*ks/(2m))/DRAG %.4f: ratio %.3f\n",
               m.dampingLeft, m.dampingBound, m.dampingRatio);
  std::fprintf(out, "verdict: %s\n", verdictLine(r).c_str());
  if (!m.stable) {
    std::fprintf(out, "stable at DRAG %g: %s; %s\n", m.drag,
                 rangeText("KS", r.ksRange, "KD", c.kd).c_str(),
                 rangeText("KD", r.kdRange, "KS", c.ks).c_str());
  }

  std::fprintf(out, "push: %g along up for %d ticks, then %d free ticks\n", double(r.script.push),
               r.script.pushTicks, r.script.freeTicks);
  std::fprintf(out, "excited mode: c %.4f, %s\n", f.excitedModeValue,
               rootsText(f.excitedRoots).c_str());
  if (f.periodMeasured) {
    std::fprintf(out, "wobble period: %.1f ticks (%.2f s)\n", f.periodTicks,
                 f.periodTicks / kTicksPerSecond);
  } else {
    std::fprintf(out, "wobble period: none measured (fewer than two swings cross back)\n");
  }
  std::fprintf(out, "swings above 5%% of the first peak: %d\n", f.swings);
  if (f.settled) {
    std::fprintf(out, "settle time: tick %d (%.2f s)\n", f.settleTick,
                 f.settleTick / kTicksPerSecond);
  } else {
    std::fprintf(out, "settle time: not settled by the end of the run\n");
  }
  if (std::isinf(f.maxStretch)) {
    std::fprintf(out, "largest stretch: beyond float range (tick %d)\n", f.maxStretchTick);
  } else {
    std::fprintf(out, "largest stretch: %.5g of rest length (tick %d)\n", f.maxStretch,
                 f.maxStretchTick);
  }
  std::fprintf(out, "over-stretched spring-ticks: %ld\n", f.overStretchedSpringTicks);
  std::fprintf(out, "positions finite: %s\n", f.finite ? "yes" : "no");
}

std::string reportJson(const LabReport& r) {
  using nlohmann::json;
  const StabilityMargin& m = r.margin;
  const SphereConfig& c = r.config;
  const FeelMetrics& f = r.feel;
  const std::string broken = m.brokenBound();
  json out;
  out["config"] = r.configPath;
  out["settings"] = {{"NZ", c.nz},
                     {"NXY", c.nxy},
                     {"FD", c.forceDamp},
                     {"KS", c.ks},
                     {"KD", c.kd},
                     {"MLF", c.maxLengthFactor},
                     {"STMM", c.stretchedToMaxMode},
                     {"DRAG", c.drag}};
  out["lattice"] = {{"masses", r.massCount},
                    {"springs", r.springCount},
                    {"point_mass", m.mass},
                    {"ks", m.ks},
                    {"kd", m.kd},
                    {"softening", m.softening}};
  out["stability"] = {{"c_max", m.cMax},
                      {"stiffness",
                       {{"left", number(m.stiffnessLeft)},
                        {"bound", number(m.stiffnessBound)},
                        {"ratio", number(m.stiffnessRatio)},
                        {"holds", m.stiffnessHolds}}},
                      {"damping",
                       {{"left", number(m.dampingLeft)},
                        {"bound", number(m.dampingBound)},
                        {"ratio", number(m.dampingRatio)},
                        {"holds", m.dampingHolds}}},
                      {"stable", m.stable},
                      {"verdict", verdictLine(r)},
                      {"broken", broken.empty() ? json(nullptr) : json(broken)},
                      {"ks_range", rangeJson(r.ksRange)},
                      {"kd_range", rangeJson(r.kdRange)}};
  out["push"] = {{"push", r.script.push},
                 {"push_ticks", r.script.pushTicks},
                 {"free_ticks", r.script.freeTicks}};
  json feel;
  feel["excited_mode"] = rootsJson(f.excitedRoots);
  feel["excited_mode"]["c"] = number(f.excitedModeValue);
  feel["wobble_period_ticks"] = f.periodMeasured ? number(f.periodTicks) : json(nullptr);
  feel["wobble_period_seconds"] =
      f.periodMeasured ? number(f.periodTicks / kTicksPerSecond) : json(nullptr);
  feel["swings"] = f.swings;
  feel["settle_tick"] = f.settled ? json(f.settleTick) : json(nullptr);
  feel["settle_seconds"] = f.settled ? json(f.settleTick / kTicksPerSecond) : json(nullptr);
  feel["max_stretch"] = number(f.maxStretch);
  feel["max_stretch_tick"] = f.maxStretchTick;
  feel["over_stretched_spring_ticks"] = f.overStretchedSpringTicks;
  feel["finite"] = f.finite;
  out["feel"] = feel;
  return out.dump(2);
}
