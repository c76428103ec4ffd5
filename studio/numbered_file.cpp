/*
 * Claims a new numbered file by trying names in turn, with the open call itself as the test of
 * whether one is free, and makes the folder they go into.
 */
#include "studio/numbered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Tied to the four digits of %04d and to the -9999 spelled out in the last error message.
constexpr int kLargestNumber = 9999;

}  // namespace

Result<NumberedFile> createNumberedFile(const std::string& folder, const std::string& prefix,
                                        const std::string& suffix, const char* mode) {
  const std::string in = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int n = 0; n <= kLargestNumber; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    const std::string name = in + prefix + "-" + number + "." + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name leads to the next number; another error, such as a missing folder, ends
      // the search.
      if (errno == EEXIST) {
        continue;
      }
      return Result<NumberedFile>::failed("cannot create " + name + ": " + std::strerror(errno));
    }
    NumberedFile made;
    made.file = fdopen(fd, mode);
    if (made.file == nullptr) {
      // The reason is built first, as close and unlink may change errno.
      const std::string reason = "cannot write " + name + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(name.c_str());
      return Result<NumberedFile>::failed(reason);
    }
    made.name = name;
    return made;
  }
  return Result<NumberedFile>::failed("every name from " + in + prefix + "-0000." + suffix +
                                      " to " + prefix + "-9999." + suffix + " is taken");
}

Outcome prepareFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) {
    return {};
  }
  const int failure = errno;
  struct stat info;
  // stat follows links, so a link to a folder will do.
  if (failure == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return {};
  }
  return Outcome::failed("cannot use " + folder + " for pictures and recordings: " +
                         std::strerror(failure == EEXIST ? ENOTDIR : failure));
}
