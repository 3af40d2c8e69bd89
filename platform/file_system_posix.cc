// POSIX implementation of the file system layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/file_system.h"

// Files past 2 GiB must work on 32-bit systems too: the build defines _FILE_OFFSET_BITS=64.
static_assert(sizeof(off_t) >= 8, "build with large-file support (_FILE_OFFSET_BITS=64)");

namespace pelkavorsin::sys {
namespace {

bool holdsZeroByte(const std::string& name) { return name.find('\0') != std::string::npos; }

bool isDirectory(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr int kFirstOwnDescriptor = 3;

int openRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  // A free standard descriptor (closed at start, and left closed) would make this file the
  // program's standard input or output: move it up.
  if (fd < kFirstOwnDescriptor) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnDescriptor);
    const int error = errno;
    ::close(fd);
    if (moved < 0) return -error;
    fd = moved;
  }
  return fd;
}

}  // namespace

int openForReading(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  int fd = openRetrying(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  // Opening a directory read-only succeeds here; it is still no text file to read.
  if (fd >= 0 && isDirectory(fd)) {
    ::close(fd);
    return -EISDIR;
  }
  return fd;
}

int openForWriting(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  return openRetrying(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY);
}

int emptyFile(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return 0;
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

std::int64_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int writeAllToPipe(int fd, const char* data, std::size_t size) {
  // A FIFO or pipe whose reader has gone must fail the write, not end the program: SIGPIPE is held
  // back while writing, and the one this write raised is taken back before it is let through
  // again. Its disposition is left alone, so an ignored SIGPIPE stays ignored, and the key wait's
  // handlers are never touched. (Held back around every write of every file, the two calls took
  // the whole-file copy to /dev/null 10 % longer: hence for pipes alone.)
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  if (::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before) != 0) return writeAll(fd, data, size);
  // One held back before this call (a caller that blocks SIGPIPE itself) is not this write's to take.
  bool pendingBefore = false;
  if (sigismember(&before, SIGPIPE) == 1) {
    sigset_t pending;
    pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  const int error = writeAll(fd, data, size);
  if (error == EPIPE && !pendingBefore) {
    const struct timespec now = {0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

bool isPipe(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

int closeFile(int fd) {
  // On Linux the descriptor is released even when close() reports EINTR; never retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

std::size_t nameLength(std::string_view name) { return name.size(); }

const std::size_t kMaxNameLength = PATH_MAX - 1;
const std::string_view kNameLengthUnit = "Byte";

// The kernel's ENAMETOOLONG is the truth here: the longest part depends on the file system.
bool hasPartTooLong(std::string_view) { return false; }

bool sameFile(const std::string& a, const std::string& b) {
  if (holdsZeroByte(a) || holdsZeroByte(b)) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameOpenFile(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return true;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isConsole(int fd) { return ::isatty(fd) == 1; }

bool sameRegularFile(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isFileNamed(int fd, const std::string& name) {
  if (holdsZeroByte(name)) return false;
  struct stat sf, sn;
  if (::fstat(fd, &sf) != 0 || ::stat(name.c_str(), &sn) != 0) return false;
  return sf.st_dev == sn.st_dev && sf.st_ino == sn.st_ino;
}

// Asked of standard output and error on every run, which are mostly terminals, pipes or /dev/null:
// one fstat() answers for those.
bool writesOverBytes(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return false;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at >= 0 && at < st.st_size;
}

}  // namespace pelkavorsin::sys
