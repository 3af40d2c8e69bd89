// Tests of the Windows platform layer's plain decisions, run on any system.
#include "platform/win32_rules.h"

#include <gtest/gtest.h>

#include <cerrno>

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

// Show which names the W functions get in the \\?\ form of their full name: those whose full
// name reaches MAX_PATH (260 units, the terminating zero counted), relative ones included, with
// \\server\share\ names as \\?\UNC\server\share\; shorter names and names already in that form
// stay exactly as typed.
TEST(Win32RulesTest, LongNamesTakeTheExtendedForm) {
  const std::u16string deep = u"C:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(100, u'e') + u"\\";
  const struct {
    const char* name;
    std::u16string typed, full, expected;
  } cases[] = {
      {"short name as typed", u"sub/x.txt", u"C:\\work\\sub\\x.txt", u"sub/x.txt"},
      {"full name of 259 units as typed", u"x", u"C:\\" + std::u16string(256, u'x'), u"x"},
      {"full name of 260 units", u"x", u"C:\\" + std::u16string(257, u'x'), u"\\\\?\\C:\\" + std::u16string(257, u'x')},
      {"relative name", u"sub\\x.txt", deep + u"sub\\x.txt", u"\\\\?\\" + deep + u"sub\\x.txt"},
      {"drive name", deep + u"x.txt", deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt"},
      {"server and share", u"\\\\server\\share\\" + std::u16string(250, u's'),
       u"\\\\server\\share\\" + std::u16string(250, u's'), u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's')},
      {"already prefixed", u"\\\\?\\" + deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt"},
  };
  for (const auto& c : cases) EXPECT_TRUE(sys::nameForWideCalls(c.typed, c.full) == c.expected) << c.name;
}

// Show that a name too long for the file system is told apart from a missing or denied one.
TEST(Win32RulesTest, WindowsErrorsAsErrno) {
  const struct {
    std::uint32_t error;  // as windows.h numbers it
    int expected;
  } cases[] = {
      {206, ENAMETOOLONG},  // ERROR_FILENAME_EXCED_RANGE
      {2, ENOENT},          // ERROR_FILE_NOT_FOUND
      {3, ENOENT},          // ERROR_PATH_NOT_FOUND
      {123, ENOENT},        // ERROR_INVALID_NAME
      {5, EACCES},          // ERROR_ACCESS_DENIED
      {32, EACCES},         // ERROR_SHARING_VIOLATION
      {112, ENOSPC},        // ERROR_DISK_FULL
      {1117, EIO},          // ERROR_IO_DEVICE
  };
  for (const auto& c : cases) EXPECT_EQ(sys::errnoOfWindowsError(c.error), c.expected) << c.error;
}

}  // namespace
}  // namespace pelkavorsin
