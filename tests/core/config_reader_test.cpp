// readConfig on text fed through a memory stream: the key table, the value
// formats, the rest-of-line skip and its 127-character limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/config.h"
#include "tests/core/config_test_support.h"

namespace {

// The defaults with some fields changed: Expected().nz(7).forceDamp(20).
struct Expected {
  SphereConfig config;
  Expected& nz(int v) {
    config.nz = v;
    return *this;
  }
  Expected& nxy(int v) {
    config.nxy = v;
    return *this;
  }
  Expected& forceDamp(float v) {
    config.forceDamp = v;
    return *this;
  }
  Expected& ks(float v) {
    config.ks = v;
    return *this;
  }
  Expected& kd(float v) {
    config.kd = v;
    return *this;
  }
  Expected& maxLengthFactor(float v) {
    config.maxLengthFactor = v;
    return *this;
  }
  Expected& stretchedToMaxMode(int v) {
    config.stretchedToMaxMode = v;
    return *this;
  }
  Expected& drag(float v) {
    config.drag = v;
    return *this;
  }
};

struct TextCase {
  const char* what;
  std::string text;
  SphereConfig expected;
};

void expectAll(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.text.substr(0, 80) + "\"");
    EXPECT_EQ(readText(c.text), c.expected);
  }
}

TEST(ConfigReader, EmptyOrBlankStreamGivesTheDefaults) {
  SphereConfig defaults;
  defaults.nz = 10;
  defaults.nxy = 10;
  defaults.forceDamp = 100.0f;
  defaults.ks = kDefaultKs;
  defaults.kd = kDefaultKd;
  defaults.maxLengthFactor = 4.0f;
  defaults.stretchedToMaxMode = 2;
  defaults.drag = kDefaultDrag;
  EXPECT_EQ(readText(""), defaults);
  EXPECT_EQ(readText(" \n\n\t \r\n"), defaults);
  EXPECT_EQ(readConfig(nullptr).config, defaults);
}

// Each word is followed by the value 7, which fits every field's format, so
// the one field that changes shows which key the word was taken for.
TEST(ConfigReader, KeysAreMatchedByTheirFirstCharactersOnly) {
  enum Field { kNone, kDrag, kForceDamp, kKs, kKd, kMlf, kNz, kNxy, kStmm };
  struct KeyCase {
    const char* word;
    Field field;
  };
  const KeyCase cases[] = {
      {"DRAG", kDrag}, {"DRAGGING", kDrag}, {"FD", kForceDamp}, {"FDX", kForceDamp},
      {"KS", kKs},     {"KSPRING", kKs},    {"KSTIFF", kKs},    {"KD", kKd},
      {"KDAMP", kKd},  {"MLF", kMlf},       {"MLFACTOR", kMlf}, {"NZ", kNz},
      {"NZZ", kNz},    {"NZ=", kNz},        {"NXY", kNxy},      {"NXYZ", kNxy},
      {"STMM", kStmm}, {"STMMODE", kStmm},  {"ks", kNone},      {"Ks", kNone},
      {"kd", kNone},   {"Drag", kNone},     {"drag", kNone},    {"DRA", kNone},
      {"DRAX", kNone}, {"D", kNone},        {"F", kNone},       {"FX", kNone},
      {"fd", kNone},   {"K", kNone},        {"KX", kNone},      {"ML", kNone},
      {"MLf", kNone},  {"MF", kNone},       {"N", kNone},       {"NX", kNone},
      {"NY", kNone},   {"NXZ", kNone},      {"nz", kNone},      {"S", kNone},
      {"STM", kNone},  {"STMX", kNone},     {"SMTM", kNone},    {"XNZ", kNone},
      {"_KS", kNone},  {"#", kNone},        {"#NZ", kNone},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.word);
    Expected e;
    switch (c.field) {
      case kDrag:
        e.drag(7);
        break;
      case kForceDamp:
        e.forceDamp(7);
        break;
      case kKs:
        e.ks(7);
        break;
      case kKd:
        e.kd(7);
        break;
      case kMlf:
        e.maxLengthFactor(7);
        break;
      case kNz:
        e.nz(7);
        break;
      case kNxy:
        e.nxy(7);
        break;
      case kStmm:
        e.stretchedToMaxMode(7);
        break;
      case kNone:
        break;
    }
    EXPECT_EQ(readText(std::string(c.word) + " 7\n"), e.config);
  }
}

