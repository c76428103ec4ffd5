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
#include "studio/config_reading.h"
#include "studio/replay.h"
#include "studio/studio_app.h"
#include "studio/studio_options.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int replay(const std::string& path, bool alarmPauses) {
  const ReplayAnswer answer = replayFile(path, path, alarmPauses);
  if (!answer.problem.empty()) {
    std::fprintf(stderr, "%s\n", answer.problem.c_str());
  }
  if (!answer.answer.empty()) {
    std::printf("%s\n", answer.answer.c_str());
  }
  return answer.status;
}

}  // namespace

int main(int argc, char** argv) {
  StudioOptions options;
  if (Outcome parsed = parseStudioOptions(argc, argv, options); !parsed) {
    std::fprintf(stderr, "quivel-studio: %s\n%s", parsed.reason().c_str(), studioUsage().c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(studioUsage().c_str(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::printf("quivel-studio %.2f\n", double(kVersion));
    return kExitDone;
  }
  if (!options.replayPath.empty()) {
    return replay(options.replayPath, options.alarmPauses);
  }
  if (options.link) {
    const Result<std::string> link = configLink(options.configPath);
    if (!link) {
      std::fprintf(stderr, "quivel-studio: %s\n", link.reason().c_str());
      return kExitFailure;
    }
    std::printf("%s\n", link->c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitDone : kExitFailure;
  }
  return runStudio(options);
}
