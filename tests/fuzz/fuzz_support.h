// Shared plumbing of the fuzz targets: an in-memory file, and a failure that shows its input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pelkavorsin::fuzz {

// An anonymous file in memory holding bytes, positioned at its start.
inline int memoryFile(std::string_view bytes) {
  int fd = ::memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Everything in the file, from its start.
inline std::string contents(int fd) {
  std::string bytes;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

inline void printEscaped(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "%s (%zu bytes): \"", label, bytes.size());
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"')
      std::fputc(c, stderr);
    else
      std::fprintf(stderr, "\\x%02x", c);
  }
  std::fprintf(stderr, "\"\n");
}

// Reports a difference from the model and stops, so libFuzzer keeps the input as a reproducer.
[[noreturn]] inline void mismatch(std::string_view what, std::string_view input, std::string_view expected,
                                  std::string_view actual) {
  std::fprintf(stderr, "MISMATCH: %.*s\n", static_cast<int>(what.size()), what.data());
  printEscaped("input", input);
  printEscaped("model", expected);
  printEscaped("program", actual);
  std::abort();
}

}  // namespace pelkavorsin::fuzz
