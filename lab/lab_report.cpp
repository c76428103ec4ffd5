/*
 * Writes one finished LabReport in two forms, plain lines to a stream or a JSON object as a
 * string. Both read the same verdict, grab bound and feel figures, and neither changes them. Small
 * helpers turn roots, ranges and bounds into text or JSON, and the two public functions put the
 * pieces together. The forms differ where a figure is missing: the text says so in words, while
 * the JSON mostly gives null.
 */
#include "lab/lab_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

// fmt must hold exactly one conversion, for a double. A result longer than 63 characters is cut.
std::string format(const char* fmt, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// Gives, for example, "KS in (0.01, 0.5) with KD 0.1". The round brackets mark an open range, and
// the other value is the one at which the range applies.
std::string rangeText(const char* name, const ValueRange& range, const char* otherName,
                      double other) {
  return std::string(name) + " in (" + format("%.4g", range.low) + ", " +
         format("%.4g", range.high) + ") with " + otherName + " " + format("%g", other);
}

// The ranges a verdict offers, or why it offers none.
std::string rangesText(const StabilityVerdict& v) {
  const SphereConfig& c = v.config;
  if (v.ksRange.empty() && v.kdRange.empty()) {
    return "no KS or KD alone mends this setting";
  }
  std::string text = "stable at DRAG " + format("%g", c.drag) + ": ";
  if (!v.ksRange.empty()) {
    text += rangeText("KS", v.ksRange, "KD", c.kd);
  }
  if (!v.kdRange.empty()) {
    // The separator is needed only when a KS range stands before this one; with KD alone the text
    // follows the colon directly.
    text += std::string(v.ksRange.empty() ? "" : "; ") + rangeText("KD", v.kdRange, "KS", c.ks);
  }
  return text;
}

// A number, or null where it is not finite: JSON has no NaN or infinity.
nlohmann::json number(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// "roots 0.9636 +- 0.1370i: period 44.5 ticks, decay 0.9732 per tick"
std::string rootsText(const ModeRoots& roots) {
  char buf[160];
  // A size of 0.9732 per tick is a decay; exactly 1 is not below 1 and reads as growth. rootsJson
  // makes the same test, so change both together.
  const char* trend = roots.decayPerTick < 1.0 ? "decay" : "growth";
  // Swinging roots are a conjugate pair, so the first one's real and imaginary parts give both.
  // Without a swing the two real parts differ in general and are printed each, and no period is
  // shown.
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
  // Each root is a pair [real, imaginary], and both are written even for a conjugate pair, so a
  // script need not tell the cases apart to read them.
  return {{"roots",
           json::array({json::array({number(roots.first.real()), number(roots.first.imag())}),
                        json::array({number(roots.second.real()), number(roots.second.imag())})})},
          {"oscillates", roots.oscillates},
          {"period_ticks", roots.oscillates ? number(roots.periodTicks) : json(nullptr)},
          {"size_per_tick", number(roots.decayPerTick)},
          // As the text says it: below 1 a tick the mode decays.
          {"trend", roots.decayPerTick < 1.0 ? "decay" : "growth"}};
}

nlohmann::json rangeJson(const ValueRange& range) {
  // An empty range becomes null, so a script never takes its leftover ends for a real range.
  if (range.empty()) {
    return nullptr;
  }
  return nlohmann::json::array({number(range.low), number(range.high)});
}

}  // namespace

// Prints the setting first, then its stability, the grab, the push and the measured feel. The
// springs line shows ks and kd as the margin uses them beside the configured KS and KD they were
// softened from.
void writePlainReport(std::FILE* out, const LabReport& r) {
  const StabilityVerdict& v = r.verdict;
  const StabilityMargin& m = v.margin;
  const SphereConfig& c = v.config;
  const FeelMetrics& f = r.feel;
  std::fprintf(out, "config: %s\n", r.configPath.c_str());
  std::fprintf(out, "lattice: NZ %d, NXY %d: %d masses of %g, %d springs\n", c.nz, c.nxy,
               v.massCount, m.mass, v.springCount);
  std::fprintf(out, "springs: ks %g, kd %g (KS %g and KD %g softened by %g), DRAG %g\n", m.ks, m.kd,
               c.ks, c.kd, m.softening, m.drag);
  // When only an interval for c_max is known, cMax is its top, so the roots and ratios printed
  // below come from that top and the line has to say so.
  if (m.cMaxIsBound) {
    std::fprintf(out,
                 "largest mode: c_max at most %.4f (a bound: it lies in %.4f to %.4f; the "
                 "figures below are bounds from its top), %s\n",
                 m.cMax, m.cMaxLow, m.cMax, rootsText(v.largestMode).c_str());
  } else {
    std::fprintf(out, "largest mode: c_max %.4f, %s\n", m.cMax, rootsText(v.largestMode).c_str());
  }
  std::fprintf(out, "stiffness bound: c*ks/m %.4f < (1 - DRAG) + DRAG*c*kd/m %.4f: ratio %.3f\n",
               m.stiffnessLeft, m.stiffnessBound, m.stiffnessRatio);
  std::fprintf(out, "damping bound: c*kd/m %.4f < 1 + (1 + c*ks/(2m))/DRAG %.4f: ratio %.3f\n",
               m.dampingLeft, m.dampingBound, m.dampingRatio);
  std::fprintf(out, "verdict: %s\n", verdictLine(v).c_str());
  // The text offers ranges only for an unstable setting; the JSON carries them in either case.
  if (!v.stable()) {
    std::fprintf(out, "%s\n", rangesText(v).c_str());
  }
  std::fprintf(out, "%s\n", grabLine(r.grab).c_str());

  // An empty recording name means the push was the scripted one, and only then do the script's
  // figures describe the run. reportJson chooses by the same test.
  if (r.recording.empty()) {
    std::fprintf(out, "push: %g along up for %d ticks, then %d free ticks\n", double(r.script.push),
                 r.script.pushTicks, r.script.freeTicks);
  } else {
    std::fprintf(out, "push: as recorded in %s\n", r.recording.c_str());
  }
  std::fprintf(out, "excited mode: c %.4f, %s\n", f.excitedModeValue,
               rootsText(f.excitedRoots).c_str());
  if (f.periodMeasured) {
    // Ticks become seconds at 19.6 ticks a second: 44.5 ticks are 44.5 / 19.6 = 2.27 s.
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
  // An infinite stretch gets words of its own, since the format below would print it as "inf of
  // rest length".
  if (std::isinf(f.maxStretch)) {
    std::fprintf(out, "largest stretch: beyond float range (tick %d)\n", f.maxStretchTick);
  } else {
    std::fprintf(out, "largest stretch: %.5g of rest length (tick %d)\n", f.maxStretch,
                 f.maxStretchTick);
  }
  std::fprintf(out, "over-stretched spring-ticks: %ld\n", f.overStretchedSpringTicks);
  std::fprintf(out, "positions finite: %s\n", f.finite ? "yes" : "no");
}

namespace {

// holds is passed in rather than worked out from the ratio, so the JSON repeats the verdict
// already formed, and for a grab it can join two corners.
nlohmann::json boundJson(double left, double bound, double ratio, bool holds) {
  return {
      {"left", number(left)}, {"bound", number(bound)}, {"ratio", number(ratio)}, {"holds", holds}};
}

nlohmann::json stabilityJson(const StabilityVerdict& v) {
  using nlohmann::json;
  const StabilityMargin& m = v.margin;
  const std::string broken = v.reasonKey();
  json largest = rootsJson(v.largestMode);
  largest["c"] = number(m.cMax);
  // c_max_low equals c_max when the value is no mere bound, so the pair can be read as an interval
  // either way. Both arms of each choice are wrapped in json because a conditional needs one
  // common type, which a number or string and nullptr lack.
  return {{"c_max", m.cMax},
          {"c_max_is_bound", m.cMaxIsBound},
          {"c_max_low", m.cMaxIsBound ? json(m.cMaxLow) : json(m.cMax)},
          {"largest_mode", largest},
          {"stiffness",
           boundJson(m.stiffnessLeft, m.stiffnessBound, m.stiffnessRatio, m.stiffnessHolds)},
          {"damping", boundJson(m.dampingLeft, m.dampingBound, m.dampingRatio, m.dampingHolds)},
          {"stable", v.stable()},
          {"verdict", verdictLine(v)},
          {"broken", broken.empty() ? json(nullptr) : json(broken)},
          {"reason", v.why.empty() ? json(nullptr) : json(v.why)},
          {"run_tick", v.runTick > 0 ? json(v.runTick) : json(nullptr)},
          {"ks_range", rangeJson(v.ksRange)},
          {"kd_range", rangeJson(v.kdRange)}};
}

// Each bound at the worse of its two corners (grab_bound.h).
nlohmann::json grabJson(const GrabBound& g) {
  using nlohmann::json;
  // The worse corner is chosen for stiffness and for damping separately, so the two may come from
  // different corners, yet left, bound and ratio within one object belong together. With ratios
  // 0.917 and 0.3 the first corner is shown; a tie also shows it. holds still asks both corners.
  const StabilityMargin& s =
      g.stiffest.stiffnessRatio >= g.alone.stiffnessRatio ? g.stiffest : g.alone;
  const StabilityMargin& d = g.stiffest.dampingRatio >= g.alone.dampingRatio ? g.stiffest : g.alone;
  return {{"stiffness", boundJson(s.stiffnessLeft, s.stiffnessBound, s.stiffnessRatio,
                                  g.stiffest.stiffnessHolds && g.alone.stiffnessHolds)},
          {"damping", boundJson(d.dampingLeft, d.dampingBound, d.dampingRatio,
                                g.stiffest.dampingHolds && g.alone.dampingHolds)},
          {"stable", g.holds},
          {"verdict", grabLine(g)},
          {"broken", g.broken.empty() ? json(nullptr) : json(g.broken)},
          {"reason", g.why.empty() ? json(nullptr) : json(g.why)}};
}

nlohmann::json feelJson(const FeelMetrics& f) {
  using nlohmann::json;
  // A tick of 0 says "never": null.
  auto tickOrNull = [](int tick) { return tick > 0 ? json(tick) : json(nullptr); };
  json feel;
  feel["excited_mode"] = rootsJson(f.excitedRoots);
  // Added after the assignment above, which would replace the whole object and lose it.
  feel["excited_mode"]["c"] = number(f.excitedModeValue);
  feel["wobble_period_ticks"] = f.periodMeasured ? number(f.periodTicks) : json(nullptr);
  feel["wobble_period_seconds"] =
      f.periodMeasured ? number(f.periodTicks / kTicksPerSecond) : json(nullptr);
  feel["swings"] = f.swings;
  // Settling has its own flag, so the flag decides on null here and not a tick of 0.
  feel["settle_tick"] = f.settled ? json(f.settleTick) : json(nullptr);
  feel["settle_seconds"] = f.settled ? json(f.settleTick / kTicksPerSecond) : json(nullptr);
  // An infinite stretch becomes null here, where the plain report says it is beyond float range.
  feel["max_stretch"] = number(f.maxStretch);
  feel["max_stretch_tick"] = f.maxStretchTick;
  feel["over_stretched_spring_ticks"] = f.overStretchedSpringTicks;
  feel["first_over_stretch_tick"] = tickOrNull(f.firstOverStretchTick);
  feel["finite"] = f.finite;
  feel["first_non_finite_tick"] = tickOrNull(f.firstNonFiniteTick);
  return feel;
}

}  // namespace

// Settings hold the configured values under their upper-case names, and the lattice object holds
// the softened ks and kd. The order of the assignments does not show in the output, as
// nlohmann::json keeps an object's keys sorted by default.
std::string reportJson(const LabReport& r) {
  using nlohmann::json;
  const StabilityVerdict& v = r.verdict;
  const StabilityMargin& m = v.margin;
  const SphereConfig& c = v.config;
  json out;
  out["config"] = r.configPath;
  out["settings"] = {{"NZ", c.nz},
                     {"NXY", c.nxy},
                     {"FD", number(c.forceDamp)},
                     {"KS", number(c.ks)},
                     {"KD", number(c.kd)},
                     {"MLF", number(c.maxLengthFactor)},
                     {"STMM", c.stretchedToMaxMode},
                     {"DRAG", number(c.drag)},
                     {"GRABK", number(r.grab.spring.stiffness)},
                     {"GRABD", number(r.grab.spring.damping)}};
  out["lattice"] = {{"masses", v.massCount}, {"springs", v.springCount},
                    {"point_mass", m.mass},  {"ks", number(m.ks)},
                    {"kd", number(m.kd)},    {"softening", m.softening}};
  out["stability"] = stabilityJson(v);
  out["grab"] = grabJson(r.grab);
  if (r.recording.empty()) {
    out["push"] = {{"push", r.script.push},
                   {"push_ticks", r.script.pushTicks},
                   {"free_ticks", r.script.freeTicks}};
  } else {
    out["push"] = {{"recording", r.recording}};
  }
  out["feel"] = feelJson(r.feel);
  // Indented by two spaces, with no newline at the end. dump throws on a string that is not valid
  // UTF-8, so the paths and reasons put in above must be.
  return out.dump(2);
}
