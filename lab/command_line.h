// The tools' one convention for their command lines, quivel-lab's and
// quivel-studio's: a word that starts with "-" (but for "-" alone) is an
// option; one that takes a value has it as the next word ("--plot FILE") or,
// for a "--" option, after an equals sign ("--plot=FILE"); every other word
// is an operand. Each tool says which options it knows.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

struct CommandWord {
  std::string option;  // "--plot", "-h"; empty for an operand
  std::string value;   // the option's value (possibly empty), or the operand itself
  bool isOption() const { return !option.empty(); }
};

// Splits argv[1 .. argc - 1] into words by that convention; `takesValue`
// says which options take a value. Fails with a one-line reason for an
// option that takes a value but ends the line ("--ticks needs a value") or
// one given a value that takes none ("--json takes no value"). Options the
// tool does not know come back as options, for it to refuse by name.
Result<std::vector<CommandWord>> splitCommandLine(int argc, const char* const* argv,
                                                  bool (*takesValue)(const std::string&));
