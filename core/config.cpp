#include "core/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "world/text_file.h"

namespace {

// Words and rests of lines share one size: 127 characters and the
// terminating zero. The "%127s" below must match it.
constexpr int kLineBufferSize = 128;

enum class ConfigKey {
  kNone,
  kDrag,
  kForceDamp,
  kKs,
  kKd,
  kMaxLengthFactor,
  kNz,
  kNxy,
  kStmm,
  kGrabK,
  kGrabD
};

// The key table: a word is the key whose characters it starts with, compared
// exactly, whatever follows in the word. No prefix is the start of another, so
// the order does not matter.
struct KeyPrefix {
  const char* prefix;
  ConfigKey key;
};
constexpr KeyPrefix kKeyTable[] = {
    {"DRAG", ConfigKey::kDrag}, {"FD", ConfigKey::kForceDamp},        {"KS", ConfigKey::kKs},
    {"KD", ConfigKey::kKd},     {"MLF", ConfigKey::kMaxLengthFactor}, {"NZ", ConfigKey::kNz},
    {"NXY", ConfigKey::kNxy},   {"STMM", ConfigKey::kStmm},
};

// The tools' two keys, which quivel does not know: for quivel they are words
// like any other, and their lines are skipped whole.
constexpr KeyPrefix kGrabKeyTable[] = {
    {"GRABK", ConfigKey::kGrabK},
    {"GRABD", ConfigKey::kGrabD},
};

// A word shorter than a prefix ends in its terminating zero, which matches no
// key character, so strncmp never reads past the word.
ConfigKey classifyWord(const char* word, bool grabKeys) {
  for (const KeyPrefix& entry : kKeyTable) {
    if (std::strncmp(word, entry.prefix, std::strlen(entry.prefix)) == 0) {
      return entry.key;
    }
  }
  for (const KeyPrefix& entry : kGrabKeyTable) {
    if (grabKeys && std::strncmp(word, entry.prefix, std::strlen(entry.prefix)) == 0) {
      return entry.key;
    }
  }
  return ConfigKey::kNone;
}

// A value that is no number leaves the field as it was; fscanf leaves the text
// unread, and the rest-of-line skip that follows takes it.
void readFloat(std::FILE* in, float& field) {
  float value;
  if (std::fscanf(in, "%f", &value) == 1)
    field = value;
}

// The digits of a value past the int range that its refusal shows; a longer
// value is cut and its length given instead.
constexpr size_t kShownDigits = 24;

// What "%d" reads, converted without wrapping: white space (line ends
// included) skipped, an optional sign, then every digit. Text that is no
// number leaves the field as it was and stays unread, all but a sign, which
// fscanf consumes too. A value past the int range leaves the field and, if
// no problem was noted before, notes one naming the key and the value.
void readInt(std::FILE* in, int& field, const char* key, std::string* problem) {
  int c;
  do {
    c = std::getc(in);
  } while (c != EOF && std::isspace(c));
  std::string text;
  if (c == '+' || c == '-') {
    text += static_cast<char>(c);
    c = std::getc(in);
  }
  // Saturates just past both ends of the range, whatever the sign: only the
  // range check needs more than that.
  long long magnitude = 0;
  size_t digits = 0;
  for (; c != EOF && std::isdigit(c); c = std::getc(in), ++digits) {
    if (text.size() < kShownDigits) {
      text += static_cast<char>(c);
    }
    magnitude = std::min(magnitude * 10 + (c - '0'), 2LL + INT_MAX);
  }
  if (c != EOF) {
    std::ungetc(c, in);
  }
  if (digits == 0) {
    return;
  }
  const long long value = text[0] == '-' ? -magnitude : magnitude;
  if (value >= INT_MIN && value <= INT_MAX) {
    field = static_cast<int>(value);
    return;
  }
  if (problem != nullptr && problem->empty()) {
    if (digits + (std::isdigit(static_cast<unsigned char>(text[0])) ? 0 : 1) > text.size()) {
      text += "... (" + std::to_string(digits) + " digits)";
    }
    *problem = std::string(key) + " " + text + " is outside the range of an int (" +
               std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")";
  }
}

}  // namespace

SphereConfig readConfig(std::FILE* in, std::string* problem, GrabSpring* grab) {
  SphereConfig config;
  if (in == nullptr)
    return config;

  char word[kLineBufferSize];
  char restOfLine[kLineBufferSize];
  // "%127s" skips leading white space, line ends included, and cuts a longer
  // word into pieces of at most 127 characters.
  while (std::fscanf(in, "%127s", word) == 1) {
    float* lineValue = nullptr;
    switch (classifyWord(word, grab != nullptr)) {
      case ConfigKey::kDrag:
        readFloat(in, config.drag);
        break;
      case ConfigKey::kForceDamp:
        readFloat(in, config.forceDamp);
        break;
      case ConfigKey::kKs:
        readFloat(in, config.ks);
        break;
      case ConfigKey::kKd:
        readFloat(in, config.kd);
        break;
      case ConfigKey::kMaxLengthFactor:
        readFloat(in, config.maxLengthFactor);
        break;
      case ConfigKey::kNz:
        readInt(in, config.nz, "NZ", problem);
        break;
      case ConfigKey::kNxy:
        readInt(in, config.nxy, "NXY", problem);
        break;
      case ConfigKey::kStmm:
        readInt(in, config.stretchedToMaxMode, "STMM", problem);
        break;
      case ConfigKey::kGrabK:
        lineValue = &grab->stiffness;
        break;
      case ConfigKey::kGrabD:
        lineValue = &grab->damping;
        break;
      case ConfigKey::kNone:
        break;
    }
    // One setting per line: whatever follows the value, or the whole line
    // after a word that is no key, is skipped, up to 127 characters.
    if (std::fgets(restOfLine, kLineBufferSize, in) == nullptr)
      break;
    // A grab key's value is taken from the rest that quivel skips, so that
    // the file advances exactly as in quivel's reading and every other key
    // reads the same value in both.
    float value;
    if (lineValue != nullptr && std::sscanf(restOfLine, "%f", &value) == 1) {
      *lineValue = value;
    }
  }
  return config;
}

