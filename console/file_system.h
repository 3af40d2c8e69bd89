// The file system as the program uses it: open an input, create an output, read, write, close.
// Thin wrappers over the system calls; every failure comes back as an errno value, never a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelkavorsin::sys {

// What a descriptor refers to, as far as the text streams care.
enum class FileKind { kRegular, kDirectory, kOther };

// Opens an existing file read-only. Returns the descriptor, or -errno on failure.
// A directory is not an input: it gives -EISDIR. A name with a zero byte names no file: -ENOENT.
int openForReading(const std::string& name);

// Creates the file (0666 less the umask) or empties an existing one, and opens it write-only.
// Returns the descriptor, or -errno on failure.
int createForWriting(const std::string& name);

// Reads up to size bytes, retrying on EINTR. Returns the count, 0 at the end, or -errno.
std::int64_t readSome(int fd, char* buffer, std::size_t size);

// Writes all size bytes, retrying on EINTR and short writes. Returns 0, or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size);

// Closes the descriptor. Returns 0, or the errno of the failure (the descriptor is gone either way).
int closeFile(int fd);

FileKind kindOf(int fd);

// True when both names exist and designate the same file (hard links, symbolic links and
// other spellings of one path included). A name that does not exist is never the same file.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace pelkavorsin::sys
