// Tests of the POSIX platform layer that the end-to-end runs cannot tell apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include "platform/console.h"
#include "platform/file_system.h"

namespace pelkavorsin {
namespace {

// Runs body in a child process with the standard descriptors 0, 1 and 2 closed, and returns the
// code it ends with (each bit a finding), or -1 when the child did not end normally.
template <class Body>
int inChildWithoutStandardStreams(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    ::close(0);
    ::close(1);
    ::close(2);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Show that standard descriptors closed at start are taken before any file is opened, and that
// the stand-ins fail as the closed descriptors did: the program's files can never become its
// standard input or output, whose messages would then land in the output file.
TEST(PlatformTest, ClosedStandardStreamsStayUnusable) {
  const int code = inChildWithoutStandardStreams([] {
    sys::prepareStandardStreams();
    int found = 0;
    char byte = 'x';
    if (::open("/dev/null", O_RDONLY) < 3) found |= 1;
    if (::read(0, &byte, 1) != -1 || errno != EBADF) found |= 2;
    if (::write(1, &byte, 1) != -1 || errno != EBADF) found |= 4;
    if (::write(2, &byte, 1) != -1 || errno != EBADF) found |= 8;
    return found;
  });
  EXPECT_EQ(code, 0) << "-1: the child did not end; 1: a file took a standard descriptor; 2, 4, 8: stdin, stdout, "
                        "stderr usable";
}

// Show that the files of the copy take descriptors above the standard ones even when these are
// free, as when they were closed at start and there was no /dev/null to fill them.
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

}  // namespace
}  // namespace pelkavorsin
