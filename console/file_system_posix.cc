// POSIX implementation of the file system layer.
#include "console/file_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelkavorsin::sys {
namespace {

// The system calls take c_str(), which ends at the first zero byte: "a\0b" would silently name the
// file "a". Callers therefore refuse such a name before any call.
bool holdsZeroByte(const std::string& name) {
  return name.find('\0') != std::string::npos;
}

}  // namespace

int openForReading(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  int fd;
  do {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one; O_CLOEXEC closes
    // the descriptor on exec.
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  // Opening a directory read-only succeeds here; it is still no text file to read.
  if (kindOf(fd) == FileKind::kDirectory) {
    ::close(fd);
    return -EISDIR;
  }
  return fd;
}

int createForWriting(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  int fd;
  do {
    // O_TRUNC empties the file during the open itself, so sameFile() can protect an input only if
    // asked beforehand.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? -errno : fd;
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
    // With bytes still left, a count of 0 would repeat this loop forever, so it ends as an error.
    if (n == 0) return EIO;
    // A short write moves on by what was taken: 4 of 10 bytes leaves 6 for the next round.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int closeFile(int fd) {
  // On Linux the descriptor is released even when close() reports EINTR; never retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

FileKind kindOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileKind::kOther;
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
  return FileKind::kOther;
}

bool sameFile(const std::string& a, const std::string& b) {
  if (holdsZeroByte(a) || holdsZeroByte(b)) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Inode numbers are unique only within one device, so both must match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace pelkavorsin::sys
