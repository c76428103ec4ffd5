// quivel-studio: quivel with the instruments on. The same scene, step and
// keys, plus figures, a live chart, control of time, live retuning with
// quivel-lab's verdict, recordings that replay bit for bit, and pictures.
//
// Exit status: 0 quit (or a replay that matched), 1 a start-up failure (or a
// recording that cannot be read), 2 a bad command line, 4 a replay whose
// hash differs.
#include <SDL.h>  // on platforms that need it, SDL renames main to its own entry

#include <cstdio>
#include <new>
#include <string>

#include "app/shell.h"
#include "recording/recording.h"
#include "studio/replay.h"
#include "studio/studio_app.h"
#include "studio/studio_options.h"
#include "world/text_file.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDiffers = 4;

int replay(const std::string& path) {
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    std::fprintf(stderr, "quivel-studio: cannot open %s: %s\n", path.c_str(), reason.c_str());
    return kExitUnusable;
  }
  ReplayOutcome outcome;
  try {
    outcome = replayRecording(in, stderr);
  } catch (const std::bad_alloc&) {
    outcome.error = "not enough memory to replay it";
  }
  std::fclose(in);
  if (!outcome.error.empty()) {
    std::fprintf(stderr, "quivel-studio: %s: %s\n", path.c_str(), outcome.error.c_str());
    return kExitUnusable;
  }
  if (!outcome.matched) {
    std::printf("replay of %s: the state first differs at tick %ld\n", path.c_str(),
                outcome.differingTick);
    return kExitDiffers;
  }
  std::printf("replay of %s: %s%ld %s matched over %ld ticks%s\n", path.c_str(),
              outcome.hashesCompared == 1 ? "" : "all ", outcome.hashesCompared,
              outcome.hashesCompared == 1 ? "hash" : "hashes", outcome.ticks,
              outcome.cutShort ? " (the recording was cut short)" : "");
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  StudioOptions options;
  std::string error;
  if (!parseStudioOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "quivel-studio: %s\n%s", error.c_str(), studioUsage());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(studioUsage(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::printf("quivel-studio %.2f\n", double(kVersion));
    return kExitDone;
  }
  if (!options.replayPath.empty()) {
    return replay(options.replayPath);
  }
  runStudio(options);
}
