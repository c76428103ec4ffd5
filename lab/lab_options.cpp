/*
 * Turns argv into LabOptions in three steps: the command line is split into words, each word is
 * applied in turn, and then the rules that span several options are checked. A word is offered to
 * the map options first and to the lab's own afterwards. The first failure ends the parse with its
 * reason, and what earlier words set stays in the options, so a caller should use them only after
 * success.
 */
#include "lab/lab_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lab/command_line.h"

namespace {

// Takes the whole text or nothing: "50x" and "1e3" stop strtol early and are refused, as is an
// empty text. On failure out keeps its old value.
Outcome parseCount(const char* name, const char* text, int& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < 0 || value > kMaxLabTicks) {
    return Outcome::failed(std::string(name) + " wants a whole number from 0 to " +
                           std::to_string(kMaxLabTicks) + ", not \"" + text + "\"");
  }
  // The range check above keeps the value at or below kMaxLabTicks, which fits an int.
  out = int(value);
  return {};
}

// The options that take a value, as "--name VALUE" or "--name=VALUE".
bool takesValue(const std::string& arg) {
  // Keep this list in step with applyOption: an option that reads its value there must be named
  // here, since the splitter learns from this function which options have one.
  return arg == "--push-ticks" || arg == "--ticks" || arg == "--plot" || arg == "--csv" ||
         arg == "--input" || mapOptionTakesValue(arg);
}

// One option, its value split off already, or CONFIG; fails with the reason.
Outcome applyOption(const std::string& arg, const std::string& value, LabOptions& options,
                    bool& haveConfig) {
  // A failure and a word the map options took both end here; any other word goes on to the tests
  // below.
  const Result<MapWord> mapWord = applyMapOption(arg, value, options.map);
  if (!mapWord || mapWord.value() == MapWord::kTaken) {
    return mapWord.outcome();
  }
  if (arg == "--push-ticks" || arg == "--ticks") {
    return parseCount(arg.c_str(), value.c_str(),
                      arg == "--ticks" ? options.freeTicks : options.pushTicks);
  }
  if (arg == "--plot" || arg == "--csv" || arg == "--input") {
    // An empty path in LabOptions means that no such file was asked for, so accepting one here
    // would silently drop the option.
    if (value.empty()) {
      return Outcome::failed(arg + " needs a file name");
    }
    (arg == "--plot" ? options.plotPath : (arg == "--csv" ? options.csvPath : options.inputPath)) =
        value;
  } else if (arg == "--json") {
    options.json = true;
  } else if (arg == "--strict") {
    options.strict = true;
  } else if (arg == "--help" || arg == "-h") {
    // Only a flag: the remaining words are still parsed, and a bad one still fails the command
    // line.
    options.help = true;
  } else if (arg.size() > 1 && arg[0] == '-') {
    // A lone "-" is too short for this test and is taken as the CONFIG name.
    return Outcome::failed("unknown option " + arg);
  } else if (haveConfig) {
    return Outcome::failed("one CONFIG only, not also \"" + arg + "\"");
  } else {
    options.configPath = arg;
    // configPath holds a default from the start, so its text cannot show whether CONFIG was given;
    // this flag can, even when the name given equals the default.
    haveConfig = true;
  }
  return {};
}

}  // namespace

Outcome parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
  const Result<std::vector<CommandWord>> words = splitCommandLine(argc, argv, takesValue);
  if (!words) {
    return words.outcome();
  }
  bool haveConfig = false;
  for (const CommandWord& word : words.value()) {
    // A word that is no option goes in as its own text and reaches the CONFIG branch.
    const std::string& arg = word.isOption() ? word.option : word.value;
    if (Outcome applied = applyOption(arg, word.value, options, haveConfig); !applied) {
      return applied;
    }
  }
  // A recording brings its own configuration and its own push.
  if (!options.inputPath.empty() && haveConfig) {
    // Checked after the loop, so the two clash in whichever order they were given.
    return Outcome::failed("--input takes the configuration from the recording, not from \"" +
                           options.configPath + "\"");
  }
  if (Outcome checked = checkMapOptions(options, haveConfig); !checked) {
    return checked;
  }
  // parseCount limits each count alone, and this limits their sum. Defaults count too: --ticks
  // 1000000 by itself gives 20 + 1000000 = 1000020 and is refused.
  if (long(options.pushTicks) + options.freeTicks > kMaxLabTicks) {
    return Outcome::failed("--push-ticks and --ticks together may ask for at most " +
                           std::to_string(kMaxLabTicks) + " ticks");
  }
  return {};
}

// The defaults quoted here (20, 2000, quivel.cfg) are plain text; change them together with the
// initial values in LabOptions.
const char* labUsage() {
  return "usage: quivel-lab [options] [CONFIG]\n"
         "Builds the ball CONFIG describes (default quivel.cfg), says whether its springs are\n"
         "stable, then pushes it as a held keypad 8 does and measures how it feels.\n"
         "  --push-ticks N  ticks with keypad 8 held (default 20)\n"
         "  --ticks N       free ticks after the release (default 2000)\n"
         "  --json          print one JSON object instead of plain lines\n"
         "  --strict        exit with status 3 when the setting is unstable\n"
         "  --plot FILE     draw energies and stretch against ticks into a PNG\n"
         "  --csv FILE      write the series, one tick a row\n"
         "  --input FILE    analyse the push recorded in FILE (quivel-studio's F9, from\n"
         "                  the ball as it stood, or Shift+F9, from a fresh one) with\n"
         "                  its configuration, in place of the scripted push and CONFIG\n"
         "  -j N            threads of the push's step and figures (default 1)\n"
         "A map of many settings, each cell a whole verdict and its figures:\n"
         "  --map AXIS [AXIS]  AXIS is KEY=FROM:TO:N (N values from FROM to TO),\n"
         "                  KEY=FROM:TO:N:log (in equal ratios) or KEY=V,V,... (these),\n"
         "                  KEY one of KS, KD, DRAG, FD, MLF, NZ, NXY, K (NZ = NXY);\n"
         "                  one axis gives a line, two a grid\n"
         "  -j N            threads (default: every core this process may use)\n"
         "  --csv FILE      one row per cell;  --json: one object;  --plot FILE: the map\n"
         "  --shard I/N     only shard I of N, shared by cost (with --csv), for --merge\n"
         "  --resume FILE   keep the cells of FILE, a CSV an interrupted run left, and\n"
         "                  compute the rest (into FILE unless --csv names another)\n"
         "  --check         check the map's arguments, CONFIG, outputs and --resume file,\n"
         "                  print the map's identity line, and compute nothing\n"
         "  quivel-lab --merge FILE... [--csv FILE] [--json] [--plot FILE] joins shards\n"
         "An option's value follows it or an equals sign: --ticks 50 or --ticks=50.\n"
         "Exit status: 0 done, 1 CONFIG or lattice unusable or an output not written,\n"
         "2 bad command line, 3 unstable with --strict; a map stopped by SIGHUP,\n"
         "SIGINT or SIGTERM: 129, 130 or 143.\n";
}
