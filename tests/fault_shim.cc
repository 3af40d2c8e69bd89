// A preloaded library that makes the Nth read(), write() or close() on one descriptor fail, so
// the tests can provoke a failing disk under the real program. Set, for instance,
//   PELKAVORSIN_FAULT=write:4:3:28   (the third write() to descriptor 4 fails with ENOSPC)
// Several faults are separated by commas. A failed close() still releases the descriptor.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

struct Fault {
  char op[8];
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
