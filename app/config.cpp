#include "app/config.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "world/text_file.h"

namespace {

constexpr const char* kConfigFileName = "quivel.cfg";

// Words and rests of lines share one size: 127 characters and the
// terminating zero. The "%127s" below must match it.
constexpr int kLineBufferSize = 128;

enum class ConfigKey { kNone, kDrag, kForceDamp, kKs, kKd, kMaxLengthFactor, kNz, kNxy, kStmm };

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

// A word shorter than a prefix ends in its terminating zero, which matches no
// key character, so strncmp never reads past the word.
ConfigKey classifyWord(const char* word) {
  for (const KeyPrefix& entry : kKeyTable) {
    if (std::strncmp(word, entry.prefix, std::strlen(entry.prefix)) == 0) {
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

void readInt(std::FILE* in, int& field) {
  int value;
  if (std::fscanf(in, "%d", &value) == 1)
    field = value;
}

}  // namespace

SphereConfig readConfig(std::FILE* in) {
  SphereConfig config;
  if (in == nullptr)
    return config;

  char word[kLineBufferSize];
  char restOfLine[kLineBufferSize];
  // "%127s" skips leading white space, line ends included, and cuts a longer
  // word into pieces of at most 127 characters.
  while (std::fscanf(in, "%127s", word) == 1) {
    switch (classifyWord(word)) {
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
        readInt(in, config.nz);
        break;
      case ConfigKey::kNxy:
        readInt(in, config.nxy);
        break;
      case ConfigKey::kStmm:
        readInt(in, config.stretchedToMaxMode);
        break;
      case ConfigKey::kNone:
        break;
    }
    // One setting per line: whatever follows the value, or the whole line
    // after a word that is no key, is skipped, up to 127 characters.
    if (std::fgets(restOfLine, kLineBufferSize, in) == nullptr)
      break;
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

SphereConfig loadConfig() {
  std::fprintf(stderr, "Reading %s...\n", kConfigFileName);
  SphereConfig config;
  // A FIFO, a device or a folder in its place is refused at once, as if the
  // file were missing: reading one could wait or spin for ever.
  std::string refusal;
  std::FILE* in = openTextFile(kConfigFileName, &refusal);
  if (in == nullptr) {
    std::fprintf(stderr, "%s could not be opened (%s): using the defaults\n", kConfigFileName,
                 refusal.c_str());
  } else {
    config = readConfig(in);
    // A read that fails half-way: say so rather than let the defaults pass
    // for the file's settings.
    if (std::ferror(in)) {
      const int reason = errno;
      std::fprintf(stderr, "%s could not be read (%s): using the defaults\n", kConfigFileName,
                   std::strerror(reason));
      config = SphereConfig();
    }
    std::fclose(in);
  }
  logConfig(stderr, config);
  return config;
}
