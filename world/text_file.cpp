#include "world/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The kind of a file that is neither a regular one nor a folder (which the
// system's own "Is a directory" names), as the refusal names it.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) {
    return "a FIFO, not a regular file";
  }
  if (S_ISCHR(mode)) {
    return "a character device, not a regular file";
  }
  if (S_ISBLK(mode)) {
    return "a block device, not a regular file";
  }
  if (S_ISSOCK(mode)) {
    return "a socket, not a regular file";
  }
  return "not a regular file";
}

// Whether the file's first kTextProbeSize bytes are free of NUL, leaving the
// descriptor at the start. A read error counts as a refusal with errno set.
bool startsAsText(int fd, std::string* reason) {
  std::vector<char> probe(kTextProbeSize);
  ssize_t got;
  do {
    got = read(fd, probe.data(), probe.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (std::memchr(probe.data(), '\0', static_cast<size_t>(got)) != nullptr) {
    *reason = "not a text file";
    return false;
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

// Why the opened descriptor is no readable text file; empty when it is one.
std::string refusalOf(int fd, TextContent content) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    return std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) {
    return std::strerror(EISDIR);
  }
  if (!S_ISREG(status.st_mode)) {
    return kindOf(status.st_mode);
  }
  // A regular file never blocks: reads go back to waiting as usual.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::strerror(errno);
  }
  std::string reason;
  if (content == TextContent::kNoNulBytes && !startsAsText(fd, &reason)) {
    return reason;
  }
  return std::string();
}

}  // namespace

std::FILE* openTextFile(const char* path, std::string* reason, TextContent content) {
  // O_NONBLOCK makes the open of a FIFO without a writer return at once.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // A socket cannot be opened at all; say what it is rather than ENXIO.
    struct stat status;
    if (error == ENXIO && stat(path, &status) == 0 && S_ISSOCK(status.st_mode)) {
      *reason = kindOf(status.st_mode);
    } else {
      *reason = std::strerror(error);
    }
    return nullptr;
  }
  std::string refusal = refusalOf(fd, content);
  std::FILE* file = refusal.empty() ? fdopen(fd, "r") : nullptr;
  if (refusal.empty() && file == nullptr) {
    refusal = std::strerror(errno);
  }
  if (file == nullptr) {
    close(fd);
    *reason = refusal;
  }
  return file;
}
