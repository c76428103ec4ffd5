#include "studio/config_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "studio/atomic_file.h"
#include "studio/config_rewrite.h"
#include "studio/config_text_check.h"

namespace {

// Why CONFIG, as it stands now, may not be written over; empty when it may.
std::string refusalOf(const std::string& path, const ConfigBase& base, const ConfigBase& now) {
  if (now.exists && !now.problem.empty()) {
    return now.problem;
  }
  const bool same = now.exists == base.exists && now.text == base.text;
  if (!same) {
    return path + " changed on disk since the studio read it: F5 reloads it, or Save as";
  }
  if (now.exists &&
      (now.target != base.target || now.device != base.device || now.inode != base.inode)) {
    return path + " names another file than the one the studio read (" + now.target +
           "): F5 reloads it, or Save as";
  }
  if (!now.exists) {
    return std::string();
  }
  if (!now.text.empty()) {
    const std::string problem = configTextProblem(now.text);
    if (!problem.empty()) {
      return path + " is no CONFIG the studio understands (" + problem + "): Save as";
    }
  }
  struct stat info;
  const bool owned = ::stat(now.target.c_str(), &info) == 0 && info.st_uid == ::geteuid();
  // The owner's write bit, even where the saver could write anyway (root):
  // a file made read-only was made so on purpose.
  if (owned ? (info.st_mode & S_IWUSR) == 0 : ::access(now.target.c_str(), W_OK) != 0) {
    return path + " is read-only: Save as";
  }
  return std::string();
}

// CONFIG's text as `now` holds it, rewritten with the values, when it may
// be written over (`base` is what the studio last read of it).
Result<std::string> rewritten(const std::string& path, const ConfigBase& base,
                              const ConfigBase& now, const SphereConfig& values) {
  if (std::string refusal = refusalOf(path, base, now); !refusal.empty()) {
    return Result<std::string>::failed(std::move(refusal));
  }
  std::string saved = rewriteConfigText(now.text, values);
  if (!configTextReadsAs(saved, values)) {
    return Result<std::string>::failed(
        path + " would not read back as the values (a line longer than 127 characters?)");
  }
  return saved;
}

}  // namespace

Result<std::string> savedConfigText(const std::string& path, const SphereConfig& values) {
  const ConfigBase now = readConfigBase(path);
  return rewritten(path, now, now, values);
}

Outcome saveStudioConfig(const std::string& path, const SphereConfig& values, ConfigBase& base) {
  const ConfigBase now = readConfigBase(path);
  const Result<std::string> saved = rewritten(path, base, now, values);
  if (!saved) {
    return saved.outcome();
  }
  // Into the file the read found, not through whatever the path's links
  // name by now: the rename replaces that name itself.
  const std::string target = now.exists ? now.target : path;
  if (Outcome replaced = replaceFileAt(target, saved.value()); !replaced) {
    return replaced;
  }
  base = readConfigBase(path);
  return Outcome();
}

std::string freshConfigText(const SphereConfig& values) {
  return rewriteConfigText(std::string(), values);
}
