#include "studio/config_text_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The reader takes a word of at most this many characters (a longer one is
// cut, and its pieces read as words of their own) and skips at most this
// much of a line after a word that is no key, or after a key's value.
constexpr std::size_t kReaderWord = 127;
constexpr std::size_t kSkippedRest = 127;

constexpr const char* kLongRest =
    "longer than the 127 characters the reader skips: the rest would be read as settings";

struct KeyForm {
  const char* prefix;
  bool whole;  // read as "%d"
};
// GRABK and GRABD are the studio's own: quivel skips their lines.
constexpr KeyForm kKeys[] = {{"DRAG", false},  {"FD", false},   {"KS", false}, {"KD", false},
                             {"MLF", false},   {"NZ", true},    {"NXY", true}, {"STMM", true},
                             {"GRABK", false}, {"GRABD", false}};

const KeyForm* keyOf(const std::string& word) {
  for (const KeyForm& k : kKeys) {
    if (word.compare(0, std::strlen(k.prefix), k.prefix) == 0) {
      return &k;
    }
  }
  return nullptr;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r\v\f", at);
    if (at == std::string::npos) {
      return words;
    }
    const std::size_t end = line.find_first_of(" \t\r\v\f", at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
}

}  // namespace

bool configValueFills(const std::string& word, bool whole) {
  char* end = nullptr;
  errno = 0;
  if (whole) {
    const long v = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && v >= -2147483648L && v <= 2147483647L &&
           word.find_first_of("+ ") == std::string::npos;
  }
  std::strtof(word.c_str(), &end);
  return *end == '\0' && !word.empty();
}

namespace {

// Why one line is not understood; empty when it is. `settings` counts the
// lines that set a value.
std::string lineProblem(const std::string& line, int& settings) {
  for (const char byte : line) {
    const unsigned char c = static_cast<unsigned char>(byte);  // bytes above 0x7f are text
    if (c == '\0' || (c < 0x20 && c != '\t' && c != '\r')) {
      return c == '\0' ? "a NUL byte: this is not a text file" : "a control byte: not a text file";
    }
  }
  const std::vector<std::string> words = wordsOf(line);
  if (words.empty()) {
    return "";
  }
  // What the reader skips starts where its first word ends, which for a
  // word past its length is inside the word.
  const std::size_t firstAt = line.find(words[0]);
  const std::size_t rest = line.size() - (firstAt + std::min(words[0].size(), kReaderWord));
  if (words[0][0] == '#') {
    return rest <= kSkippedRest ? "" : std::string("a comment ") + kLongRest;
  }
  const KeyForm* key = keyOf(words[0]);
  if (key == nullptr) {
    return "\"" + words[0].substr(0, 40) +
           "\" is no key (DRAG, FD, GRABD, GRABK, KD, KS, MLF, NXY, NZ, STMM; a comment starts "
           "with #)";
  }
  if (words[0].size() > kReaderWord) {
    // The reader would look for the value inside the key's own word.
    return std::string(key->prefix) +
           ": a key longer than the 127 characters the reader "
           "takes as one word";
  }
  if (words.size() < 2) {
    return std::string(key->prefix) + " has no value on its line";
  }
  if (!configValueFills(words[1], key->whole)) {
    return std::string(key->prefix) + " " + words[1].substr(0, 40) + ": not " +
           (key->whole ? "a whole number" : "a number");
  }
  if (words.size() > 2 && words[2][0] != '#') {
    return "text after " + std::string(key->prefix) + "'s value (a comment starts with #)";
  }
  const std::size_t valueEnd = line.find(words[1], firstAt + words[0].size()) + words[1].size();
  if (line.size() - valueEnd > kSkippedRest) {
    return "a comment after " + std::string(key->prefix) + "'s value " + kLongRest;
  }
  ++settings;
  return "";
}

}  // namespace

std::vector<std::string> configTextProblems(const std::string& text, std::size_t most) {
  std::vector<std::string> problems;
  int settings = 0;
  int number = 0;
  std::size_t more = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    ++number;
    const std::string problem = lineProblem(text.substr(at, end - at), settings);
    if (!problem.empty()) {
      if (problems.size() < most) {
        problems.push_back("line " + std::to_string(number) + ": " + problem);
      } else {
        ++more;
      }
    }
    at = end + 1;
  }
  if (more > 0) {
    problems.push_back("and " + std::to_string(more) + (more == 1 ? " more line" : " more lines"));
  }
  if (settings == 0 && problems.size() < most) {
    problems.push_back(text.empty() ? "an empty file: it sets nothing" : "no line sets a value");
  }
  return problems;
}

std::string configTextProblem(const std::string& text) {
  const std::vector<std::string> problems = configTextProblems(text, 1);
  return problems.empty() ? std::string() : problems.front();
}
