#include "lab/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

OutputLock::~OutputLock() {
  if (fd_ >= 0) {
    // Removed while still held, so that no other run locks the old file
    // after a newer one took the name.
    unlink(lockPath_.c_str());
    close(fd_);
  }
}

Outcome OutputLock::take(const std::string& path) {
  const std::string lock = path + ".lock";
  // A few tries: a run that ends removes its lock file between our open and
  // our flock, and the file we then hold is no longer the one named.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      return Outcome::failed("cannot lock " + path + " (" + lock + "): " + std::strerror(errno));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      close(fd);
      return Outcome::failed(code == EWOULDBLOCK
                                 ? "another quivel-lab run is writing " + path + " (it holds " +
                                       lock + "); wait for it or choose another file"
                                 : "cannot lock " + path + ": " + std::strerror(code));
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(lock.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lockPath_ = lock;
      fd_ = fd;
      return {};
    }
    close(fd);
  }
  return Outcome::failed("cannot lock " + path + ": its lock file " + lock + " keeps changing");
}