TEST(ConfigReader, ValuesAreReadWithTheKeysFormat) {
  expectAll({
      {"one setting per line", "NZ 12\nNXY 8\n", Expected().nz(12).nxy(8).config},
      {"every key", "DRAG 0.5\nFD 20\nKS 1.5\nKD 2.5\nMLF 3\nNZ 4\nNXY 5\nSTMM 1\n",
       Expected()
           .drag(0.5f)
           .forceDamp(20)
           .ks(1.5f)
           .kd(2.5f)
           .maxLengthFactor(3)
           .nz(4)
           .nxy(5)
           .stretchedToMaxMode(1)
           .config},
      {"%d stops at the point", "NZ 7.9\n", Expected().nz(7).config},
      {"%d stops at the point, the rest is skipped", "NZ 7.9 FD 20\n", Expected().nz(7).config},
      {"%d reads decimal only", "STMM 0x3\n", Expected().stretchedToMaxMode(0).config},
      {"no range check", "NZ -3\nNXY 0\nFD -1\n", Expected().nz(-3).nxy(0).forceDamp(-1).config},
      {"%f forms", "FD 1e3\nMLF +2.5\nKS .25\nKD 3\n",
       Expected().forceDamp(1000).maxLengthFactor(2.5f).ks(0.25f).kd(3).config},
      {"free text after the value", "FD 20 free text NZ 3\n", Expected().forceDamp(20).config},
      {"tabs, blanks and line ends of DOS", "\tNZ\t12\t\r\n   NXY   8   \r\nKS 0.5\r\n",
       Expected().nz(12).nxy(8).ks(0.5f).config},
      {"no line end at the end of the stream", "NZ 5", Expected().nz(5).config},
  });
}

// The integer reader converts without wrapping, but must take exactly the
// characters stdio's "%d" takes: the field's value and where the rest-of-line
// skip starts. Each value, with 126 characters of text after it, is read
// both ways; FD after that text counts only if the skip started where
// "%d" left off.
TEST(ConfigReader, IntegersInRangeReadAsStdioReadsThem) {
  const char* const values[] = {"12",  "-3",    "+5",   "0",          "-0",          "0007",
                                "7.9", "12abc", "-x",   "+",          "- 4",         "+-5",
                                "x7",  "\n 9",  "\t\n", "2147483647", "-2147483648", "1e3"};
  const std::string filler(126, 'y');
  for (const char* value : values) {
    SCOPED_TRACE(std::string("value \"") + value + "\"");
    const std::string text = std::string(value) + filler + " FD 3\n";
    TextStream reference(text);
    int expectedNz = SphereConfig().nz;
    std::fscanf(reference.get(), "%d", &expectedNz);
    char rest[128];
    bool fdCounts = false;
    if (std::fgets(rest, sizeof rest, reference.get()) != nullptr) {
      char word[128];
      fdCounts = std::fscanf(reference.get(), "%127s", word) == 1 && std::string(word) == "FD";
    }
    const SphereConfig got = readText("NZ " + text);
    EXPECT_EQ(got.nz, expectedNz);
    EXPECT_EQ(got.forceDamp, fdCounts ? 3.0f : SphereConfig().forceDamp);
  }
}

TEST(ConfigReader, ValueMayStandOnALaterLine) {
  expectAll({
      {"next line, rest of it skipped", "NZ\n7 FD 20\n", Expected().nz(7).config},
      {"after blank lines", "NZ\n\n\t \n7\nNXY 3\n", Expected().nz(7).nxy(3).config},
      // The value search runs into the next line, finds no number and leaves
      // it unread; the rest-of-line skip then swallows that whole line.
      {"a key without a value swallows the next line", "NZ\nNXY 5\nFD 20\n",
       Expected().forceDamp(20).config},
  });
}

TEST(ConfigReader, BadValuesLeaveTheFieldAndTheirLineIsSkipped) {
  expectAll({
      {"not a number", "KS abc\n", Expected().config},
      {"keys later on the line are skipped too", "KS abc NZ 3\nKD 0.5\n",
       Expected().kd(0.5f).config},
      {"an earlier value stays", "KS 0.5\nKS abc\n", Expected().ks(0.5f).config},
      {"not a number at the end of the stream", "DRAG abc", Expected().config},
      // Only the line skip takes the bad text, so its 127 characters start
      // at the bad text: the key after it is read.
      {"the bad text is left for the line skip", "KS " + std::string(127, 'x') + "NZ 5\n",
       Expected().nz(5).config},
  });
}

TEST(ConfigReader, KeyAtTheEndOfTheStreamWithoutValue) {
  expectAll({
      {"no line end", "NZ", Expected().config},
      {"line end", "NZ\n", Expected().config},
      {"trailing white space", "FD 20\nDRAG   \n\n  ", Expected().forceDamp(20).config},
  });
}

