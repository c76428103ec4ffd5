/*
 * Walks argv once and makes a word of each argument, or of two when an option takes its value from
 * the next.
 */
#include "lab/command_line.h"

Result<std::vector<CommandWord>> splitCommandLine(int argc, const char* const* argv,
                                                  bool (*takesValue)(const std::string&)) {
  using Words = Result<std::vector<CommandWord>>;
  std::vector<CommandWord> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    CommandWord word;
    if (arg.size() < 2 || arg[0] != '-') {
      word.value = arg;  // an operand; "-" alone names a file
      words.push_back(word);
      continue;
    }
    const std::size_t eq = arg.find('=');
    // Only a "--" option splits, at its first '=': "--plot=a=b" gives "--plot" and "a=b", while
    // "-p=x" stays whole as the option.
    const bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    word.option = inlineValue ? arg.substr(0, eq) : arg;
    if (inlineValue) {
      word.value = arg.substr(eq + 1);
    }
    if (takesValue(word.option) && !inlineValue) {
      if (i + 1 >= argc) {
        return Words::failed(word.option + " needs a value");
      }
      // The next argument is taken even if it starts with "-"; the increment keeps it from being
      // read again as a word.
      word.value = argv[++i];
    } else if (!takesValue(word.option) && inlineValue) {
      return Words::failed(word.option + " takes no value");
    }
    words.push_back(word);
  }
  return words;
}
