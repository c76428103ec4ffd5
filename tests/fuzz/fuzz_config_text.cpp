// Fuzz target: the studio's two readings of a CONFIG text a user wrote, the
// check that every line is understood (configTextProblem) and Save's
// rewrite of the text with the values in force (rewriteConfigText), both
// held to quivel's own reader (readConfig).
//
// The input: one byte whose bits, NZ first in the log block's order, name
// the fields given next as four bytes each (an int, or a float's bits:
// NaNs, infinities and subnormals included); every other field takes what
// the reader makes of the text, which is the rest of the input. A mask of 0
// saves a text with its own values.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "studio/config_rewrite.h"
#include "studio/config_text_check.h"
#include "tests/fuzz/fuzz_stream.h"

namespace {

constexpr int kFields = 8;
// The keys in the log block's order, the order Save appends missing ones in.
constexpr const char* kKeys[kFields] = {"NZ", "NXY", "FD", "KS", "KD", "MLF", "STMM", "DRAG"};

bool isInteger(int field) {
  return field == 0 || field == 1 || field == 6;
}

int* intField(SphereConfig& c, int field) {
  return field == 0 ? &c.nz : field == 1 ? &c.nxy : field == 6 ? &c.stretchedToMaxMode : nullptr;
}

float* floatField(SphereConfig& c, int field) {
  switch (field) {
    case 2:
      return &c.forceDamp;
    case 3:
      return &c.ks;
    case 4:
      return &c.kd;
    case 5:
      return &c.maxLengthFactor;
    case 7:
      return &c.drag;
  }
  return nullptr;
}

bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// All eight alike, floats bit for bit, any NaN for a NaN.
bool sameBits(SphereConfig a, SphereConfig b) {
  for (int f = 0; f < kFields; ++f) {
    if (isInteger(f) ? *intField(a, f) != *intField(b, f)
                     : !sameFloat(*floatField(a, f), *floatField(b, f))) {
      return false;
    }
  }
  return true;
}

SphereConfig readText(const std::string& text, std::string& problem) {
  FuzzStream in(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const ConfigRead read = readConfig(in.get());
  problem = read.values.reason();
  return read.config;
}

// The text's lines, split at '\n' (a text's last line may have none).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A line's words, split at white space as the C library knows it.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + ' ') {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) {
        words.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The field a word names as the reader matches keys; -1 for none.
int keyOf(const std::string& word) {
  for (int f = 0; f < kFields; ++f) {
    if (word.compare(0, std::strlen(kKeys[f]), kKeys[f]) == 0) {
      return f;
    }
  }
  return -1;
}

// Whether `word` is, whole, the number `field` holds in `values`.
bool wordIsValue(const std::string& word, int field, SphereConfig values) {
  char* end = nullptr;
  if (isInteger(field)) {
    const long v = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == '\0' && v == *intField(values, field);
  }
  const float v = std::strtof(word.c_str(), &end);
  return !word.empty() && *end == '\0' && sameFloat(v, *floatField(values, field));
}

// The values a text says line by line: the defaults, then each key line's
// word after the key, the last line of a key given twice winning.
SphereConfig saidByLines(const std::vector<std::string>& lines) {
  SphereConfig said;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = wordsOf(line);
    const int f = words.empty() ? -1 : keyOf(words[0]);
    if (f < 0 || words.size() < 2) {
      continue;
    }
    if (isInteger(f)) {
      *intField(said, f) = int(std::strtol(words[1].c_str(), nullptr, 10));
    } else {
      *floatField(said, f) = std::strtof(words[1].c_str(), nullptr);
    }
  }
  return said;
}

bool endsWithCr(const std::string& line) {
  return !line.empty() && line.back() == '\r';
}

void checkProblem(const std::string& text, const std::vector<std::string>& lines,
                  const std::string& problem) {
  FUZZ_CHECK(problem.find('\n') == std::string::npos);
  if (problem.empty()) {
    // Understood: the reader takes each key line's value and nothing else.
    std::string valueProblem;
    const SphereConfig read = readText(text, valueProblem);
    FUZZ_CHECK(valueProblem.empty());
    FUZZ_CHECK(sameBits(read, saidByLines(lines)));
    return;
  }
  if (problem.compare(0, 5, "line ") != 0) {
    // The text as a whole sets nothing: no line holds a key.
    for (const std::string& line : lines) {
      const std::vector<std::string> words = wordsOf(line);
      FUZZ_CHECK(words.empty() || keyOf(words[0]) < 0);
    }
    return;
  }
  // "line N: why", N one of the text's lines, every line before it
  // understood, and the why that line's own, whatever surrounds it.
  char* end = nullptr;
  const long n = std::strtol(problem.c_str() + 5, &end, 10);
  FUZZ_CHECK(n >= 1 && std::size_t(n) <= lines.size());
  FUZZ_CHECK(std::strncmp(end, ": ", 2) == 0 && end[2] != '\0');
  std::string before;
  for (long i = 0; i + 1 < n; ++i) {
    before += lines[std::size_t(i)] + '\n';
  }
  FUZZ_CHECK(configTextProblem(before).compare(0, 5, "line ") != 0);
  FUZZ_CHECK(configTextProblem(lines[std::size_t(n - 1)]) == "line 1" + std::string(end));
}

void checkRewrite(const std::string& text, const std::vector<std::string>& lines, bool understood,
                  const SphereConfig& values) {
  const std::string saved = rewriteConfigText(text, values);
  std::vector<std::string> out = linesOf(saved);

  // Every line stays where it was: a line whose first word is no key, a
  // comment, a blank line or any other, byte for byte; a key line keeps its
  // key and its line end, and an understood one, every word but its value.
  bool named[kFields] = {};
  FUZZ_CHECK(out.size() >= lines.size());
  // A last line with no line end gets one when lines follow it: the CR of a
  // CRLF end is not part of the line.
  const bool unended = !text.empty() && text.back() != '\n';
  if (unended && out.size() > lines.size() && endsWithCr(out[lines.size()])) {
    FUZZ_CHECK(endsWithCr(out[lines.size() - 1]));
    out[lines.size() - 1].pop_back();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> words = wordsOf(lines[i]);
    const int f = words.empty() ? -1 : keyOf(words[0]);
    if (f < 0) {
      FUZZ_CHECK(out[i] == lines[i]);
      continue;
    }
    named[f] = true;
    const std::vector<std::string> outWords = wordsOf(out[i]);
    FUZZ_CHECK(outWords.size() >= 2 && outWords[0] == words[0]);
    FUZZ_CHECK(endsWithCr(out[i]) == endsWithCr(lines[i]));
    if (configTextProblem(lines[i]).empty()) {
      FUZZ_CHECK(wordIsValue(outWords[1], f, values));
      FUZZ_CHECK(std::vector<std::string>(outWords.begin() + 2, outWords.end()) ==
                 std::vector<std::string>(words.begin() + 2, words.end()));
    }
  }
  // Then "KEY VALUE" for each key no line names, in the log block's order,
  // with the text's line ends where it uses one kind only.
  std::size_t crlf = 0;
  const std::size_t ends = std::size_t(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t i = 0; i < lines.size() && i < ends; ++i) {
    crlf += endsWithCr(lines[i]) ? 1 : 0;
  }
  std::size_t at = lines.size();
  for (int f = 0; f < kFields; ++f) {
    if (named[f]) {
      continue;
    }
    FUZZ_CHECK(at < out.size());
    std::string line = out[at++];
    if (ends > 0 && (crlf == 0 || crlf == ends)) {
      FUZZ_CHECK(endsWithCr(line) == (crlf == ends));
    }
    if (endsWithCr(line)) {
      line.pop_back();
    }
    const std::string key = std::string(kKeys[f]) + " ";
    FUZZ_CHECK(line.compare(0, key.size(), key) == 0);
    FUZZ_CHECK(wordIsValue(line.substr(key.size()), f, values));
  }
  FUZZ_CHECK(at == out.size());
  FUZZ_CHECK(saved.empty() || saved.back() == '\n' || at == lines.size());

  // Save's gate says whether the reader gives exactly the values, and a text
  // the studio understood always passes it and stays understood.
  std::string valueProblem;
  const SphereConfig read = readText(saved, valueProblem);
  FUZZ_CHECK(configTextReadsAs(saved, values) == (valueProblem.empty() && sameBits(read, values)));
  if (understood) {
    FUZZ_CHECK(configTextReadsAs(saved, values));
    FUZZ_CHECK(configTextProblem(saved).empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned mask = size > 0 ? data[0] : 0;
  std::size_t at = size > 0 ? 1 : 0;
  std::uint32_t given[kFields] = {};
  bool isGiven[kFields] = {};
  for (int f = 0; f < kFields; ++f) {
    isGiven[f] = (mask >> f & 1u) != 0 && at + 4 <= size;
    if (isGiven[f]) {
      std::memcpy(&given[f], data + at, 4);
      at += 4;
    }
  }
  const std::string text(reinterpret_cast<const char*>(data) + at, size - at);
  const std::vector<std::string> lines = linesOf(text);

  const std::string problem = configTextProblem(text);
  checkProblem(text, lines, problem);

  std::string ignored;
  SphereConfig values = readText(text, ignored);
  for (int f = 0; f < kFields; ++f) {
    if (!isGiven[f]) {
      continue;
    }
    if (isInteger(f)) {
      std::memcpy(intField(values, f), &given[f], 4);
    } else {
      std::memcpy(floatField(values, f), &given[f], 4);
    }
  }
  for (int f = 0; f < kFields; ++f) {
    if (!isInteger(f)) {
      // The shortest text of a float reads back as the same float, one word.
      const float v = *floatField(values, f);
      const std::string shortest = shortestFloatText(v);
      FUZZ_CHECK(wordsOf(shortest) == std::vector<std::string>{shortest});
      FUZZ_CHECK(wordIsValue(shortest, f, values));
    }
  }
  checkRewrite(text, lines, problem.empty(), values);
  return 0;
}
