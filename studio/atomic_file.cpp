#include "studio/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

// Every byte of text to fd, through short writes and interrupts.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// The file a path names, through any symbolic links; the path itself when
// it names nothing yet.
std::string resolve(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Makes the rename itself last: the folder's entry is synced too. A folder
// that cannot be opened or synced leaves the rename in place all the same.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes text whole to a new hidden file beside target, synced, with the
// old file's owner and permission bits (or 0644 less the umask); its name
// goes to temp. Fails with the reason, leaving no file behind.
Outcome writeTemporary(const std::string& target, const std::string& text, const struct stat* old,
                       std::vector<char>& temp) {
  const std::size_t slash = target.rfind('/');
  const std::string pattern = target.substr(0, slash + 1) + "." + target.substr(slash + 1) +
                              ".XXXXXX";  // npos + 1 is 0: a bare name stays bare
  temp.assign(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return Outcome::failed("cannot create a file beside " + target + ": " + reason(errno));
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  mode_t mode = 0;
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Not ours to give away: the new file is the saver's, as an editor's is.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  int failure = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.data());
    return Outcome::failed("cannot write " + target + ": " + reason(failure));
  }
  return {};
}

}  // namespace

Outcome replaceFileAtomically(const std::string& path, const std::string& text,
                              RenameStep renameStep) {
  return replaceFileAt(resolve(path), text, renameStep);
}

Outcome replaceFileAt(const std::string& target, const std::string& text, RenameStep renameStep) {
  struct stat old;
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    return Outcome::failed(target + " is not a regular file");
  }
  std::vector<char> temp;
  if (Outcome written = writeTemporary(target, text, exists ? &old : nullptr, temp); !written) {
    return written;
  }
  const RenameStep step = renameStep != nullptr ? renameStep : std::rename;
  if (step(temp.data(), target.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temp.data());
    return Outcome::failed("cannot put the new " + target + " in place: " + reason(failure));
  }
  const std::size_t slash = target.rfind('/');
  syncFolder(slash == std::string::npos ? "." : target.substr(0, slash + 1));
  return {};
}
