// quivel-lab: builds the ball a quivel.cfg describes, says before any step
// whether its springs are stable, then pushes it as a held keypad 8 does and
// measures how it feels. Headless: no window, no display.
//
// Exit status: 0 done (an unstable setting is an answer, not an error), 1 the
// CONFIG cannot be opened, its lattice cannot be built or an output could not
// be written, 2 a bad command line, 3 unstable with --strict.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/config.h"
#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lab_options.h"
#include "lab/lab_report.h"
#include "lab/lattice_modes.h"
#include "lab/map_command.h"
#include "lab/output_file.h"
#include "lab/plot_file.h"
#include "lab/push_run.h"
#include "lab/recorded_push.h"
#include "lab/run_plot.h"
#include "lab/series_csv.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/worker_team.h"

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

int fail(const std::string& line) {
  std::fprintf(stderr, "quivel-lab: %s\n", line.c_str());
  return kExitUnusable;
}

// The CSV and the plot the command line asks for; fails with the reason.
Outcome writeFiles(const LabOptions& options, const LabReport& report, const PushRun& run) {
  if (!options.csvPath.empty()) {
    OutputFile csv;
    if (Outcome opened = csv.open(options.csvPath); !opened) {
      return opened;
    }
    writeSeriesCsv(csv.stream(), run);
    if (Outcome committed = csv.commit(); !committed) {
      return committed;
    }
  }
  if (!options.plotPath.empty()) {
    PlotLabels labels;
    // The file analysed: CONFIG, or the recording that brought its own.
    labels.title = "quivel-lab " + report.configPath;
    labels.verdict = "verdict: " + verdictLine(report.verdict);
    labels.maxLengthFactor = report.verdict.config.maxLengthFactor;
    labels.settled = report.feel.settled;
    labels.lastTickShown = ticksWorthShowing(run, report.feel.settled, report.feel.settleTick);
    return plotRun(options.plotPath, run, labels);
  }
  return {};
}

// The configuration from CONFIG, or with its push from a recording (opened
// and its start read); fails with the one line why not.
Outcome readSource(const LabOptions& options, SphereConfig& config, GrabSpring& grab,
                   RecordedPush& recording) {
  if (!options.inputPath.empty()) {
    if (Outcome opened = recording.open(options.inputPath); !opened) {
      return opened;
    }
    config = recording.start().config;
    grab = recording.start().grabSpring;
    return {};
  }
  // quivel's own reading: a FIFO, a device or a folder in CONFIG's place is
  // refused at once, and an integer past the int range with quivel's own
  // line rather than read as whatever it wraps to.
  ConfigRules rules;
  rules.grabKeys = true;  // GRABK and GRABD, which quivel skips
  const Result<ConfigFile> file = readConfigFile(options.configPath, rules);
  if (!file) {
    return file.outcome();
  }
  config = file->config;
  grab = file->grab;
  return {};
}

// The verdict before any step, then the push (scripted, or recorded), how
// it feels, and what the run did to the verdict. Fails with the reason
// when a recorded push parts from the recording.
Outcome runAnalysis(const LabOptions& options, const SphereConfig& config, RecordedPush& recording,
                    SceneState& scene, LabReport& report, PushRun& run) {
  const LatticeModes modes(*scene.sphere());
  report.verdict = analyseLattice(config, *scene.sphere(), modes);
  report.script.pushTicks = options.pushTicks;
  report.script.freeTicks = options.freeTicks;
  if (!options.inputPath.empty()) {
    report.recording = options.inputPath;
    if (Outcome ran = recording.run(scene, modes, run); !ran) {
      return ran;
    }
  } else {
    // Without a series to write, the run forms only what the report reads,
    // on the threads -j asks for (one by default), and ends once decided.
    const bool series = !options.csvPath.empty() || !options.plotPath.empty();
    const int threads = options.map.jobs > 0 ? options.map.jobs : 1;
    WorkerTeam team(threads);
    PushEffort effort;
    effort.team = &team;
    effort.feelOnly = !series;
    run = runPush(scene, modes, report.script, {}, effort);
  }
  const StabilityMargin& m = report.verdict.margin;
  report.feel = measureFeel(run, m.mass, m.ks, m.kd, config.drag);
  foldRunOutcome(report.verdict, report.feel);
  return {};
}

// The CSV and the plot can be written, and are two files: found out before
// the run rather than after it.
Outcome outputsWritable(const LabOptions& options) {
  if (!options.csvPath.empty()) {
    const std::string problem = outputPathProblem(options.csvPath);
    if (!problem.empty()) {
      return Outcome::failed("cannot write " + options.csvPath + ": " + problem);
    }
  }
  if (!options.plotPath.empty()) {
    if (Outcome writable = plotFileWritable(options.plotPath); !writable) {
      return writable;
    }
  }
  if (!options.csvPath.empty() && !options.plotPath.empty() &&
      sameOutputFile(options.csvPath, options.plotPath)) {
    return Outcome::failed("the CSV and the plot would both be " + options.plotPath);
  }
  return {};
}

// Everything after the command line; the exit status.
int analyse(const LabOptions& options) {
  SphereConfig config;
  GrabSpring grab;
  RecordedPush recording;
  if (Outcome read = readSource(options, config, grab, recording); !read) {
    return fail(read.reason());
  }
  if (options.map.map) {
    return runMapCommand(options, config);
  }
  if (Outcome writable = outputsWritable(options); !writable) {
    return fail(writable.reason());
  }
  LabReport report;
  report.configPath = options.inputPath.empty() ? options.configPath : options.inputPath;
  SphereBuild build = makeSphere(config);
  if (!build.built()) {
    return fail("cannot build the lattice of " + report.configPath + ": " + build.problem);
  }
  SceneState scene;
  scene.replaceSphere(std::move(build.ball));
  PushRun run;
  if (Outcome ran = runAnalysis(options, config, recording, scene, report, run); !ran) {
    return fail(ran.reason());
  }
  report.grab = grabBound(report.verdict.margin, grab);

  const std::string text =
      options.json ? reportJson(report) + "\n"
                   : printedText([&](std::FILE* out) { writePlainReport(out, report); });
  if (Outcome written = writeStandardOutput(text); !written) {
    return fail(written.reason());
  }
  if (Outcome written = writeFiles(options, report, run); !written) {
    return fail(written.reason());
  }
  const bool stable = report.verdict.stable() && report.grab.holds;
  return options.strict && !stable ? kExitUnstable : kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  LabOptions options;
  if (Outcome parsed = parseLabOptions(argc, argv, options); !parsed) {
    std::fprintf(stderr, "quivel-lab: %s\n%s", parsed.reason().c_str(), labUsage());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(labUsage(), stdout);
    return kExitDone;
  }
  // Memory that the configuration or the recording asks for is checked
  // where it is asked for; whatever else runs out ends here, in one line.
  try {
    return options.map.merge ? runMergeCommand(options) : analyse(options);
  } catch (const std::bad_alloc&) {
    if (options.map.merge) {
      std::string files;
      for (const std::string& path : options.map.mergePaths) {
        files += " " + path;
      }
      return fail("not enough memory to merge" + files);
    }
    const std::string& source = options.inputPath.empty() ? options.configPath : options.inputPath;
    return fail("not enough memory for the analysis of " + source);
  }
}
