// The file system as the program uses it: open an input, create an output, read, write, close.
// Thin wrappers over the system calls; every failure comes back as an errno value, never a message.
// Every descriptor opened here is 3 or above, also when a standard descriptor is free, so that no
// file of the copy is ever read or written as standard input, output or error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelkavorsin::sys {

// Opens an existing file read-only. Returns the descriptor, or -errno on failure.
// A directory is not an input: it gives -EISDIR. A name with a zero byte names no file: -ENOENT.
int openForReading(const std::string& name);

// Opens the file write-only, creating it (0666 less the umask) when it does not exist. An existing
// file keeps its bytes until emptyFile(), so that it can first be compared with the input.
// Returns the descriptor, or -errno on failure.
int openForWriting(const std::string& name);

// Empties the regular file open on fd (length 0); a device or pipe has nothing to empty and is
// left as it is. Returns 0, or the errno of the failure.
int emptyFile(int fd);

// Reads up to size bytes, retrying on EINTR. Returns the count, 0 at the end, or -errno.
std::int64_t readSome(int fd, char* buffer, std::size_t size);

// Writes all size bytes, retrying on EINTR and short writes. Returns 0, or the errno of the failure.
// A pipe whose reader has gone ends the program by SIGPIPE on POSIX, as it ends cat (with SIGPIPE
// ignored, the write fails with EPIPE): the rule for standard output and error.
int writeAll(int fd, const char* data, std::size_t size);

// As writeAll(), but a pipe or FIFO whose reader has gone fails the write with EPIPE like any
// other failure: on POSIX the SIGPIPE that the write raises is held back and taken back, and ends
// nothing. For an output file that isPipe(); it costs two system calls a write more.
int writeAllToPipe(int fd, const char* data, std::size_t size);

// True when fd is a pipe, FIFO or socket, whose reader can go away while it is written.
bool isPipe(int fd);

// Closes the descriptor. Returns 0, or the errno of the failure (the descriptor is gone either way).
int closeFile(int fd);

// The length of a file name as the file system counts it, for the program's name limit: bytes on
// POSIX; on Windows with UTF-8 names, UTF-16 code units, as Windows counts them (with the ANSI
// code page of an older Windows, bytes).
std::size_t nameLength(std::string_view name);

// The longest file name the program takes, as nameLength() counts: 4095 bytes on POSIX (PATH_MAX
// less its terminating zero), 32000 UTF-16 code units on Windows (the W functions take 32,767 for
// a full name, and the current folder and the \\?\ prefix need room). A name within it may still
// be too long for the file system, by one of its parts: opening it then fails with ENAMETOOLONG.
extern const std::size_t kMaxNameLength;

// The unit of kMaxNameLength, as the name-too-long message says it: "Byte" on POSIX, "Zeichen"
// (UTF-16 code units) on Windows.
extern const std::string_view kNameLengthUnit;

// True when a part of name is longer than the file system takes, decided before anything is
// opened: on Windows a part over 255 UTF-16 units (kMaxNamePart), which Windows would report as
// an invalid name; never on POSIX, where opening reports such a part as ENAMETOOLONG.
bool hasPartTooLong(std::string_view name);

// True when the descriptor is an interactive console (a terminal), not a file, pipe or other device.
bool isConsole(int fd);

// True when both names exist and designate the same file (hard links, symbolic links and
// other spellings of one path included). A name that does not exist, or cannot be looked up, is
// never the same file: this check only picks the message early, sameOpenFile() decides.
bool sameFile(const std::string& a, const std::string& b);

// True when the two open descriptors refer to one file. Comparing what was opened leaves no gap
// in which a name could be pointed at another file. A descriptor that cannot be examined counts
// as the same file, so that doubt never empties an input.
bool sameOpenFile(int a, int b);

// True only when both descriptors can be examined and are one regular file (a disk file on
// Windows). Doubt answers false: a descriptor that cannot be examined writes no file that could
// be overwritten, and devices, pipes and terminals are shared without harm.
bool sameRegularFile(int a, int b);

// True when fd is open on the file that name designates (links and other spellings included),
// looked up without opening it for reading or writing (a FIFO would wait). Doubt answers false.
bool isFileNamed(int fd, const std::string& name);

// True only when a write on fd would go over bytes that its file already holds: a regular file
// opened without O_APPEND, at a place before its end (as the shell's 1<> leaves standard output).
// Doubt answers false. Always false on Windows, whose shells open no file that way.
bool writesOverBytes(int fd);

}  // namespace pelkavorsin::sys
