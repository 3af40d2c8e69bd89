// Windows implementation of the file system layer. Files are opened with CreateFileW, the name
// converted as names_win32.h says, so that the share modes are the console program's: other
// readers and writers are allowed, deleting and renaming are denied while the file is open. The
// handles are used through C runtime descriptors in binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/file_system.h"
#include "platform/names_win32.h"
#include "platform/win32_rules.h"

namespace pelkavorsin::sys {
namespace {

constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The codes that errnoOfWindowsError() tells apart, as windows.h has them.
static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_PATH_NOT_FOUND == 3 && ERROR_INVALID_NAME == 123 &&
              ERROR_BAD_PATHNAME == 161 && ERROR_ACCESS_DENIED == 5 && ERROR_SHARING_VIOLATION == 32 &&
              ERROR_WRITE_PROTECT == 19 && ERROR_DISK_FULL == 112 && ERROR_HANDLE_DISK_FULL == 39 &&
              ERROR_FILENAME_EXCED_RANGE == 206);

int errnoOf(DWORD error) { return errnoOfWindowsError(error); }

bool holdsZeroByte(const std::string& name) { return name.find('\0') != std::string::npos; }

bool isDirectory(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The volume serial number and file index name one file, whatever the path or letter case.
bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

constexpr int kFirstOwnDescriptor = 3;

// A C runtime descriptor of 3 or above for handle, or -errno. A free standard descriptor (no
// handle at start, and no NUL to fill it) would make the file standard input or output, so the
// descriptor is duplicated until it lies above them, and the ones below are given back.
int descriptorFor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -errnoOf(GetLastError());
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return -EMFILE;
  }
  int low[kFirstOwnDescriptor];
  int lowCount = 0;
  while (fd >= 0 && fd < kFirstOwnDescriptor) {
    low[lowCount++] = fd;
    fd = _dup(fd);
  }
  for (int i = 0; i < lowCount; ++i) _close(low[i]);
  return fd >= 0 ? fd : -EMFILE;
}

// The handle of a descriptor that is a disk file; INVALID_HANDLE_VALUE for anything else.
HANDLE diskFileHandle(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK ? handle : INVALID_HANDLE_VALUE;
}

// The file ID and volume of a handle whose full identity cannot be read. Wine gives the handles
// it makes from inherited POSIX descriptors (standard output redirected by a POSIX shell) a file
// ID, from the inode, but no volume: its serial number is then 0, which matches any volume.
bool sameFileId(HANDLE a, HANDLE b) {
  FILE_ID_INFO ia, ib;
  if (!GetFileInformationByHandleEx(a, FileIdInfo, &ia, sizeof ia) ||
      !GetFileInformationByHandleEx(b, FileIdInfo, &ib, sizeof ib)) {
    return false;
  }
  const bool sameVolume =
      ia.VolumeSerialNumber == ib.VolumeSerialNumber || ia.VolumeSerialNumber == 0 || ib.VolumeSerialNumber == 0;
  return sameVolume && std::memcmp(&ia.FileId, &ib.FileId, sizeof ia.FileId) == 0;
}

// The identity of the file that name designates, looked up with no access asked for (a folder or
// a file open elsewhere without sharing included). False when there is none.
bool identifyByName(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
  const auto wide = wideName(name);
  if (!wide) return false;
  HANDLE h = CreateFileW(wide->c_str(), 0, kShareMode | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

int openForReading(const std::string& name) {
  const auto wide = wideName(name);
  if (holdsZeroByte(name) || !wide) return -ENOENT;
  if (isDirectory(*wide)) return -EISDIR;
  return descriptorFor(
      CreateFileW(wide->c_str(), GENERIC_READ, kShareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_RDONLY);
}

int openForWriting(const std::string& name) {
  const auto wide = wideName(name);
  if (holdsZeroByte(name) || !wide) return -ENOENT;
  if (isDirectory(*wide)) return -EISDIR;
  // OPEN_ALWAYS keeps an existing file's bytes until emptyFile(); a new one gets ordinary attributes.
  return descriptorFor(
      CreateFileW(wide->c_str(), GENERIC_WRITE, kShareMode, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
      _O_WRONLY);
}

int emptyFile(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) return errnoOf(GetLastError());
  return 0;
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

// A broken pipe fails _write with EPIPE here; Windows has no signal for it.
int writeAllToPipe(int fd, const char* data, std::size_t size) { return writeAll(fd, data, size); }

bool isPipe(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

int closeFile(int fd) { return _close(fd) == 0 ? 0 : errno; }

std::size_t nameLength(std::string_view name) { return utf16Length(name); }

const std::size_t kMaxNameLength = 32000;
const std::string_view kNameLengthUnit = "Zeichen";

bool hasPartTooLong(std::string_view name) { return longestNamePart(name) > kMaxNamePart; }

bool sameFile(const std::string& a, const std::string& b) {
  if (holdsZeroByte(a) || holdsZeroByte(b)) return false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identifyByName(a, ia) && identifyByName(b, ib) && sameIdentity(ia, ib);
}

bool isFileNamed(int fd, const std::string& name) {
  HANDLE h = diskFileHandle(fd);
  BY_HANDLE_FILE_INFORMATION ifd, iname;
  return h != INVALID_HANDLE_VALUE && !holdsZeroByte(name) && GetFileInformationByHandle(h, &ifd) &&
         identifyByName(name, iname) && sameIdentity(ifd, iname);
}

bool sameOpenFile(int a, int b) {
  auto ha = reinterpret_cast<HANDLE>(_get_osfhandle(a));
  auto hb = reinterpret_cast<HANDLE>(_get_osfhandle(b));
  if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE) return true;
  // Only disk files have an identity; the console and NUL are never the same file as another.
  if (GetFileType(ha) != FILE_TYPE_DISK || GetFileType(hb) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib)) return true;
  return sameIdentity(ia, ib);
}

// The console API decides: _isatty() also says yes for the NUL device.
bool isConsole(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool sameRegularFile(int a, int b) {
  HANDLE ha = diskFileHandle(a), hb = diskFileHandle(b);
  if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib)) return sameIdentity(ia, ib);
  return sameFileId(ha, hb);
}

// cmd and PowerShell redirect standard output by emptying the file (>) or appending to it (>>).
bool writesOverBytes(int) { return false; }

}  // namespace pelkavorsin::sys