TEST(ConfigReader, LastValueWins) {
  expectAll({
      {"same word", "DRAG 0.9\nDRAG 0.8\n", Expected().drag(0.8f).config},
      {"longer word for the same key", "NZ 4\nNZZ 6\n", Expected().nz(6).config},
      {"bad value between", "KD 0.5\nKD x\nKD 0.25\n", Expected().kd(0.25f).config},
  });
}

TEST(ConfigReader, LinesWhoseFirstWordIsNoKeyAreIgnoredWhole) {
  expectAll({
      {"comment", "# NZ 3 NXY 4\n", Expected().config},
      {"comment glued to a key", "#NZ 3\n", Expected().config},
      {"lower-case key", "nz 3\n", Expected().config},
      {"free text", "comment NZ 3\n", Expected().config},
      {"mixed case", "Drag 0.5 NZ 4\n", Expected().config},
      {"a setting after a comment", "# NZ 3\nNZ 4\n", Expected().nz(4).config},
  });
}

// The rest-of-line skip takes at most 127 characters (a 128-byte buffer);
// whatever is left of a longer line is read on as words.
TEST(ConfigReader, RestOfLineSkipStopsAfter127Characters) {
  const std::string a121(121, 'a');
  const std::string a126(126, 'a');
  expectAll({
      {"rest of 127 characters is skipped whole", "# " + a121 + " NZ 5\n", Expected().config},
      {"rest of 132 characters: the tail is read on", "# " + a126 + " NZ 5\n",
       Expected().nz(5).config},
      {"the cut may fall inside a word", "# " + a126 + "NZ 5\n", Expected().nz(5).config},
      {"after a value, too", "FD 20 " + a121 + " NZ 5\n", Expected().forceDamp(20).config},
      {"after a value, long rest", "FD 20 " + a126 + " NZ 5\n",
       Expected().forceDamp(20).nz(5).config},
  });
}

// A word is held in 128 bytes: a longer one is read in pieces of at most 127
// characters, and only the first piece is matched.
TEST(ConfigReader, LongWordsAreReadInPiecesOf127Characters) {
  expectAll({
      {"tail of the word is skipped with its line", std::string(200, 'x') + " NZ 5\n",
       Expected().config},
      {"word of 254 characters, then a key: the skip ends before it",
       std::string(254, 'x') + "NZ 5\n", Expected().nz(5).config},
      {"long word that starts as a key, its tail is no value",
       "KS" + std::string(300, 'S') + " 4\nKD 0.5\n", Expected().kd(0.5f).config},
      {"exactly 127 characters starting as a key", "NZ" + std::string(125, 'Z') + " 6\n",
       Expected().nz(6).config},
      {"128 characters starting as a key: the value search meets the tail",
       "NZ" + std::string(126, 'Z') + " 6\n", Expected().config},
      {"very long line, reading goes on after it", std::string(100000, 'x') + "\nNZ 5\n",
       Expected().nz(5).config},
  });
}

}  // namespace

namespace {

// The tools read GRABK and GRABD from their own lines; quivel reads every
// text as if they were absent, and both read the same eight values even
// where a grab key stands where quivel would look for a value.
TEST(ConfigReader, GrabKeysAreTheToolsAloneAndChangeNoOtherValue) {
  struct Case {
    const char* text;
    float stiffness, damping;
  };
  for (const Case& c : {Case{"KS 0.3\nGRABK 0.2\nGRABD 0.4\nKD 0.25\n", 0.2f, 0.4f},
                        Case{"GRABK\nKS 0.3\nGRABDAMP 1e-3 # a comment\n", kDefaultGrabK, 1e-3f},
                        Case{"KS\nGRABK 0.2\nKD 0.25\n", kDefaultGrabK, kDefaultGrabD},
                        Case{"GRABK 0.5 KS 0.3\nGRABD x\n", 0.5f, kDefaultGrabD}}) {
    const SphereConfig quivels = readText(c.text);
    TextStream stream(c.text);
    GrabSpring grab;
    const SphereConfig tools = readConfig(stream.get(), &grab).config;
    EXPECT_EQ(tools, quivels) << c.text;
    EXPECT_EQ(grab.stiffness, c.stiffness) << c.text;
    EXPECT_EQ(grab.damping, c.damping) << c.text;
  }
  // quivel's reading with the grab lines is its reading without them.
  EXPECT_EQ(readText("KS 0.3\nGRABK 0.2\nGRABD 0.4\nKD 0.25\n"), readText("KS 0.3\nKD 0.25\n"));
}

}  // namespace
