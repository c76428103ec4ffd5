#include "studio/config_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "studio/atomic_file.h"
#include "studio/config_rewrite.h"
#include "world/text_file.h"

namespace {

// CONFIG's bytes, or empty when there is no file yet. False with the reason
// when it cannot be read whole.
bool readWhole(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    if (reason == std::strerror(ENOENT)) {
      return true;  // saved as a new file
    }
    error = "cannot read " + path + ": " + reason;
    return false;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 &&
         long(text.size()) <= kLargestSavedConfig) {
    text.append(buffer, n);
  }
  const bool failed = std::ferror(in) != 0;
  const int failure = errno;
  std::fclose(in);
  if (failed) {
    error = "cannot read " + path + ": " + std::strerror(failure);
    return false;
  }
  if (long(text.size()) > kLargestSavedConfig) {
    error = path + " is larger than " + std::to_string(kLargestSavedConfig) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

bool savedConfigText(const std::string& path, const SphereConfig& values, std::string& saved,
                     std::string& error) {
  std::string text;
  if (!readWhole(path, text, error)) {
    return false;
  }
  saved = rewriteConfigText(text, values);
  if (!configTextReadsAs(saved, values)) {
    error = path + " would not read back as the values (a line longer than 127 characters?)";
    return false;
  }
  return true;
}

bool saveStudioConfig(const std::string& path, const SphereConfig& values, std::string& error) {
  std::string saved;
  return savedConfigText(path, values, saved, error) && replaceFileAtomically(path, saved, error);
}
