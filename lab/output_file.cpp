/*
 * Builds an output under a temporary name beside its target and puts it in place by rename. An
 * OutputFile goes from open, through writes on its stream and perhaps publish, to commit; fail
 * closes the stream and removes a file not yet published. What stdio buffers drains through a
 * cookie stream into writeAll, and Sink carries the errno of a failure back to writeError_, where
 * a later flush or commit finds it. The free functions judge and compare paths, and report
 * standard output's failures with their reason.
 */
#include "lab/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// "a.csv" gives ".", "/a.csv" gives "/" and "out/a.csv" gives "out".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder's real path and the file's name in it: two spellings of one
// file give the same text.
std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  const std::string folder = folderOf(path);
  // Only the folder is resolved, since realpath fails on a file that does not exist yet. With no
  // such folder the path is compared as it was spelled.
  if (!realpath(folder.c_str(), resolved)) {
    return path;
  }
  return std::string(resolved) + "/" + baseOf(path);
}

// Every byte of data to fd; false with errno set by the write that failed.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // write may take less than it was given: of 10 bytes it may take 4, and the loop goes on with
    // the other 6. A result of 0 sets no errno, so ENOSPC stands in for the reason.
    if (n <= 0) {
      errno = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// The stream's writes, which keep the reason of the first that fails.
struct Sink {
  int fd;
  // Points at the OutputFile's writeError_, which stays at one address because the class cannot be
  // copied.
  int* error;
};

ssize_t sinkWrite(void* cookie, const char* data, size_t size) {
  Sink* sink = static_cast<Sink*>(cookie);
  if (!writeAll(sink->fd, data, size)) {
    if (*sink->error == 0) {
      *sink->error = errno;
    }
    return 0;  // a cookie stream's failed write, as fopencookie wants it
  }
  return ssize_t(size);
}

// Runs inside fclose, so the descriptor and the Sink end with the stream and must not be released
// elsewhere once fopencookie succeeded.
int sinkClose(void* cookie) {
  Sink* sink = static_cast<Sink*>(cookie);
  const int closed = ::close(sink->fd);
  if (closed != 0 && *sink->error == 0) {
    *sink->error = errno;
  }
  delete sink;
  return closed;
}

}  // namespace

int OutputFile::firstError() const {
  // The errno part is meaningful only if the caller zeroed errno before its stdio call; EIO covers
  // a failure that left none.
  return writeError_ != 0 ? writeError_ : (errno != 0 ? errno : EIO);
}

OutputFile::~OutputFile() {
  // After commit or fail, file_ is null and nothing is left to do. A file published but not
  // committed is closed and keeps its name.
  if (file_) {
    std::fclose(file_);
    if (!published_) {
      unlink(temp_.c_str());
    }
  }
}

Outcome OutputFile::fail(int code) {
  // The text is made from the code passed in, before fclose and unlink can change errno.
  Outcome failed = Outcome::failed("cannot write " + path_ + ": " + std::strerror(code));
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!published_ && !temp_.empty()) {
    unlink(temp_.c_str());
  }
  return failed;
}

Outcome OutputFile::open(const std::string& path) {
  path_ = path;
  const std::string problem = outputPathProblem(path);
  if (!problem.empty()) {
    return Outcome::failed("cannot write " + path + ": " + problem);
  }
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".XXXXXX";
  // sizeof suffix counts the terminating null, which mkostemp needs at the end of the name it
  // fills in.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  // mkstemp creates with O_EXCL: a link at that name is refused, not followed.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return fail(errno);
  }
  temp_ = name.data();
  // The mode a plain fopen gives a new file, not mkstemp's private 0600.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  fd_ = fd;
  cookie_io_functions_t io = {};
  io.write = sinkWrite;
  io.close = sinkClose;
  Sink* sink = new Sink{fd, &writeError_};
  file_ = fopencookie(sink, "w", io);
  // Without a stream nothing owns sink or fd, so both are released by hand, with errno saved
  // first.
  if (!file_) {
    const int code = errno;
    delete sink;
    close(fd);
    return fail(code);
  }
  return {};
}

Outcome OutputFile::flush() {
  errno = 0;
  // ferror stays set after an earlier failed write, so a loss is reported even when this fflush
  // has nothing left to write.
  if (std::fflush(file_) != 0 || std::ferror(file_) || writeError_ != 0) {
    return fail(firstError());
  }
  return {};
}

Outcome OutputFile::publish() {
  if (Outcome flushed = flush(); !flushed) {
    return flushed;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    return fail(errno);
  }
  published_ = true;
  return {};
}

Outcome OutputFile::commit() {
  if (Outcome flushed = flush(); !flushed) {
    return flushed;
  }
  // EINVAL and EROFS say that syncing is not supported there, not that data was lost, so the
  // commit goes on.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    return fail(errno);
  }
  errno = 0;
  const int closed = std::fclose(file_);
  // fclose ends the stream even when it fails; clearing file_ keeps fail and the destructor from
  // closing it twice.
  file_ = nullptr;
  if (closed != 0 || writeError_ != 0) {
    return fail(firstError());
  }
  if (!published_ && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    return fail(errno);
  }
  published_ = true;
  return {};
}

std::string outputPathProblem(const std::string& path) {
  if (path.empty() || path.back() == '/') {
    return "not a file's name";
  }
  const std::string folder = folderOf(path);
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) {
    return "its folder " + folder + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return "its folder " + folder + " is not a folder";
  }
  // Creating and renaming an entry needs write and search permission on the folder, not on a file
  // already at path.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "its folder " + folder + ": " + std::strerror(errno);
  }
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return std::strerror(EISDIR);
  }
  return "";
}

bool sameOutputFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode also match two hard links or a symbolic link and its target. If either file
  // is missing, the spellings are compared instead.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return canonical(a) == canonical(b);
}

Outcome flushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Outcome::failed(std::string("cannot write the standard output: ") +
                           std::strerror(errno != 0 ? errno : EIO));
  }
  return {};
}

Outcome writeStandardOutput(const std::string& text) {
  // Text still in stdout's buffer must go first, or the direct write would overtake it.
  if (Outcome flushed = flushStandardOutput(); !flushed) {
    return flushed;
  }
  if (!writeAll(STDOUT_FILENO, text.data(), text.size())) {
    return Outcome::failed(std::string("cannot write the standard output: ") +
                           std::strerror(errno));
  }
  return {};
}
