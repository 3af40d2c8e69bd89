// Windows implementation of the file system layer. Files are opened with CreateFileA so that the
// share modes are the console program's: other readers and writers are allowed, deleting and
// renaming are denied while the file is open. The handles are used through C runtime descriptors
// in binary mode.
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console/file_system.h"

namespace pelkavorsin::sys {
namespace {

constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

bool holdsZeroByte(const std::string& name) { return name.find('\0') != std::string::npos; }

bool isDirectory(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A C runtime descriptor for handle, or -errno.
int descriptorFor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -errnoOf(GetLastError());
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return -EMFILE;
  }
  return fd;
}

}  // namespace

int openForReading(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  if (isDirectory(name)) return -EISDIR;
  return descriptorFor(
      CreateFileA(name.c_str(), GENERIC_READ, kShareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_RDONLY);
}

int createForWriting(const std::string& name) {
  if (holdsZeroByte(name)) return -ENOENT;
  if (isDirectory(name)) return -EISDIR;
  // CREATE_ALWAYS empties an existing file in place; a new one gets ordinary attributes.
  return descriptorFor(
      CreateFileA(name.c_str(), GENERIC_WRITE, kShareMode, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_WRONLY);
}

std::int64_t readSome(int fd, char* buffer, std::size_t size) {
  int n = _read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
  return n >= 0 ? n : -errno;
}

int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    int n = _write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int closeFile(int fd) { return _close(fd) == 0 ? 0 : errno; }

FileKind kindOf(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return FileKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FileKind::kOther;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kRegular;
}

bool sameFile(const std::string& a, const std::string& b) {
  if (holdsZeroByte(a) || holdsZeroByte(b)) return false;
  // The volume serial number and file index name one file, whatever the path or letter case.
  auto identify = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(name.c_str(), 0, kShareMode | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identify(a, ia) && identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace pelkavorsin::sys
