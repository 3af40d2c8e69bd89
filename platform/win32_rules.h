// Decisions of the Windows platform layer that are plain functions of their inputs, kept apart from
// the Windows calls so that the tests check them on any system.
#pragma once

#include <cstdint>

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

}  // namespace pelkavorsin::sys