void logConfig(std::FILE* log, const SphereConfig& config) {
  std::fprintf(log, "NZ = %d\nNXY = %d\nFORCEDAMP = %f\n", config.nz, config.nxy, config.forceDamp);
  std::fprintf(log, "KS = %f\nKD = %f\n", config.ks, config.kd);
  std::fprintf(log, "MAXLENGTHFACTOR = %f\nstretchedToMaxMode = %d\n", config.maxLengthFactor,
               config.stretchedToMaxMode);
  std::fprintf(log, "DRAG = %f\n\n", config.drag);
}

namespace {

void refuse(ConfigFile& file, ConfigFile::Fault fault, const std::string& reason,
            const std::string& why) {
  file.fault = fault;
  file.reason = reason;
  file.why = why;
}

// A read that fails half-way: nothing of the file is kept, its values
// included, rather than let part of it pass for its settings. Closes `in`.
bool closeAfterReading(std::FILE* in, const std::string& path, ConfigFile& file) {
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) {
    file.config = SphereConfig();
    file.grab = GrabSpring();
    refuse(file, ConfigFile::Fault::kCannotRead, std::strerror(error),
           "cannot read " + path + ": " + std::strerror(error));
  }
  return !failed;
}

// The settings of `in`, read as it streams: quivel's own reading, and the
// grab's keys where the rules ask for them.
void readStream(std::FILE* in, const std::string& path, const ConfigRules& rules,
                ConfigFile& file) {
  std::string problem;
  file.config = readConfig(in, &problem, rules.grabKeys ? &file.grab : nullptr);
  if (closeAfterReading(in, path, file) && !problem.empty()) {
    refuse(file, ConfigFile::Fault::kBadValue, problem, path + ": " + problem);
  }
}

// The whole text first, under the rules, then its settings from memory.
void readText(std::FILE* in, const std::string& path, const ConfigRules& rules, ConfigFile& file) {
  std::string text;
  char block[4096];
  std::size_t n = 0;
  // At most one byte past the bound: a file that keeps growing is refused
  // once it passes it, however fast it grows.
  while ((rules.maxBytes == 0 || text.size() <= rules.maxBytes) &&
         (n = std::fread(block, 1, sizeof block, in)) > 0) {
    text.append(block, n);
  }
  if (!closeAfterReading(in, path, file)) {
    return;
  }
  if (rules.maxBytes > 0 && text.size() > rules.maxBytes) {
    const std::string reason = "more than " + std::to_string(rules.maxBytes) + " bytes";
    refuse(file, ConfigFile::Fault::kTooLarge, reason, path + " is too large: " + reason);
    return;
  }
  const std::string problem = rules.textProblem ? rules.textProblem(text) : std::string();
  if (!problem.empty()) {
    refuse(file, ConfigFile::Fault::kBadText, problem, path + ": " + problem);
    return;
  }
  if (text.empty()) {
    return;  // nothing set: the defaults
  }
  std::FILE* memory = fmemopen(&text[0], text.size(), "r");
  if (memory == nullptr) {
    refuse(file, ConfigFile::Fault::kCannotRead, std::strerror(errno),
           "cannot read " + path + ": " + std::strerror(errno));
    return;
  }
  readStream(memory, path, rules, file);
}

}  // namespace

ConfigFile readConfigFile(const std::string& path, const ConfigRules& rules) {
  ConfigFile file;
  // A FIFO, a device or a folder in its place is refused at once, as if the
  // file were missing: reading one could wait or spin for ever.
  std::FILE* in = openTextFile(path.c_str(), &file.reason);
  if (in == nullptr) {
    file.fault = ConfigFile::Fault::kCannotOpen;
    file.why = "cannot open " + path + ": " + file.reason;
    return file;
  }
  if (rules.maxBytes == 0 && rules.textProblem == nullptr) {
    readStream(in, path, rules, file);
  } else {
    readText(in, path, rules, file);
  }
  return file;
}

SphereConfig loadConfig(std::FILE* log, std::string* problem, const char* path) {
  std::fprintf(log, "Reading %s...\n", path);
  const ConfigFile file = readConfigFile(path);
  switch (file.fault) {
    case ConfigFile::Fault::kCannotOpen:
      std::fprintf(log, "%s could not be opened (%s): using the defaults\n", path,
                   file.reason.c_str());
      break;
    case ConfigFile::Fault::kCannotRead:
      std::fprintf(log, "%s could not be read (%s): using the defaults\n", path,
                   file.reason.c_str());
      break;
    case ConfigFile::Fault::kBadValue:
    case ConfigFile::Fault::kTooLarge:  // quivel asks neither rule: never here
    case ConfigFile::Fault::kBadText:
      if (problem != nullptr) {
        *problem = file.reason;
      }
      break;
    case ConfigFile::Fault::kNone:
      break;
  }
  logConfig(log, file.config);
  return file.config;
}
