#include "studio/studio_options.h"

#include <cstring>

bool parseStudioOptions(int argc, const char* const* argv, StudioOptions& options,
                        std::string& error) {
  bool haveConfig = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(arg, "--replay") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = "--replay needs a FILE";
        return false;
      }
      if (!options.replayPath.empty()) {
        error = "--replay given twice";
        return false;
      }
      options.replayPath = argv[++i];
    } else if (arg[0] == '-' && arg[1] != '\0') {
      error = std::string("unknown option ") + arg;
      return false;
    } else if (arg[0] == '\0') {
      error = "an empty CONFIG";
      return false;
    } else if (haveConfig) {
      error = std::string("a second CONFIG: ") + arg;
      return false;
    } else {
      options.configPath = arg;
      haveConfig = true;
    }
  }
  return true;
}

const char* studioUsage() {
  return "usage: quivel-studio [--replay FILE] [CONFIG]\n"
         "  CONFIG         the ball's configuration (default: quivel.cfg)\n"
         "  --replay FILE  play a recording back without a window or keyboard; exit 0 when\n"
         "                 every tick's hash matches, 4 naming the first tick whose state differs\n"
         "  --help         this text\n"
         "  --version      the version\n"
         "keys: quivel's keys, and H panel, P pause, O one tick, R reset, F5 reload,\n"
         "      F9 record, F12 picture, M free the mouse for the panel, K every key,\n"
         "      C camera home\n";
}
