// Windows implementation of the console layer: the program's home console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <iterator>

#include <string>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/names_win32.h"
#include "platform/win32_rules.h"

// Tells the MinGW-w64 start-up code not to expand wildcards in the arguments.
extern "C" {
int _dowildcard = 0;
}

namespace pelkavorsin::sys {

std::vector<std::string> programArguments(int, char**) {
  // The line as Windows holds it, in UTF-16, carried as WTF-8, on every Windows version: the ANSI
  // form (GetCommandLineA) would put a "best fit" look-alike or a ? in place of every letter its
  // code page lacks.
  const std::string line = wtf8FromUtf16(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  std::vector<std::string> words = splitCommandLine(line);
  if (!words.empty()) words.erase(words.begin());
  return words;
}

int standardInputHandle() { return 0; }
int standardOutputHandle() { return 1; }
int standardErrorHandle() { return 2; }

void prepareStandardStreams() {
  for (int fd : {0, 1, 2}) {
    // -1: no handle at all; -2: the C runtime's mark for a stream without one.
    if (_get_osfhandle(fd) < 0) {
      int filler = _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
      if (filler >= 0 && filler != fd) {
        _dup2(filler, fd);
        _close(filler);
      }
    }
    // Binary mode: the C runtime's text mode would double the CR of every CR LF written, and
    // would end reading at a Ctrl-Z by itself.
    _setmode(fd, _O_BINARY);
  }
}

namespace {

// The console's handle for fd when fd is a console; nothing otherwise.
HANDLE consoleHandle(int fd) {
  return isConsole(fd) ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

// What each console stream carries from one call to the next.
ConsoleCarries gCarries;

}  // namespace

int writeConsoleText(int fd, const char* data, std::size_t size) {
  HANDLE console = consoleHandle(fd);
  // A file or pipe gets the messages in the ANSI code page in force; under the manifest that is
  // UTF-8, the program's own form.
  if (console == INVALID_HANDLE_VALUE && GetACP() == CP_UTF8) return writeAll(fd, data, size);
  const std::u16string units = unitsToWrite(gCarries[fd], std::string_view(data, size));
  if (console == INVALID_HANDLE_VALUE) {
    // An older Windows: its ANSI code page, with ? for a character the page lacks, never a "best
    // fit" look-alike. Only the message shows it so; the name that was opened is exact.
    if (units.empty()) return 0;
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int count = static_cast<int>(units.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0, "?", nullptr);
    if (n <= 0) return EIO;
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, bytes.data(), n, "?", nullptr);
    return writeAll(fd, bytes.data(), bytes.size());
  }
  for (std::size_t at = 0; at < units.size();) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(units.size() - at, 8192));
    if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(units.data() + at), count, &written, nullptr) ||
        written == 0) {
      return EIO;
    }
    at += written;
  }
  return 0;
}

std::int64_t readConsoleText(int fd, char* buffer, std::size_t size) {
  HANDLE console = consoleHandle(fd);
  if (console == INVALID_HANDLE_VALUE) return readSome(fd, buffer, size);
  ConsoleCarry& carry = gCarries[fd];
  while (carry.undelivered.empty()) {
    wchar_t units[1024];
    DWORD count = 0;
    if (carry.highSurrogate != 0) units[0] = static_cast<wchar_t>(carry.highSurrogate);
    const DWORD start = carry.highSurrogate != 0 ? 1 : 0;
    carry.highSurrogate = 0;
    if (!ReadConsoleW(console, units + start, static_cast<DWORD>(std::size(units)) - start, &count, nullptr)) {
      return -EIO;
    }
    if (count == 0 && start == 0) return 0;
    count += start;
    // A pair may be cut between two reads: its first half waits for the second.
    if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF && count > start) {
      carry.highSurrogate = static_cast<char16_t>(units[--count]);
    }
    carry.undelivered = wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
  }
  const std::size_t n = std::min(size, carry.undelivered.size());
  std::memcpy(buffer, carry.undelivered.data(), n);
  carry.undelivered.erase(0, n);
  return static_cast<std::int64_t>(n);
}

std::string nameFromRedirectedInput(std::string word) {
  if (isUtf8(word)) return word;
  // Anything else is in the system's legacy ANSI code page, as older scripts write names: the one
  // in force, or where the manifest made that UTF-8, the one of the system's default locale. Not
  // the user's: the format locale may differ from the system's, and the names were not written
  // in it.
  UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    DWORD systemPage = 0;
    const bool known = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                      reinterpret_cast<LPWSTR>(&systemPage), sizeof systemPage / sizeof(wchar_t)) != 0;
    codePage = known && systemPage != 0 && systemPage != CP_UTF8 ? systemPage : 1252;
  }
  const int size = static_cast<int>(word.size());
  std::wstring wide(word.size(), L'\0');
  const int n = MultiByteToWideChar(codePage, 0, word.data(), size, wide.data(), size);
  if (n <= 0) return word;
  return wtf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), static_cast<std::size_t>(n)));
}

void waitForKey() {
  HANDLE keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (keyboard == INVALID_HANDLE_VALUE) return;
  DWORD mode;
  if (GetConsoleMode(keyboard, &mode)) {
    // Without processed input, Ctrl-C arrives as a key instead of ending the program.
    SetConsoleMode(keyboard, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    // The console's own key events, each press whole and its character in UTF-16: the bytes of
    // _getch() would take a letter that is 0xE0 in the console's code page (à in 1252, α in 437)
    // for the first half of a cursor key.
    for (;;) {
      INPUT_RECORD record;
      DWORD count = 0;
      if (!ReadConsoleInputW(keyboard, &record, 1, &count) || count == 0) break;
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      if (endsKeyWait({key.bKeyDown != 0, key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar)})) break;
    }
    SetConsoleMode(keyboard, mode);
  }
  CloseHandle(keyboard);
}

}  // namespace pelkavorsin::sys
