// Tests of the POSIX platform layer that the end-to-end runs cannot tell apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/console.h"
#include "platform/file_system.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

// Runs body in a child process and returns how the child ended, as waitpid() tells it (-1 when
// it cannot).
template <class Body>
int childStatus(Body body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// Runs body in a child process and returns the code it ends with (each bit a finding), or -1 when
// the child did not end normally (a signal ended it).
template <class Body>
int inChild(Body body) {
  const int status = childStatus(body);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// inChild() with the standard descriptors 0, 1 and 2 closed.
template <class Body>
int inChildWithoutStandardStreams(Body body) {
  return inChild([&] {
    ::close(0);
    ::close(1);
    ::close(2);
    return body();
  });
}

// Show that standard descriptors closed at start still fail as closed descriptors once the
// streams are readied: reading standard input and writing standard output or error gives EBADF.
TEST(PlatformTest, ClosedStandardStreamsStayUnusable) {
  const int code = inChildWithoutStandardStreams([] {
    sys::prepareStandardStreams();
    int found = 0;
    char byte = 'x';
    if (::read(0, &byte, 1) != -1 || errno != EBADF) found |= 2;
    if (::write(1, &byte, 1) != -1 || errno != EBADF) found |= 4;
    if (::write(2, &byte, 1) != -1 || errno != EBADF) found |= 8;
    return found;
  });
  EXPECT_EQ(code, 0) << "-1: the child did not end; 2, 4, 8: stdin, stdout, stderr usable";
}

// Show that the files of the copy take descriptors above the standard ones even when these are
// free, as when they were closed at start.
TEST(PlatformTest, OwnFilesNeverTakeAStandardDescriptor) {
  const int code = inChildWithoutStandardStreams([] {
    int found = 0;
    const int input = sys::openForReading("/proc/self/exe");
    const int output = sys::openForWriting("/dev/null");
    if (input < 3) found |= 1;
    if (output < 3) found |= 2;
    if (::fcntl(0, F_GETFD) != -1 || ::fcntl(1, F_GETFD) != -1) found |= 4;
    if ((::fcntl(input, F_GETFD) & FD_CLOEXEC) == 0) found |= 8;
    return found;
  });
  EXPECT_EQ(code, 0) << "-1: the child did not end; 1, 2: the input, the output on 0-2; 4: a low descriptor left "
                        "open; 8: not close-on-exec";
}

// Show that descriptors that are open are left as they are.
TEST(PlatformTest, OpenStandardStreamsAreKept) {
  const int before = ::fcntl(1, F_GETFL);
  sys::prepareStandardStreams();
  EXPECT_EQ(::fcntl(1, F_GETFL), before);
  EXPECT_EQ(::write(1, "", 0), 0);
}

// Show that a write for a pipe into one without a reader fails with EPIPE and ends nothing, with
// SIGPIPE at its default: the signal it raised is gone, none is left blocked, and the disposition is
// untouched; and that a SIGPIPE held back by the caller before the write is not taken.
TEST(PlatformTest, AFileWriteIntoAPipeWithoutAReaderFails) {
  const int code = inChild([] {
    int found = 0;
    ::signal(SIGPIPE, SIG_DFL);
    int noReader[2];
    if (::pipe(noReader) != 0) return 64;
    ::close(noReader[0]);
    if (sys::writeAllToPipe(noReader[1], "x", 1) != EPIPE) found |= 1;
    sigset_t now;
    if (::pthread_sigmask(SIG_SETMASK, nullptr, &now) != 0 || sigismember(&now, SIGPIPE) == 1) found |= 2;
    if (::signal(SIGPIPE, SIG_DFL) != SIG_DFL) found |= 4;
    // The caller's own: held back and pending before the write, still pending after it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    ::raise(SIGPIPE);
    if (sys::writeAllToPipe(noReader[1], "x", 1) != EPIPE) found |= 8;
    sigset_t pending;
    if (::sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) != 1) found |= 16;
    const struct timespec none = {0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &none);
    return found;
  });
  EXPECT_EQ(code, 0) << "-1: SIGPIPE ended the child; 1: not EPIPE; 2: left blocked; 4: disposition changed; 8: "
                        "not EPIPE with SIGPIPE blocked; 16: the caller's pending SIGPIPE was taken";
}

// Show that the plain write, standard output's, keeps the system's rule: a pipe without a reader
// ends the process by SIGPIPE, as it ends cat.
TEST(PlatformTest, AStandardStreamWriteIntoAPipeWithoutAReaderRaisesSigpipe) {
  const int status = childStatus([] {
    ::signal(SIGPIPE, SIG_DFL);
    int noReader[2];
    if (::pipe(noReader) != 0) return 64;
    ::close(noReader[0]);
    sys::writeAll(noReader[1], "x", 1);
    return 0;
  });
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

// Show which descriptors can lose their reader: pipes and FIFOs, not files or devices.
TEST(PlatformTest, TellsAPipeFromAFile) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(sys::isPipe(ends[0]));
  EXPECT_TRUE(sys::isPipe(ends[1]));
  ::close(ends[0]);
  ::close(ends[1]);
  const int device = sys::openForWriting("/dev/null");
  const int file = sys::openForReading("/proc/self/exe");
  EXPECT_FALSE(sys::isPipe(device));
  EXPECT_FALSE(sys::isPipe(file));
  ::close(device);
  ::close(file);
}

// Show when a write would go over a file's bytes: a file opened without O_APPEND at a place
// before its end (1<>), not at its end, not appending, not an empty file, not a pipe or device.
TEST(PlatformTest, TellsAWriteOverAFilesBytes) {
  testing::TempDir dir;
  const std::string path = dir / "f.txt";
  testing::writeFile(path, "0123456789");
  const struct {
    const char* name;
    int flags;
    off_t at;
    bool over;
  } cases[] = {
      {"at the start", O_RDWR, 0, true},
      {"in the middle", O_WRONLY, 5, true},
      {"at the end", O_RDWR, 10, false},
      {"appending", O_RDWR | O_APPEND, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ::open(path.c_str(), c.flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, c.at, SEEK_SET), c.at);
    EXPECT_EQ(sys::writesOverBytes(fd), c.over);
    EXPECT_TRUE(sys::isFileNamed(fd, path));
    EXPECT_FALSE(sys::isFileNamed(fd, dir / "other.txt"));
    ::close(fd);
  }
  testing::writeFile(path, "");
  const int empty = ::open(path.c_str(), O_RDWR);
  EXPECT_FALSE(sys::writesOverBytes(empty));
  ::close(empty);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(sys::writesOverBytes(ends[1]));
  EXPECT_FALSE(sys::isFileNamed(ends[1], path));
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace pelkavorsin
