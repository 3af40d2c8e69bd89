// A preloaded library that makes the Nth read(), write(), close() or ftruncate() on one
// descriptor fail, so the tests can provoke a failing disk under the real program. Set, for instance,
//   PELKAVORSIN_FAULT=write:4:3:28   (the third write() to descriptor 4 fails with ENOSPC)
// Several faults are separated by commas. A failed close() still releases the descriptor.
// Three more stand in for other processes and for systems where a name cannot be looked up:
//   PELKAVORSIN_STAT_FAILS=link.txt:75   stat() of exactly that name fails (75: EOVERFLOW)
//   PELKAVORSIN_OPEN_FAILS=/dev/null:2   open() of exactly that name fails (2: ENOENT), as in a
//                                        chroot or container without /dev/null
//   PELKAVORSIN_RELINK=out.txt:in.txt    just before out.txt is opened for writing, it is made a
//                                        second name of in.txt
// This file includes neither <fcntl.h> nor <sys/stat.h>, and builds without large-file support:
// with it, the headers rename open(), stat() and ftruncate(), and the shim must define each
// function under both of its names.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  char op[16];
  int fd, nth, error, seen;
};

Fault gFaults[8];
int gCount = -1;

void load() {
  gCount = 0;
  const char* list = std::getenv("PELKAVORSIN_FAULT");
  while (list != nullptr && *list != '\0' && gCount < 8) {
    Fault& f = gFaults[gCount];
    f = {};
    const char* colon = std::strchr(list, ':');
    if (colon == nullptr || colon - list >= static_cast<long>(sizeof f.op)) return;
    std::memcpy(f.op, list, static_cast<std::size_t>(colon - list));
    char* end;
    f.fd = static_cast<int>(std::strtol(colon + 1, &end, 10));
    f.nth = static_cast<int>(std::strtol(end + 1, &end, 10));
    f.error = static_cast<int>(std::strtol(end + 1, &end, 10));
    ++gCount;
    list = *end == ',' ? end + 1 : nullptr;
  }
}

// The errno the call must fail with, or 0 when it goes through.
int failure(const char* op, int fd) {
  if (gCount < 0) load();
  for (int i = 0; i < gCount; ++i) {
    Fault& f = gFaults[i];
    if (f.fd == fd && std::strcmp(f.op, op) == 0 && ++f.seen == f.nth) return f.error;
  }
  return 0;
}

template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static auto next = real<ssize_t (*)(int, void*, size_t)>("read");
  if (int e = failure("read", fd)) {
    errno = e;
    return -1;
  }
  return next(fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (int e = failure("write", fd)) {
    errno = e;
    return -1;
  }
  return next(fd, data, size);
}

#define PELKAVORSIN_TRUNCATE_SHIM(name, offset)           \
  extern "C" int name(int fd, offset length) {            \
    static auto next = real<int (*)(int, offset)>(#name); \
    if (int e = failure("ftruncate", fd)) {               \
      errno = e;                                          \
      return -1;                                          \
    }                                                     \
    return next(fd, length);                              \
  }
PELKAVORSIN_TRUNCATE_SHIM(ftruncate, off_t)
PELKAVORSIN_TRUNCATE_SHIM(ftruncate64, off64_t)

extern "C" int close(int fd) {
  static auto next = real<int (*)(int)>("close");
  int e = failure("close", fd);
  int rc = next(fd);
  if (e != 0) {
    errno = e;
    return -1;
  }
  return rc;
}

namespace {

// The value of a "name:rest" variable when its name part is path; nullptr otherwise.
const char* matchingRule(const char* variable, const char* path) {
  const char* rule = std::getenv(variable);
  if (rule == nullptr) return nullptr;
  const char* colon = std::strchr(rule, ':');
  if (colon == nullptr || std::strncmp(rule, path, static_cast<std::size_t>(colon - rule)) != 0 ||
      path[colon - rule] != '\0') {
    return nullptr;
  }
  return colon + 1;
}

constexpr int kAccessModes = 3;  // O_ACCMODE on Linux
constexpr int kCreate = 0100;    // O_CREAT on Linux

template <typename Fn>
int openShim(Fn next, const char* path, int flags, unsigned mode) {
  if (const char* error = matchingRule("PELKAVORSIN_OPEN_FAILS", path)) {
    errno = std::atoi(error);
    return -1;
  }
  if ((flags & kAccessModes) != 0) {
    if (const char* target = matchingRule("PELKAVORSIN_RELINK", path)) {
      ::unlink(path);
      if (::link(target, path) != 0) std::abort();  // the test could not set its scene
    }
  }
  return next(path, flags, mode);
}

int statShim(const char* path) {
  const char* error = matchingRule("PELKAVORSIN_STAT_FAILS", path);
  return error != nullptr ? std::atoi(error) : 0;
}

}  // namespace

#define PELKAVORSIN_OPEN_SHIM(name)                                 \
  extern "C" int name(const char* path, int flags, ...) {           \
    static auto next = real<int (*)(const char*, int, ...)>(#name); \
    unsigned mode = 0;                                              \
    if ((flags & kCreate) != 0) {                                   \
      va_list args;                                                 \
      va_start(args, flags);                                        \
      mode = va_arg(args, unsigned);                                \
      va_end(args);                                                 \
    }                                                               \
    return openShim(next, path, flags, mode);                       \
  }
PELKAVORSIN_OPEN_SHIM(open)
PELKAVORSIN_OPEN_SHIM(open64)

// With _FORTIFY_SOURCE, an open() whose flags the compiler cannot see calls these instead.
#define PELKAVORSIN_OPEN_CHECKED_SHIM(name)                                                     \
  extern "C" int name(const char* path, int flags) {                                            \
    static auto next = real<int (*)(const char*, int)>(#name);                                  \
    return openShim([](const char* p, int f, unsigned) { return next(p, f); }, path, flags, 0); \
  }
PELKAVORSIN_OPEN_CHECKED_SHIM(__open_2)
PELKAVORSIN_OPEN_CHECKED_SHIM(__open64_2)

#define PELKAVORSIN_STAT_SHIM(name)                              \
  extern "C" int name(const char* path, void* result) {          \
    static auto next = real<int (*)(const char*, void*)>(#name); \
    if (int e = statShim(path)) {                                \
      errno = e;                                                 \
      return -1;                                                 \
    }                                                            \
    return next(path, result);                                   \
  }
PELKAVORSIN_STAT_SHIM(stat)
PELKAVORSIN_STAT_SHIM(stat64)
