// openTextFile on real files of every kind in a temporary folder: it must
// hand back a readable stream for a regular text file and refuse everything
// else at once, without ever waiting on the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "world/text_file.h"

namespace {

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quivel-text-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  std::string write(const char* name, const std::string& bytes) const {
    const std::string p = path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }

  // What openTextFile makes of `p`: the whole text read back, or the reason.
  static std::string outcome(const std::string& p, TextContent content) {
    const Result<std::FILE*> opened = openTextFile(p.c_str(), content);
    if (!opened) {
      return "refused: " + opened.reason();
    }
    std::FILE* f = opened.value();
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      text += static_cast<char>(c);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? "read error" : "read: " + text;
  }

  std::string dir_;
};

TEST_F(TextFileTest, RegularFileIsReadFromItsStartInBothModes) {
  const std::string p = write("a.cfg", "NZ 5\nNXY 6\n");
  EXPECT_EQ(outcome(p, TextContent::kAnyBytes), "read: NZ 5\nNXY 6\n");
  // The probe for NUL bytes must leave the stream at the start.
  EXPECT_EQ(outcome(p, TextContent::kNoNulBytes), "read: NZ 5\nNXY 6\n");
  EXPECT_EQ(outcome(write("empty", ""), TextContent::kNoNulBytes), "read: ");
}

TEST_F(TextFileTest, ReadsBlockAgainOnceOpened) {
  const std::string p = write("a.obj", "v 1 2 3\n");
  const Result<std::FILE*> opened = openTextFile(p.c_str());
  ASSERT_TRUE(opened) << opened.reason();
  std::FILE* f = opened.value();
  const int flags = fcntl(fileno(f), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
  std::fclose(f);
}

// Kinds of file that are no regular file, each made by a shell command in
// the folder, with the reason its refusal gives.
struct KindCase {
  const char* name;
  const char* make;  // run in the folder; makes "target"
  const char* reason;
};

class RefusedKinds : public TextFileTest, public testing::WithParamInterface<KindCase> {};

TEST_P(RefusedKinds, AreRefusedAtOnceWithTheirReason) {
  const KindCase& c = GetParam();
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && " + c.make).c_str()), 0) << c.make;
  // A FIFO with no writer would block a plain open for ever: the test would
  // hang rather than fail, which ctest's time-out then reports.
  EXPECT_EQ(outcome(path("target"), TextContent::kAnyBytes), std::string("refused: ") + c.reason);
  EXPECT_EQ(outcome(path("target"), TextContent::kNoNulBytes), std::string("refused: ") + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, RefusedKinds,
    testing::Values(
        KindCase{"Missing", "true", "No such file or directory"},
        KindCase{"Directory", "mkdir target", "Is a directory"},
        KindCase{"Fifo", "mkfifo target", "a FIFO, not a regular file"},
        KindCase{"DevZero", "ln -s /dev/zero target", "a character device, not a regular file"},
        KindCase{"DevUrandom", "ln -s /dev/urandom target",
                 "a character device, not a regular file"},
        KindCase{"SymlinkToFifo", "mkfifo fifo && ln -s fifo target", "a FIFO, not a regular file"},
        KindCase{"SymlinkToDirectory", "mkdir d && ln -s d target", "Is a directory"},
        KindCase{"SymlinkLoop", "ln -s loop target && ln -s target loop",
                 "Too many levels of symbolic links"},
        KindCase{"DanglingSymlink", "ln -s nowhere target", "No such file or directory"},
        KindCase{"Socket",
                 "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('target')\"",
                 "a socket, not a regular file"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, NulByteInTheFirst64KiBIsNotTextForModels) {
  const std::string early = write("early", "v 1 2 3\n" + std::string(1, '\0') + "v 4 5 6\n");
  EXPECT_EQ(outcome(early, TextContent::kNoNulBytes), "refused: not a text file");
  // The configuration reader takes any bytes.
  EXPECT_EQ(outcome(early, TextContent::kAnyBytes).substr(0, 14), "read: v 1 2 3\n");

  // Only the first 64 KiB are looked at.
  std::string late(kTextProbeSize, 'x');
  late += '\0';
  EXPECT_EQ(outcome(write("late", late), TextContent::kNoNulBytes).size(), 6 + late.size());
  late[kTextProbeSize - 1] = '\0';
  EXPECT_EQ(outcome(write("last", late), TextContent::kNoNulBytes), "refused: not a text file");
}

TEST_F(TextFileTest, SparseFileOfTwoGigabytesIsRefusedAfterOneRead) {
  const std::string p = path("sparse.obj");
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 2LL << 30), 0);
  close(fd);
  // Reading it all would take about a minute; the refusal reads 64 KiB.
  EXPECT_EQ(outcome(p, TextContent::kNoNulBytes), "refused: not a text file");
}

// Root reads any file whatever its mode, so the check runs in a child that
// has given up root; without root the test itself has no such power.
TEST_F(TextFileTest, UnreadableFileIsRefusedWithTheSystemsReason) {
  const std::string p = write("locked.cfg", "NZ 5\n");
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(p.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(2);
    }
    _exit(outcome(p, TextContent::kAnyBytes) == "refused: Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root; 1: not refused as unreadable";
}

}  // namespace
