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
// \\server\share\ names as \\?\UNC\server\share\ and \\.\C:\ as \\?\C:\; shorter names, names typed
// in that form with backslashes, and devices stay exactly as typed. A prefix typed with slashes
// is known by the full name, in which Windows has turned them into backslashes.
TEST(Win32RulesTest, LongNamesTakeTheExtendedForm) {
  const std::u16string deep = u"C:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(100, u'e') + u"\\";
  const std::u16string slashed = u"C:/" + std::u16string(200, u'd') + u"/" + std::u16string(100, u'e') + u"/";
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
      {"prefixed, not normalised", u"\\\\?\\" + deep + u"a/../x.txt", u"\\\\?\\" + deep + u"a/../x.txt",
       u"\\\\?\\" + deep + u"a/../x.txt"},
      {"//?/ with slashes", u"//?/" + slashed + u"x.txt", u"\\\\?\\" + deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt"},
      {"//./ with slashes", u"//./" + slashed + u"x.txt", u"\\\\.\\" + deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt"},
      {"\\\\.\\ and a drive", u"\\\\.\\" + deep + u"x.txt", u"\\\\.\\" + deep + u"x.txt", u"\\\\?\\" + deep + u"x.txt"},
      {"\\\\.\\ device", u"\\\\.\\pipe\\" + std::u16string(260, u'p'), u"\\\\.\\pipe\\" + std::u16string(260, u'p'),
       u"\\\\.\\pipe\\" + std::u16string(260, u'p')},
      {"//server/share with slashes", u"//server/share/" + std::u16string(250, u's'),
       u"\\\\server\\share\\" + std::u16string(250, u's'), u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's')},
  };
  for (const auto& c : cases) EXPECT_TRUE(sys::nameForWideCalls(c.typed, c.full) == c.expected) << c.name;
}

// Show that a part of a name is measured in UTF-16 units, a character beyond U+FFFF as 2, between
// backslashes and slashes, with neither a prefix nor a drive counted into the part that follows.
TEST(Win32RulesTest, LongestPartOfAName) {
  std::string emoji;
  for (int i = 0; i < 128; ++i) emoji += "\U0001F600";  // 4 bytes, 2 units
  const std::string a255(255, 'a'), a256(256, 'a');
  const struct {
    const char* name;
    std::string path;
    std::size_t expected;
  } cases[] = {
      {"255 units", a255, 255},
      {"256 units", a256, 256},
      {"256 units after folders", "x\\y/" + a256, 256},
      {"256 units before a file", a256 + "/x.txt", 256},
      {"\u00e4 is one unit in two bytes", std::string(255, 'a').replace(0, 2, "\u00e4"), 254},
      {"128 emoji are 256 units", emoji, 256},
      {"127 emoji and a letter are 255 units", emoji.substr(4) + "a", 255},
      {"drive and relative part", "C:" + a255, 255},
      {"drive and 256", "C:\\" + a256, 256},
      {"\\\\?\\ prefix", "\\\\?\\C:\\" + a255 + "\\x", 255},
      {"//./ prefix", "//./C:" + a255, 255},
      {"UNC share", "\\\\server\\" + a256 + "\\x", 256},
      {"prefixed UNC", "\\\\?\\UNC\\server\\share\\" + a255, 255},
      {"empty parts", "a\\\\b//c", 1},
      {"empty name", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::longestNamePart(c.path), c.expected) << c.name;
}

// Show that the carry of a console stream belongs to its descriptor: a message cut inside a
// UTF-8 sequence on one stream is completed by that stream's next write, while a line written to
// another stream in between goes out whole and alone.
TEST(Win32RulesTest, ConsoleCarryIsKeptPerStream) {
  sys::ConsoleCarries carries;
  EXPECT_TRUE(sys::unitsToWrite(carries[1], "Preis: \xE2\x82") == u"Preis: ");
  EXPECT_TRUE(sys::unitsToWrite(carries[2], "Fehler\n") == u"Fehler\n");
  EXPECT_TRUE(sys::unitsToWrite(carries[1], "\xAC 5\n") == u"\u20ac 5\n");
  // A byte that begins no sequence, and an end that no byte can complete, show as U+FFFD.
  EXPECT_TRUE(sys::unitsToWrite(carries[1], "a\x80z") == u"a\uFFFDz");
  EXPECT_TRUE(sys::unitsToWrite(carries[2], "\xE2\x82x") == u"\uFFFD\uFFFDx");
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
