// The tools' command-line convention: options with their values given as
// the next word or after "=", and operands, for quivel-lab and quivel-studio
// alike.
#include "lab/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool valued(const std::string& option) {
  return option == "--plot" || option == "--ticks";
}

struct Line {
  const char* name;
  std::vector<const char*> args;
  // option=value or the operand, one per word; or the error when empty
  std::vector<std::string> words;
  const char* error;
};

class SplitCommandLine : public ::testing::TestWithParam<Line> {};

TEST_P(SplitCommandLine, GivesTheWordsOrTheReason) {
  const Line& c = GetParam();
  std::vector<const char*> argv = {"tool"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const Result<std::vector<CommandWord>> words =
      splitCommandLine(int(argv.size()), argv.data(), valued);
  ASSERT_EQ(words.ok(), *c.error == '\0') << words.reason();
  if (!words) {
    EXPECT_EQ(words.reason(), c.error);
    return;
  }
  std::vector<std::string> seen;
  for (const CommandWord& w : words.value()) {
    seen.push_back(w.isOption() ? w.option + "=" + w.value : w.value);
  }
  EXPECT_EQ(seen, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLine,
    ::testing::Values(
        Line{"NextWord", {"--plot", "a.png", "x.cfg"}, {"--plot=a.png", "x.cfg"}, ""},
        Line{"EqualsSign", {"--plot=a.png", "x.cfg"}, {"--plot=a.png", "x.cfg"}, ""},
        Line{"BothAgree", {"--ticks", "5", "--ticks=5"}, {"--ticks=5", "--ticks=5"}, ""},
        // The next word is the value, whatever it looks like.
        Line{"ValueLikeAnOption", {"--plot", "--json"}, {"--plot=--json"}, ""},
        Line{"EmptyAfterEquals", {"--plot="}, {"--plot="}, ""},
        Line{"EqualsInTheValue", {"--plot=a=b.png"}, {"--plot=a=b.png"}, ""},
        Line{"FlagsAndOperands",
             {"-h", "--json", "-", "a=b.cfg"},
             {"-h=", "--json=", "-", "a=b.cfg"},
             ""},
        Line{"UnknownComesBack", {"--frob"}, {"--frob="}, ""},
        Line{"ValueMissing", {"x.cfg", "--ticks"}, {}, "--ticks needs a value"},
        Line{"ValueUnwanted", {"--json=yes"}, {}, "--json takes no value"}),
    [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

}  // namespace
