// Tests of the Windows platform layer's plain decisions, run on any system.
#include "platform/win32_rules.h"

#include <gtest/gtest.h>

namespace pelkavorsin {
namespace {

// Show that the key wait ends on one press of a key that gives a character, on any code page, or
// of a cursor or function key, and not on a key going up or on a modifier alone.
TEST(Win32RulesTest, WhichKeyEventsEndTheWait) {
  const struct {
    const char* name;
    sys::KeyEvent event;
    bool ends;
  } cases[] = {
      {"letter", {true, 0x41, u'a'}, true},
      {"a with grave, 0xE0 in code page 1252", {true, 0x41, u'\u00e0'}, true},
      {"a character from Wine's terminal: no virtual key", {true, 0, u'x'}, true},
      {"Ctrl-C, read as a key", {true, 0x43, u'\x03'}, true},
      {"cursor left", {true, 0x25, 0}, true},
      {"F5", {true, 0x74, 0}, true},
      {"a letter going up", {false, 0x41, u'a'}, false},
      {"Shift alone", {true, 0x10, 0}, false},
      {"right Alt alone", {true, 0xA5, 0}, false},
      {"Caps Lock", {true, 0x14, 0}, false},
      {"no key at all", {true, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::endsKeyWait(c.event), c.ends) << c.name;
}

}  // namespace
}  // namespace pelkavorsin
