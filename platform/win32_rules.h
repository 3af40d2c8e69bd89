// Decisions of the Windows platform layer that are plain functions of their inputs, kept apart from
// the Windows calls so that the tests check them on any system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pelkavorsin::sys {

// One key event as the console reports it (KEY_EVENT_RECORD): down or up, the virtual key code
// (0 under Wine for characters from a terminal), and the UTF-16 character the key gives, 0 if none.
struct KeyEvent {
  bool keyDown;
  std::uint16_t virtualKey;
  char16_t character;
};

// True when the event ends the wait for a key: a key going down that gives a character (Ctrl-C and
// Enter included, whatever the code page), or one with a code of its own (cursor and function
// keys, Insert, Delete, a letter with Alt). A key going up, Shift, Ctrl, Alt or a Windows key alone,
// Caps Lock, Num Lock, Scroll Lock and Pause do not.
bool endsKeyWait(const KeyEvent& event);

// The errno value for a Windows error code (GetLastError()) from opening, creating or emptying a
// file: ENOENT for a missing file or folder or an invalid name, EACCES for a denied or shared one,
// ENOSPC for a full disk, ENAMETOOLONG for a name too long for the file system
// (ERROR_FILENAME_EXCED_RANGE), EIO for anything else.
int errnoOfWindowsError(std::uint32_t error);

// Names from the length at which the W functions need the \\?\ form of a full name: MAX_PATH,
// which counts the terminating zero, so a full name of 260 units already needs it.
inline constexpr std::size_t kLongNameFrom = 260;

// The name to hand the W functions for the name typed, whose full name (GetFullPathNameW, which
// turns every / into a backslash) is full. The typed name itself while the full name is shorter than
// kLongNameFrom units, or when it was typed in the \\?\ form with backslashes (no normalisation
// then, as Windows promises). Otherwise the form the W functions take up to 32,767 units: the full
// name where it is in the \\?\ form already (//?/C:/... typed); \\?\C:\... for \\.\C:\... and
// for C:\...; \\?\UNC\server\share\... for \\server\share\...; other \\.\ names (devices, pipes)
// as typed.
std::u16string nameForWideCalls(std::u16string_view typed, std::u16string_view full);

// The longest part a name may have on Windows, in UTF-16 units: the limit of NTFS, FAT32, exFAT and
// ReFS alike. A longer part is an invalid name there (ERROR_INVALID_NAME), not one too long.
inline constexpr std::size_t kMaxNamePart = 255;

// The UTF-16 units of the longest part of the WTF-8 name: the parts lie between backslashes and slashes, after
// a \\?\ or \\.\ prefix (in either slash) and after a drive's C:. A character beyond U+FFFF
// counts 2.
std::size_t longestNamePart(std::string_view name);

// What a console stream carries from one call to the next: the first bytes of a UTF-8 sequence
// that a write ended in, what a read produced beyond the caller's buffer, and a high surrogate
// that ended a read. Each belongs to the one descriptor it came from.
struct ConsoleCarry {
  std::string unwrittenStart;
  std::string undelivered;
  char16_t highSurrogate = 0;
};

// The carries of the console streams, one to a descriptor, made on first use.
using ConsoleCarries = std::map<int, ConsoleCarry>;

// The UTF-16 units to write for the WTF-8 text data, following what carry holds: a sequence that
// an earlier write ended in is completed, one that data ends in is kept in carry for the next
// write, and a byte that is no text becomes U+FFFD.
std::u16string unitsToWrite(ConsoleCarry& carry, std::string_view data);

}  // namespace pelkavorsin::sys
