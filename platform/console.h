// The console as the program sees it: the standard streams and one key press on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelkavorsin::sys {

// The words after the program's name. On Windows they are split from the raw command line (see
// command_line.h); on POSIX the shell has split them.
std::vector<std::string> programArguments(int argc, char** argv);

int standardInputHandle();
int standardOutputHandle();
int standardErrorHandle();

// Readies the standard streams at start. On POSIX a descriptor closed at start stays closed: the
// file functions keep every file the program opens off descriptors 0 to 2, and a name that leads
// to a closed standard stream (/dev/stdin, /dev/stdout) names no file. On Windows one closed at
// start is filled with the NUL device opened the wrong way round, so that reading standard input
// and writing standard output fail as on a closed descriptor (no name reaches a standard stream
// there), and the text mode of the standard streams is switched off, so the program's own
// conversions are the only ones.
void prepareStandardStreams();

// Writes the program's messages (WTF-8 on Windows) to standard output or error, fd. On Windows a
// console is written in UTF-16, so that a name shows right whatever the console's code page (a
// sequence cut between two calls is completed by the next); a file or pipe gets the ANSI code page
// in force, UTF-8 under the program's manifest, and with an older code page ? for each character
// it lacks. On POSIX every stream gets the bytes. Returns 0, or the errno of the failure.
int writeConsoleText(int fd, const char* data, std::size_t size);

// Reads what is typed on the console, for the dialogue on standard input. On Windows a console is
// read in UTF-16 and delivered as WTF-8; anything else gives its bytes. Returns the count, 0 at
// the end, or -errno.
std::int64_t readConsoleText(int fd, char* buffer, std::size_t size);

// A file name read from redirected standard input, in the encoding the file functions take.
// Unchanged on POSIX. On Windows UTF-8 stays as it is, and anything else is taken in the system's
// legacy ANSI code page (as older scripts write names: GetACP(), or the system locale's where that
// is UTF-8) and converted to WTF-8.
std::string nameFromRedirectedInput(std::string word);

// Waits for one key press on the controlling terminal, read raw and without echo, and discards it.
// Ctrl-C is read as a key; a key that sends several bytes (cursor, function, Alt+letter) is one
// press and leaves nothing behind. The terminal settings are put back on every path, also when a
// signal that ends the process arrives during the wait (it then still ends it, by its default
// action); a signal ignored at start stays ignored. A stop (SIGTSTP, SIGTTIN, SIGTTOU) gives the
// terminal back before the process stops; going on in the terminal's foreground, the wait takes
// the settings of that moment as the ones to give back and reads raw again. A terminal whose
// foreground is another process group is left alone. Returns at once without a terminal.
void waitForKey();

}  // namespace pelkavorsin::sys
