// Windows implementation of the console layer: the program's home console.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/command_line.h"
#include "platform/console.h"

// Tells the MinGW-w64 start-up code not to expand wildcards in the arguments.
extern "C" {
int _dowildcard = 0;
}

namespace pelkavorsin::sys {

std::vector<std::string> programArguments(int, char**) {
  // Binary mode: the C runtime's text mode would double the CR of every CR LF written, and
  // would end reading at a Ctrl-Z by itself.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  std::vector<std::string> words = splitCommandLine(GetCommandLineA());
  if (!words.empty()) words.erase(words.begin());
  return words;
}

int standardInputHandle() { return 0; }
int standardOutputHandle() { return 1; }
int standardErrorHandle() { return 2; }

void reserveStandardStreams() {
  for (int fd : {0, 1, 2}) {
    // -1: no handle at all; -2: the C runtime's mark for a stream without one.
    if (_get_osfhandle(fd) >= 0) continue;
    int filler = _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (filler >= 0 && filler != fd) {
      _dup2(filler, fd);
      _close(filler);
    }
  }
}

// The console API decides: _isatty() also says yes for the NUL device.
bool isConsole(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void waitForKey() {
  HANDLE keyboard = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (keyboard == INVALID_HANDLE_VALUE) return;
  DWORD mode;
  if (GetConsoleMode(keyboard, &mode)) {
    // Without processed input, Ctrl-C arrives as a key instead of ending the program.
    SetConsoleMode(keyboard, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    // A function or cursor key comes as two codes, the first 0 or 0xE0; both belong to one press.
    int key = _getch();
    if (key == 0 || key == 0xE0) _getch();
    SetConsoleMode(keyboard, mode);
  }
  CloseHandle(keyboard);
}

}  // namespace pelkavorsin::sys
