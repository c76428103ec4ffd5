#include "core/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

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
// fscanf consumes too. A value past the int range leaves the field and fails
// with a line naming the key and the value.
Outcome readInt(std::FILE* in, int& field, const char* key) {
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
    return {};
  }
  const long long value = text[0] == '-' ? -magnitude : magnitude;
  if (value >= INT_MIN && value <= INT_MAX) {
    field = static_cast<int>(value);
    return {};
  }
  if (digits + (std::isdigit(static_cast<unsigned char>(text[0])) ? 0 : 1) > text.size()) {
    text += "... (" + std::to_string(digits) + " digits)";
  }
  return Outcome::failed(std::string(key) + " " + text + " is outside the range of an int (" +
                         std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")");
}

// The first refusal of a text is the one reported; the reading goes on.
void keepFirst(Outcome& first, Outcome next) {
  if (first && !next) {
    first = std::move(next);
  }
}

}  // namespace

ConfigRead readConfig(std::FILE* in, GrabSpring* grab) {
  ConfigRead read;
  if (in == nullptr)
    return read;
  SphereConfig& config = read.config;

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
        keepFirst(read.values, readInt(in, config.nz, "NZ"));
        break;
      case ConfigKey::kNxy:
        keepFirst(read.values, readInt(in, config.nxy, "NXY"));
        break;
      case ConfigKey::kStmm:
        keepFirst(read.values, readInt(in, config.stretchedToMaxMode, "STMM"));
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
  return read;
}

void logConfig(std::FILE* log, const SphereConfig& config) {
  std::fprintf(log, "NZ = %d\nNXY = %d\nFORCEDAMP = %f\n", config.nz, config.nxy, config.forceDamp);
  std::fprintf(log, "KS = %f\nKD = %f\n", config.ks, config.kd);
  std::fprintf(log, "MAXLENGTHFACTOR = %f\nstretchedToMaxMode = %d\n", config.maxLengthFactor,
               config.stretchedToMaxMode);
  std::fprintf(log, "DRAG = %f\n\n", config.drag);
}

namespace {

// Whether `in` was read to its end, with the system's reason if a read
// failed half-way. Closes `in`.
Outcome closeAfterReading(std::FILE* in) {
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  return failed ? Outcome::failed(std::strerror(error)) : Outcome();
}

// The settings of `in`, read as it streams, then closed: quivel's own
// reading, and the grab's keys where the rules ask for them. A read that
// fails half-way keeps nothing of the file, its values included, rather
// than let part of it pass for its settings.
Result<ConfigFile> readStream(std::FILE* in, const std::string& path, const ConfigRules& rules) {
  ConfigFile file;
  const ConfigRead read = readConfig(in, rules.grabKeys ? &file.grab : nullptr);
  const Outcome closed = closeAfterReading(in);
  if (!closed) {
    return Result<ConfigFile>::failed("cannot read " + path + ": " + closed.reason());
  }
  if (!read.values) {
    return Result<ConfigFile>::failed(path + ": " + read.values.reason());
  }
  file.config = read.config;
  return file;
}

// The whole text first, under the rules, then its settings from memory.
Result<ConfigFile> readText(std::FILE* in, const std::string& path, const ConfigRules& rules) {
  std::string text;
  char block[4096];
  std::size_t n = 0;
  // At most one byte past the bound: a file that keeps growing is refused
  // once it passes it, however fast it grows.
  while ((rules.maxBytes == 0 || text.size() <= rules.maxBytes) &&
         (n = std::fread(block, 1, sizeof block, in)) > 0) {
    text.append(block, n);
  }
  const Outcome closed = closeAfterReading(in);
  if (!closed) {
    return Result<ConfigFile>::failed("cannot read " + path + ": " + closed.reason());
  }
  if (rules.maxBytes > 0 && text.size() > rules.maxBytes) {
    return Result<ConfigFile>::failed(path + " is too large: more than " +
                                      std::to_string(rules.maxBytes) + " bytes");
  }
  const std::string problem = rules.textProblem ? rules.textProblem(text) : std::string();
  if (!problem.empty()) {
    return Result<ConfigFile>::failed(path + ": " + problem);
  }
  if (text.empty()) {
    return ConfigFile();  // nothing set: the defaults
  }
  std::FILE* memory = fmemopen(&text[0], text.size(), "r");
  if (memory == nullptr) {
    return Result<ConfigFile>::failed("cannot read " + path + ": " + std::strerror(errno));
  }
  return readStream(memory, path, rules);
}

}  // namespace

Result<ConfigFile> readConfigFile(const std::string& path, const ConfigRules& rules) {
  // A FIFO, a device or a folder in its place is refused at once, as if the
  // file were missing: reading one could wait or spin for ever.
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    return Result<ConfigFile>::failed("cannot open " + path + ": " + reason);
  }
  if (rules.maxBytes == 0 && rules.textProblem == nullptr) {
    return readStream(in, path, rules);
  }
  return readText(in, path, rules);
}

Result<SphereConfig> loadConfig(std::FILE* log, const char* path) {
  std::fprintf(log, "Reading %s...\n", path);
  // readConfigFile's steps, each of which says how it failed in its own
  // words: the log names the step, then the reason alone.
  ConfigRead read;
  std::string reason;
  std::FILE* in = openTextFile(path, &reason);
  if (in == nullptr) {
    std::fprintf(log, "%s could not be opened (%s): using the defaults\n", path, reason.c_str());
  } else {
    read = readConfig(in);
    const Outcome closed = closeAfterReading(in);
    if (!closed) {
      read = ConfigRead();
      std::fprintf(log, "%s could not be read (%s): using the defaults\n", path,
                   closed.reason().c_str());
    }
  }
  logConfig(log, read.config);
  if (!read.values) {
    return Result<SphereConfig>::failed(read.values);
  }
  return read.config;
}
