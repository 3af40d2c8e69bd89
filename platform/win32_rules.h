// Decisions of the Windows platform layer that are plain functions of their inputs, kept apart from
// the Windows calls so that the tests check them on any system.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The name to hand the W functions for the name typed, whose full name (GetFullPathNameW) is
// full: the typed name itself while the full name is shorter than kLongNameFrom units, or when the
// typed name is in the \\?\ or \\.\ form already; otherwise the full name in the \\?\ form,
// which the W functions take up to 32,767 units: \\?\C:\... for C:\..., and \\?\UNC\server\share\...
// for \\server\share\....
std::u16string nameForWideCalls(std::u16string_view typed, std::u16string_view full);

}  // namespace pelkavorsin::sys
