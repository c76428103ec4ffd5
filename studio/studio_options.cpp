/*
 * Parses quivel-studio's command line and builds its usage text. parseStudioOptions splits argv
 * into words, with takesValue telling the splitter which options carry a value, then passes each
 * word to applyWord, which sets one field or fails with a reason. The caller's options should
 * arrive with their defaults, since only fields named on the command line are written.
 */
#include "studio/studio_options.h"

#include <vector>

#include "lab/command_line.h"
#include "studio/key_list.h"

namespace {

// Keep in step with the branch of applyWord that reads word.value for these same two options.
bool takesValue(const std::string& option) {
  return option == "--replay" || option == "--out";
}

// One word of the command line; failed with the reason.
Outcome applyWord(const CommandWord& word, StudioOptions& options, bool& haveConfig) {
  if (!word.isOption()) {
    if (word.value.empty()) {
      return Outcome::failed("an empty CONFIG");
    }
    // A separate flag is needed because configPath starts out as the default name, so its content
    // cannot tell whether a CONFIG was given.
    if (haveConfig) {
      return Outcome::failed("a second CONFIG: " + word.value);
    }
    options.configPath = word.value;
    haveConfig = true;
  } else if (word.option == "--help" || word.option == "-h") {
    // Only sets a flag and parsing goes on, so --help followed by an unknown option still fails.
    options.help = true;
  } else if (word.option == "--version") {
    options.version = true;
  } else if (word.option == "--no-alarm-pause") {
    options.alarmPauses = false;
  } else if (word.option == "--link") {
    options.link = true;
  } else if (word.option == "--replay" || word.option == "--out") {
    const bool replay = word.option == "--replay";
    if (word.value.empty()) {
      return Outcome::failed(replay ? "--replay needs a FILE" : "--out needs a DIR");
    }
    std::string& value = replay ? options.replayPath : options.outDir;
    // A non-empty path means the option was already given, which works only because empty values
    // are refused above: --out a --out b fails at the second.
    if (!value.empty()) {
      return Outcome::failed(word.option + " given twice");
    }
    value = word.value;
  } else {
    return Outcome::failed("unknown option " + word.option);
  }
  return Outcome();
}

}  // namespace

Outcome parseStudioOptions(int argc, const char* const* argv, StudioOptions& options) {
  const Result<std::vector<CommandWord>> words = splitCommandLine(argc, argv, takesValue);
  if (!words) {
    return words.outcome();
  }
  bool haveConfig = false;
  for (const CommandWord& word : words.value()) {
    // Stops at the first bad word; fields set by the words before it keep their new values.
    if (Outcome applied = applyWord(word, options, haveConfig); !applied) {
      return applied;
    }
  }
  return {};
}

const std::string& studioUsage() {
  static const std::string usage = [] {
    std::string text =
        "usage: quivel-studio [--replay FILE] [--out DIR] [--no-alarm-pause] [CONFIG]\n"
        "       quivel-studio --link [CONFIG]\n"
        "  CONFIG         the ball's configuration (default: quivel.cfg)\n"
        "  --replay FILE  play a recording back without a window or keyboard; exit 0 when\n"
        "                 every tick's hash matches, 4 naming the first tick whose state differs\n"
        "  --out DIR      where F12's pictures and F9's recordings go (default: the\n"
        "                 working directory); made if missing\n"
        "  --no-alarm-pause  let the ball run on at the alarm (the first tick whose\n"
        "                 positions turn non-finite or whose springs pass MLF), which\n"
        "                 otherwise pauses it there; a replay takes it as the studio had it\n"
        "  --link         print the page's link for CONFIG's setting (its ten values,\n"
        "                 GRABK and GRABD among them) and exit: the page's address goes\n"
        "                 before it\n"
        "  --help         this text\n"
        "  --version      the version\n"
        "An option's value follows it or an equals sign: --replay FILE or --replay=FILE.\n"
        "keys: quivel's keys, and these:\n";
    // The list the window shows, so that the two never disagree.
    for (const KeyHelp& key : studioKeyList().studio) {
      // Pads names to ten columns: F5 gets eight spaces, a name of ten or more characters gets
      // one. The size test also keeps the unsigned subtraction from wrapping round.
      text += "  " + key.name + std::string(key.name.size() < 10 ? 10 - key.name.size() : 1, ' ') +
              key.does + "\n";
    }
    return text;
  }();
  return usage;
}
