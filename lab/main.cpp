// quivel-lab: builds the ball a quivel.cfg describes, says before any step
// whether its springs are stable, then pushes it as a held keypad 8 does and
// measures how it feels. Headless: no window, no display.
//
// Exit status: 0 done (an unstable setting is an answer, not an error), 1 the
// CONFIG cannot be opened or its lattice cannot be built, 2 a bad command
// line, 3 unstable with --strict.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/config.h"
#include "lab/feel.h"
#include "lab/lab_options.h"
#include "lab/lab_report.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "lab/quiet_stderr.h"
#include "lab/run_plot.h"
#include "lab/series_csv.h"
#include "lab/stability.h"
#include "sim/soft_sphere.h"

// PLplot's cairo device loads fonts through fontconfig and its drivers through
// libltdl, which keep caches for the life of the process; the leak checker of
// a sanitizer build is told so, so that --plot does not fail there.
#if defined(__SANITIZE_ADDRESS__)
#define QUIVEL_LAB_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIVEL_LAB_LEAK_CHECKED 1
#endif
#endif
#ifdef QUIVEL_LAB_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libltdl\nleak:libcairo\nleak:libpango\n";
}
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnstable = 3;

// The scene centres the sphere here; the lattice's geometry and its float
// rounding are then quivel's own.
constexpr float kCentreX = 20.0f, kCentreY = 15.0f, kCentreZ = 40.0f;

int fail(const std::string& line) {
  std::fprintf(stderr, "quivel-lab: %s\n", line.c_str());
  return kExitUnusable;
}

// What initRestLength does to every spring: the lattice's masses are equal,
// so the factor is the point mass where that is below 1.
double softeningOf(const SoftSphere& sphere) {
  const Spring& s = sphere.springs[0];
  const double mean = (double(s.massA->mass) + s.massB->mass) / 2.0;
  return mean < 1.0 ? mean : 1.0;
}

}  // namespace

int main(int argc, char** argv) {
  LabOptions options;
  std::string error;
  if (!parseLabOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "quivel-lab: %s\n%s", error.c_str(), labUsage());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(labUsage(), stdout);
    return kExitDone;
  }

  std::FILE* in = std::fopen(options.configPath.c_str(), "r");
  if (!in) {
    return fail("cannot open " + options.configPath + ": " + std::strerror(errno));
  }
  // A folder opens for reading but gives no words: the reader would quietly
  // hand back the defaults.
  struct stat info;
  if (fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(in);
    return fail("cannot open " + options.configPath + ": " + std::strerror(EISDIR));
  }
  LabReport report;
  report.configPath = options.configPath;
  report.config = readConfig(in);
  std::fclose(in);
  const SphereConfig& c = report.config;

  const std::string problem = latticeProblem(c.nz, c.nxy);
  if (!problem.empty()) {
    return fail("cannot build the lattice of " + options.configPath + ": " + problem);
  }
  std::unique_ptr<SoftSphere> sphere;
  {
    QuietStderr quiet;
    sphere =
        std::make_unique<SoftSphere>(kCentreX, kCentreY, kCentreZ, c.nxy, c.nz, c.forceDamp, c.ks,
                                     c.kd, c.maxLengthFactor, c.stretchedToMaxMode, c.drag);
  }
  if (sphere->buildError) {
    return fail("cannot build the lattice of " + options.configPath + ": " + sphere->buildError);
  }
  report.massCount = sphere->massCount;
  report.springCount = sphere->springCount;

  // The margin, before any step.
  const LatticeModes modes(*sphere);
  const Spring& spring = sphere->springs[0];
  report.margin = stabilityMargin(modes.largestModeValue(), modes.pointMass(), spring.ks, spring.kd,
                                  c.drag, softeningOf(*sphere));
  report.ksRange = stableKsRange(report.margin);
  report.kdRange = stableKdRange(report.margin);

  // The push, and how it feels.
  report.script.pushTicks = options.pushTicks;
  report.script.freeTicks = options.freeTicks;
  const PushRun run = runPush(*sphere, modes, report.script);
  report.feel = measureFeel(run, report.margin.mass, report.margin.ks, report.margin.kd, c.drag);

  if (options.json) {
    std::printf("%s\n", reportJson(report).c_str());
  } else {
    writePlainReport(stdout, report);
  }
  std::fflush(stdout);

  if (!options.csvPath.empty()) {
    std::FILE* csv = std::fopen(options.csvPath.c_str(), "w");
    if (!csv) {
      return fail("cannot write " + options.csvPath + ": " + std::strerror(errno));
    }
    const bool written = writeSeriesCsv(csv, run);
    if (std::fclose(csv) != 0 || !written) {
      return fail("cannot write " + options.csvPath);
    }
  }
  if (!options.plotPath.empty()) {
    PlotLabels labels;
    labels.title = "quivel-lab " + options.configPath + ": " + verdictLine(report);
    labels.maxLengthFactor = c.maxLengthFactor;
    labels.settled = report.feel.settled;
    labels.lastTickShown = ticksWorthShowing(run, report.feel.settled, report.feel.settleTick);
    if (!plotRun(options.plotPath, run, labels, error)) {
      return fail(error);
    }
  }

  if (options.strict && !report.margin.stable) {
    return kExitUnstable;
  }
  return kExitDone;
}
