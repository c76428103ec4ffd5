#include "world/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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
// descriptor at the start; a read error is a refusal with the system's
// reason.
Outcome startsAsText(int fd) {
  std::vector<char> probe(kTextProbeSize);
  ssize_t got;
  do {
    got = read(fd, probe.data(), probe.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return Outcome::failed(std::strerror(errno));
  }
  if (std::memchr(probe.data(), '\0', static_cast<size_t>(got)) != nullptr) {
    return Outcome::failed("not a text file");
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    return Outcome::failed(std::strerror(errno));
  }
  return {};
}

// Whether the opened descriptor is a readable text file, or why it is none.
Outcome usableAsText(int fd, TextContent content) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    return Outcome::failed(std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) {
    return Outcome::failed(std::strerror(EISDIR));
  }
  if (!S_ISREG(status.st_mode)) {
    return Outcome::failed(kindOf(status.st_mode));
  }
  // A regular file never blocks: reads go back to waiting as usual.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Outcome::failed(std::strerror(errno));
  }
  return content == TextContent::kNoNulBytes ? startsAsText(fd) : Outcome();
}

}  // namespace

Result<std::FILE*> openTextFile(const char* path, TextContent content) {
  // O_NONBLOCK makes the open of a FIFO without a writer return at once.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // A socket cannot be opened at all; say what it is rather than ENXIO.
    struct stat status;
    if (error == ENXIO && stat(path, &status) == 0 && S_ISSOCK(status.st_mode)) {
      return Result<std::FILE*>::failed(kindOf(status.st_mode));
    }
    return Result<std::FILE*>::failed(std::strerror(error));
  }
  Outcome usable = usableAsText(fd, content);
  std::FILE* file = usable ? fdopen(fd, "r") : nullptr;
  if (usable && file == nullptr) {
    usable = Outcome::failed(std::strerror(errno));
  }
  if (file == nullptr) {
    close(fd);
    return Result<std::FILE*>::failed(usable);
  }
  return file;
}
