// Tests that the manual page shows every console text of the program verbatim, and that the
// documents state the project's one version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/messages.h"
#include "platform/file_system.h"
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
      msg::kInputNotFound,  msg::kOutputNotCreated, msg::kOutputCreated,
      msg::kResult,      msg::kReadFailed,     msg::kWriteFailed,    msg::kStandardOutputFailed,
      msg::kOutputIsStandardOutput, msg::kInputIsStandardOutput,
  };
  // clang-format on
  for (auto message : messages) {
    EXPECT_NE(page->find(inManPageNotation(message)), std::string::npos) << inManPageNotation(message);
  }
  // With the limit of this platform in it.
  const std::string tooLong =
      msg::withName(msg::kNameTooLong, msg::nameLimit(sys::kMaxNameLength, sys::kNameLengthUnit));
  EXPECT_NE(page->find(inManPageNotation(tooLong)), std::string::npos) << inManPageNotation(tooLong);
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

// The version in the release file names of text (pelkavorsin_V_amd64.deb,
// pelkavorsin-V-x86_64-linux.tar.gz, ...): each "pelkavorsin" followed by - or _, digits and dots
// with two dots, and - or _ again.
std::vector<std::string> releaseFileVersions(const std::string& text) {
  std::vector<std::string> versions;
  const std::string name = "pelkavorsin";
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    std::size_t i = at + name.size();
    if (i >= text.size() || (text[i] != '-' && text[i] != '_')) continue;
    const std::size_t start = ++i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    const std::string version = text.substr(start, i - start);
    if (std::count(version.begin(), version.end(), '.') == 2 && i < text.size() && (text[i] == '-' || text[i] == '_')) {
      versions.push_back(version);
    }
  }
  return versions;
}

// Show that every release file that README.md names carries the project's version.
TEST(ManualPageTest, ReadmeNamesReleaseFilesOfTheProjectVersion) {
  const auto readme = testing::readFile(PELKAVORSIN_README);
  ASSERT_TRUE(readme.has_value());
  const std::vector<std::string> versions = releaseFileVersions(*readme);
  EXPECT_FALSE(versions.empty()) << "README.md names no release file";
  for (const auto& version : versions) EXPECT_EQ(version, PELKAVORSIN_VERSION);
}

// Show that the built programs keep the line "pelkavorsin <version>" of the project's version,
// NUL-delimited as strings(1) finds it, though they never print it.
TEST(ManualPageTest, ProgramKeepsItsVersionLine) {
  const std::string line = std::string(1, '\0') + "pelkavorsin " + PELKAVORSIN_VERSION + '\0';
  for (const char* program : {PELKAVORSIN_BINARY, PELKAVORSIN_DYNAMIC_BINARY}) {
    const auto bytes = testing::readFile(program);
    ASSERT_TRUE(bytes.has_value()) << program;
    EXPECT_NE(bytes->find(line), std::string::npos) << program;
  }
}

}  // namespace
}  // namespace pelkavorsin
