#include "studio/config_rewrite.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "studio/config_text_check.h"

namespace {

enum class Field { Nz, Nxy, ForceDamp, Ks, Kd, MaxLength, Stmm, Drag };
constexpr int kFieldCount = 8;

// quivel's keys, matched as its reader matches them: a word is the key
// whose characters it starts with. In the order of the log block, which is
// the order missing keys are appended in.
constexpr struct {
  const char* prefix;
  Field field;
} kKeys[kFieldCount] = {
    {"NZ", Field::Nz}, {"NXY", Field::Nxy},       {"FD", Field::ForceDamp}, {"KS", Field::Ks},
    {"KD", Field::Kd}, {"MLF", Field::MaxLength}, {"STMM", Field::Stmm},    {"DRAG", Field::Drag},
};

// The index in kKeys of the key `word` names; -1 for a word that is none.
int keyOf(const std::string& word) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (word.compare(0, std::strlen(kKeys[i].prefix), kKeys[i].prefix) == 0) {
      return i;
    }
  }
  return -1;
}

bool isInteger(Field f) {
  return f == Field::Nz || f == Field::Nxy || f == Field::Stmm;
}

std::string valueText(Field f, const SphereConfig& c) {
  switch (f) {
    case Field::Nz:
      return std::to_string(c.nz);
    case Field::Nxy:
      return std::to_string(c.nxy);
    case Field::Stmm:
      return std::to_string(c.stretchedToMaxMode);
    case Field::ForceDamp:
      return shortestFloatText(c.forceDamp);
    case Field::Ks:
      return shortestFloatText(c.ks);
    case Field::Kd:
      return shortestFloatText(c.kd);
    case Field::MaxLength:
      return shortestFloatText(c.maxLengthFactor);
    case Field::Drag:
      return shortestFloatText(c.drag);
  }
  return std::string();
}

bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One line, without its line end. Marks the key it sets in `seen`.
std::string rewriteLine(const std::string& line, const SphereConfig& values, bool seen[]) {
  std::size_t at = 0;
  while (at < line.size() && isSpace(line[at])) {
    ++at;
  }
  std::size_t end = at;
  while (end < line.size() && !isSpace(line[end])) {
    ++end;
  }
  const int key = keyOf(line.substr(at, end - at));
  if (key < 0) {
    return line;
  }
  seen[key] = true;
  const Field f = kKeys[key].field;
  const std::string value = valueText(f, values);
  // The value is the next word on the line, past any white space the
  // reader skips, a CR among it: "KS\r 0.2" sets KS to 0.2.
  std::size_t wordAt = end;
  while (wordAt < line.size() && isSpace(line[wordAt])) {
    ++wordAt;
  }
  std::size_t wordEnd = wordAt;
  while (wordEnd < line.size() && !isSpace(line[wordEnd])) {
    ++wordEnd;
  }
  if (wordEnd == wordAt) {  // nothing after the key on its line
    return line.substr(0, end) + " " + value + line.substr(end);
  }
  // Only a word that is a value whole is replaced: of "0.2x" the reader
  // takes 0.2 and then reads on, so no rewrite of it can be known to read
  // back. The line stays, and the read-back check refuses the text.
  if (!configValueFills(line.substr(wordAt, wordEnd - wordAt), isInteger(f))) {
    return line;
  }
  return line.substr(0, wordAt) + value + line.substr(wordEnd);
}

bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string shortestFloatText(float value) {
  // Whole digits are never cut to an exponent (100, not 1e+02) up to nine
  // of them; beyond, the exponent is the shorter text.
  const double magnitude = std::fabs(double(value));
  const int whole = magnitude >= 1.0 && magnitude < 1e9 ? int(std::log10(magnitude)) + 1 : 0;
  char text[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits > whole ? digits : whole, double(value));
    if (sameFloat(std::strtof(text, nullptr), value)) {
      break;
    }
  }
  return text;
}

std::string rewriteConfigText(const std::string& text, const SphereConfig& values) {
  bool seen[kFieldCount] = {};
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t newline = text.find('\n', at);
    const bool ended = newline != std::string::npos;
    if (!ended) {
      newline = text.size();
    }
    out += rewriteLine(text.substr(at, newline - at), values, seen);
    if (ended) {
      out += '\n';
    }
    at = newline + 1;
  }
  const std::size_t firstEnd = text.find('\n');
  const char* eol =
      firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
  for (int i = 0; i < kFieldCount; ++i) {
    if (seen[i]) {
      continue;
    }
    if (!out.empty() && out.back() != '\n') {
      out += eol;
    }
    out += std::string(kKeys[i].prefix) + " " + valueText(kKeys[i].field, values) + eol;
  }
  return out;
}

bool configTextReadsAs(const std::string& text, const SphereConfig& values) {
  // fmemopen cannot open an empty buffer for reading everywhere; an empty
  // text reads as the defaults.
  ConfigRead reading;
  if (!text.empty()) {
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (in == nullptr) {
      return false;
    }
    reading = readConfig(in);
    std::fclose(in);
  }
  const SphereConfig& read = reading.config;
  return reading.values.ok() && read.nz == values.nz && read.nxy == values.nxy &&
         read.stretchedToMaxMode == values.stretchedToMaxMode &&
         sameFloat(read.forceDamp, values.forceDamp) && sameFloat(read.ks, values.ks) &&
         sameFloat(read.kd, values.kd) && sameFloat(read.maxLengthFactor, values.maxLengthFactor) &&
         sameFloat(read.drag, values.drag);
}
