#include "studio/studio_options.h"

#include <vector>

#include "lab/command_line.h"

namespace {

bool takesValue(const std::string& option) {
  return option == "--replay" || option == "--out";
}

// One word of the command line; false with the reason.
bool applyWord(const CommandWord& word, StudioOptions& options, bool& haveConfig,
               std::string& error) {
  if (!word.isOption()) {
    if (word.value.empty()) {
      error = "an empty CONFIG";
      return false;
    }
    if (haveConfig) {
      error = "a second CONFIG: " + word.value;
      return false;
    }
    options.configPath = word.value;
    haveConfig = true;
  } else if (word.option == "--help" || word.option == "-h") {
    options.help = true;
  } else if (word.option == "--version") {
    options.version = true;
  } else if (word.option == "--replay" || word.option == "--out") {
    const bool replay = word.option == "--replay";
    if (word.value.empty()) {
      error = replay ? "--replay needs a FILE" : "--out needs a DIR";
      return false;
    }
    std::string& value = replay ? options.replayPath : options.outDir;
    if (!value.empty()) {
      error = word.option + " given twice";
      return false;
    }
    value = word.value;
  } else {
    error = "unknown option " + word.option;
    return false;
  }
  return true;
}

}  // namespace

bool parseStudioOptions(int argc, const char* const* argv, StudioOptions& options,
                        std::string& error) {
  std::vector<CommandWord> words;
  if (!splitCommandLine(argc, argv, takesValue, words, error)) {
    return false;
  }
  bool haveConfig = false;
  for (const CommandWord& word : words) {
    if (!applyWord(word, options, haveConfig, error)) {
      return false;
    }
  }
  return true;
}

const char* studioUsage() {
  return "usage: quivel-studio [--replay FILE] [--out DIR] [CONFIG]\n"
         "  CONFIG         the ball's configuration (default: quivel.cfg)\n"
         "  --replay FILE  play a recording back without a window or keyboard; exit 0 when\n"
         "                 every tick's hash matches, 4 naming the first tick whose state differs\n"
         "  --out DIR      where F12's pictures and F9's recordings go (default: the\n"
         "                 working directory); made if missing\n"
         "  --help         this text\n"
         "  --version      the version\n"
         "An option's value follows it or an equals sign: --replay FILE or --replay=FILE.\n"
         "keys: quivel's keys, and H panel, P pause, O one tick, R reset, F5 reload,\n"
         "      F9 record the ball as it stands, Shift+F9 record from a fresh ball,\n"
         "      F12 picture, M free the mouse for the panel, K every key, C camera home\n";
}
