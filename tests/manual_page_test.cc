// Tests that the manual page shows every console text of the program verbatim.
#include <gtest/gtest.h>

#include "app/messages.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

// The text as the manual page writes it: \en for a line end, \ea for the bell, \e for a backslash.
std::string inManPageNotation(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\en";
    else if (c == '\a')
      out += "\\ea";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// Show that every message, with its line ends and bells, stands in the manual page as it is.
TEST(ManualPageTest, ShowsEveryMessageVerbatim) {
  const auto page = testing::readFile(PELKAVORSIN_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  // clang-format off
  const std::string_view messages[] = {
      msg::kBanner,      msg::kSameName,       msg::kBadNumber,     msg::kInputEnded,
      msg::kNameTooLong, msg::kInputNotFound,  msg::kOutputNotCreated, msg::kOutputCreated,
      msg::kResult,      msg::kReadFailed,     msg::kWriteFailed,    msg::kStandardOutputFailed,
      msg::kOutputIsStandardOutput,
  };
  // clang-format on
  for (auto message : messages) {
    EXPECT_NE(page->find(inManPageNotation(message)), std::string::npos) << inManPageNotation(message);
  }
  for (auto prompt : {msg::kPromptInput, msg::kPromptOutput, msg::kPromptFirst, msg::kPromptLast}) {
    EXPECT_NE(page->find(prompt), std::string::npos) << prompt;
  }
}

// Show that the manual page and the changelog state the project's one version.
TEST(ManualPageTest, VersionIsTheProjectVersion) {
  const std::string version = PELKAVORSIN_VERSION;
  const auto page = testing::readFile(PELKAVORSIN_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  const std::string header = page->substr(0, page->find('\n'));
  EXPECT_NE(header.find("\"pelkavorsin " + version + "\""), std::string::npos) << header;
  const auto changelog = testing::readFile(PELKAVORSIN_CHANGELOG);
  ASSERT_TRUE(changelog.has_value());
  EXPECT_EQ(changelog->rfind("pelkavorsin (" + version + ") ", 0), 0u) << changelog->substr(0, 40);
}

}  // namespace
}  // namespace pelkavorsin
