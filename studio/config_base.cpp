/*
 * Reads a configuration file once into memory and parses the settings from those bytes, not from
 * the file again. readConfigBase() records the outcome, failures included, in a ConfigBase;
 * configOfBase() turns that into settings or a refusal, and readingOfBase() passes either on to be
 * analysed. A failure travels as text in base.problem, which has to be looked at before base.text.
 */
#include "studio/config_base.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "studio/config_text_check.h"
#include "world/text_file.h"

namespace {

// The file a path names, through any symbolic links; empty when it names
// nothing.
std::string resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    return std::string();
  }
  std::string target = real;
  std::free(real);
  return target;
}

// The bytes of `in` into base.text, at most one past the bound, so that a
// file that keeps growing is refused once it passes it.
void readInto(std::FILE* in, const std::string& path, ConfigBase& base) {
  struct stat info;
  // Asked of the open stream, not the path, so device and inode belong to the very file the bytes
  // come from.
  if (::fstat(::fileno(in), &info) == 0) {
    base.device = info.st_dev;
    base.inode = info.st_ino;
  }
  char block[4096];
  std::size_t n = 0;
  // At exactly 1048576 bytes the loop reads once more: end of file accepts the text, a further
  // byte refuses it.
  while (base.text.size() <= kMaxConfigBytes && (n = std::fread(block, 1, sizeof block, in)) > 0) {
    base.text.append(block, n);
  }
  if (std::ferror(in) != 0) {
    base.problem = "cannot read " + path + ": " + std::strerror(errno);
  } else if (base.text.size() > kMaxConfigBytes) {
    base.problem = path + " is too large: more than " + std::to_string(kMaxConfigBytes) + " bytes";
  }
  if (!base.problem.empty()) {
    base.text.clear();
  }
}

}  // namespace

ConfigBase readConfigBase(const std::string& path) {
  ConfigBase base;
  base.known = true;
  base.target = resolved(path);
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    // Only the missing-file reason counts as absent; a file that is there but cannot be opened
    // still exists.
    base.exists = reason != std::strerror(ENOENT);
    base.problem = "cannot open " + path + ": " + reason;
    return base;
  }
  base.exists = true;
  readInto(in, path, base);
  std::fclose(in);
  return base;
}

Result<ConfigFile> configOfBase(const std::string& path, const ConfigBase& base, bool everyLine) {
  // This must come first: a failed reading has empty text, which would pass below for a file that
  // sets nothing.
  if (!base.problem.empty()) {
    return Result<ConfigFile>::failed(base.problem);
  }
  const std::string problem = everyLine ? configTextProblem(base.text) : std::string();
  if (!problem.empty()) {
    return Result<ConfigFile>::failed(path + ": " + problem);
  }
  ConfigFile file;
  if (base.text.empty()) {
    return file;  // nothing set: the defaults
  }
  // fmemopen takes a writable buffer and base is const, hence the copy, which must outlive the
  // stream.
  std::string text = base.text;
  std::FILE* memory = fmemopen(&text[0], text.size(), "r");
  if (memory == nullptr) {
    return Result<ConfigFile>::failed("cannot read " + path + ": " + std::strerror(errno));
  }
  const ConfigRead read = readConfig(memory, &file.grab);  // the tools read GRABK, GRABD
  std::fclose(memory);
  if (!read.values) {
    return Result<ConfigFile>::failed(path + ": " + read.values.reason());
  }
  file.config = read.config;
  return file;
}

Result<ConfigReading> readingOfBase(const std::string& path, const ConfigBase& base, bool everyLine,
                                    std::unique_ptr<SoftSphere>* ball, Judging judging) {
  return readingOfFile(configOfBase(path, base, everyLine), path, ball, judging);
}
