// Tests of the conversions between WTF-8, as the program carries Windows names, and UTF-16.
#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace pelkavorsin {
namespace {

struct WideCase {
  const char* name;
  std::string wtf8;
  std::u16string utf16;
};

// Show that every UTF-16 name, unpaired surrogates included, goes to WTF-8 and back unchanged,
// and that the length counts UTF-16 units as Windows counts a name.
TEST(WideTextTest, RoundTripsEveryUtf16Name) {
  // clang-format off
  const WideCase cases[] = {
      {"ASCII", "in.txt", u"in.txt"},
      {"two-byte letters", "Pr\xc3\xbc" "fung_\xc4\x8d", u"Pr\u00fcfung_\u010d"},
      {"fullwidth solidus", "sub\xef\xbc\x8fx", u"sub\uff0fx"},
      {"beyond the BMP", "\xf0\x9f\x98\x80.txt", u"\U0001F600.txt"},
      {"unpaired high surrogate", "a\xed\xa0\x80" "b", std::u16string{u'a', char16_t(0xD800), u'b'}},
      {"unpaired low surrogate at the end", "a\xed\xbf\xbf", std::u16string{u'a', char16_t(0xDFFF)}},
      {"low before high", "\xed\xb0\x80\xed\xa0\x80", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
      {"empty", "", u""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sys::wtf8FromUtf16(c.utf16), c.wtf8);
    std::u16string back;
    EXPECT_EQ(sys::appendUtf16(c.wtf8, back), c.wtf8.size());
    EXPECT_EQ(back, c.utf16);
    EXPECT_EQ(sys::utf16Length(c.wtf8), c.utf16.size());
  }
}

struct NotWtf8Case {
  const char* name;
  std::string text;
  std::size_t taken;  // the bytes decoded before the fault
};

// Show that text that is not WTF-8 is found at its first faulty byte: no look-alike decoding.
TEST(WideTextTest, StopsAtTheFirstByteThatIsNotWtf8) {
  // clang-format off
  const NotWtf8Case cases[] = {
      {"a Windows-1252 byte", "Pr\xfc" "fung", 2},
      {"overlong slash", "a\xc0\xaf", 1},
      {"a pair as two surrogates", "x\xed\xa0\x80\xed\xb0\x80", 4},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"a lone continuation byte", "ab\x80", 2},
      {"cut short", "a\xe2\x82", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out;
    EXPECT_EQ(sys::appendUtf16(c.text, out), c.taken);
    EXPECT_FALSE(sys::isUtf8(c.text));
  }
}

// Show which texts are UTF-8 proper, and which end in a sequence that more bytes can complete.
TEST(WideTextTest, TellsUtf8AndPartialSequences) {
  EXPECT_TRUE(
      sys::isUtf8("Pr\xc3\xbc"
                  "fung \xf0\x9f\x98\x80"));
  EXPECT_FALSE(sys::isUtf8("a\xed\xa0\x80"));  // WTF-8, not UTF-8
  EXPECT_TRUE(sys::isUtf8("\xed\x9f\xbf"));    // U+D7FF, just below the surrogates
  EXPECT_TRUE(sys::endsInPartialSequence("a\xc3"));
  EXPECT_TRUE(sys::endsInPartialSequence("a\xf0\x9f\x98"));
  EXPECT_FALSE(sys::endsInPartialSequence("a\xc3\xbc"));
  EXPECT_FALSE(sys::endsInPartialSequence("a\xe0\x80"));  // no sequence starts E0 80
  EXPECT_FALSE(sys::endsInPartialSequence("abc"));
}

}  // namespace
}  // namespace pelkavorsin
