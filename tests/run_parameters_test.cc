// Tests of the command-line number rule and the dialogue's word and whole-number rules.
#include "app/run_parameters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

constexpr std::int32_t kMax = 2147483647;
constexpr std::int32_t kMin = -2147483647 - 1;

struct NumberCase {
  std::string text;
  std::int32_t expected;
};

// Show that command-line numbers are read as floating point, truncated, and saturated.
TEST(RunParametersTest, CommandLineNumberRule) {
  // clang-format off
  const NumberCase cases[] = {
      {"7", 7}, {"2.9", 2}, {"-2.9", -2}, {"1e2", 100}, {".5e1", 5}, {"12abc", 12}, {"0x1A", 0},
      {"abc", 0}, {"", 0}, {"3.7", 3}, {"5.2", 5}, {"x", 0}, {" \t\n42", 42}, {"+8", 8},
      {"- 5", 0}, {"+.5", 0}, {".", 0}, {"5.", 5}, {"1E1", 10}, {"1e", 1}, {"1e+", 1}, {"2e-1", 0},
      {".e5", 0}, {"1e400", kMax}, {"-1e400", kMin}, {"1e-400", 0}, {"1e12", kMax}, {"-1e12", kMin},
      {"2147483647", kMax}, {"2147483647.9", kMax}, {"2147483648", kMax}, {"-2147483648", kMin},
      {"-2147483648.5", kMin}, {"-2147483649", kMin}, {"+INF", kMax}, {"-INF", kMin}, {"+INFINITY", kMax},
      {"INF", 0}, {"+inf", 0}, {"+Inf", 0}, {"+NAN", 0}, {"-NAN", 0}, {"NAN", 0}, {"1,5", 1},
      {"0012", 12}, {"99999999999999999999999", kMax},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(parseLineNumberArgument(c.text), c.expected) << "text: '" << c.text << "'";
  }
}

// Reads the whole of what a reader still holds.
std::string rest(TextReader& in) {
  std::string left;
  for (int c; (c = in.peekChar()) >= 0; in.takeChar()) left.push_back(static_cast<char>(c));
  return left;
}

// What a reader returns for an answer it has read: no ending.
const std::optional<Ending> kAnswered = std::nullopt;

struct AnswerCase {
  std::string input;
  std::optional<Ending> result;
  std::string word;    // for words
  std::int32_t value;  // for numbers
  std::string left;    // what stays in the input for the next question
};

// Runs check over the case with the input fed through blocks of one byte and of the default size,
// read as the program reads piped answers: standard input attached, as bytes.
template <typename Check>
void forEachBlockSize(const AnswerCase& c, Check check) {
  for (std::size_t block : {std::size_t{1}, TextReader::kBlockSize}) {
    testing::TempDir dir;
    testing::writeFile(dir / "stdin", c.input);
    const int fd = ::open((dir / "stdin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    TextReader in(block);
    in.attach(fd);
    SCOPED_TRACE(::testing::Message() << "input '" << c.input << "' block " << block);
    check(in);
    in.close();
    ::close(fd);
  }
}

// Show that a word runs to the next white space, that the rest of the line stays, and that a
// word longer than any name's bytes is refused without being read to its end.
TEST(RunParametersTest, DialogueWordRule) {
  // clang-format off
  const AnswerCase cases[] = {
      {"a.txt b.txt\n", kAnswered, "a.txt", 0, " b.txt\n"},
      {"\n\n  \t in.txt\r\n", kAnswered, "in.txt", 0, "\n"},
      {"", Ending::kInputEnded, "", 0, ""},
      {" \n\r\n", Ending::kInputEnded, "", 0, ""},
      {std::string("a\x1a" "b c", 5), kAnswered, "a", 0, ""},
      {std::string("a\0b c", 5), kAnswered, std::string("a\0b", 3), 0, " c"},
      {"\xe4\xf6\xfc-x", kAnswered, "\xe4\xf6\xfc-x", 0, ""},
      // Answers are bytes: a UTF-16 mark is two bytes of the word like any other.
      {"\xff\xfe" "in.txt out.txt", kAnswered, "\xff\xfe" "in.txt", 0, " out.txt"},
      {std::string(maxWordBytes(), 'n') + "\n", kAnswered, std::string(maxWordBytes(), 'n'), 0, "\n"},
      {std::string(maxWordBytes() + 1, 'n') + "\n", Ending::kNameTooLong, "", 0, "n\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    forEachBlockSize(c, [&](TextReader& in) {
      std::string word;
      EXPECT_EQ(readWord(in, word), c.result);
      if (c.result != Ending::kNameTooLong) {
        EXPECT_EQ(word, c.word);
      }
      EXPECT_EQ(rest(in), c.left);
    });
  }
}

// Show that a UTF-8 mark before the first piped answer is dropped and takes none of the word's
// room, so a name that reaches the cap is taken with or without it; a mark alone is followed to
// the next word, and a word that only begins like the mark keeps it and its cap.
TEST(RunParametersTest, NameWordAfterAUtf8Mark) {
  // Joined by appending: GCC 12 warns (-Wrestrict) wrongly about a long literal sum.
  const auto joined = [](std::initializer_list<std::string_view> parts) {
    std::string text;
    for (auto part : parts) text.append(part);
    return text;
  };
  const std::string mark = "\xEF\xBB\xBF";
  const std::string full(maxWordBytes(), 'n');
  const std::string_view allButOne = std::string_view(full).substr(1);
  // clang-format off
  const AnswerCase cases[] = {
      {joined({mark, "in.txt out.txt"}), kAnswered, "in.txt", 0, " out.txt"},
      {joined({mark, "\r\nin.txt\r\n"}), kAnswered, "in.txt", 0, "\n"},
      {joined({mark, full, " out.txt"}), kAnswered, full, 0, " out.txt"},
      {joined({mark, full, "n out.txt"}), Ending::kNameTooLong, "", 0, "n out.txt"},
      {joined({"\xEF", allButOne, " out.txt"}), kAnswered, joined({"\xEF", allButOne}), 0, " out.txt"},
      {joined({"\xEF", full, " out.txt"}), Ending::kNameTooLong, "", 0, " out.txt"},
  };
  // clang-format on
  for (const auto& c : cases) {
    forEachBlockSize(c, [&](TextReader& in) {
      std::string word;
      EXPECT_EQ(readNameWord(in, word, true), c.result);
      if (c.result != Ending::kNameTooLong) {
        EXPECT_EQ(word, c.word);
      }
      EXPECT_EQ(rest(in), c.left);
    });
  }
}

// Show that a whole number is an optional sign directly followed by digits, that the first other
// character stays, and that values beyond 32 bits saturate.
TEST(RunParametersTest, DialogueWholeNumberRule) {
  // clang-format off
  const AnswerCase cases[] = {
      {"42\n", kAnswered, "", 42, "\n"},
      {"\n\n  3 5\n", kAnswered, "", 3, " 5\n"},
      {"-7x", kAnswered, "", -7, "x"},
      {"+5", kAnswered, "", 5, ""},
      {"3.7", kAnswered, "", 3, ".7"},
      {"1\r2\n", kAnswered, "", 12, "\n"},
      {std::string("12\x1a" "34", 5), kAnswered, "", 12, ""},
      {"2147483647", kAnswered, "", kMax, ""},
      {"99999999999999", kAnswered, "", kMax, ""},
      {"-2147483648", kAnswered, "", kMin, ""},
      {"-99999999999999", kAnswered, "", kMin, ""},
      {"- 5", Ending::kNumberNotValid, "", 0, " 5"},
      {"abc", Ending::kNumberNotValid, "", 0, "abc"},
      {".5", Ending::kNumberNotValid, "", 0, ".5"},
      {"-", Ending::kNumberNotValid, "", 0, ""},
      {"", Ending::kInputEnded, "", 0, ""},
      {"  \r\n\t", Ending::kInputEnded, "", 0, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    forEachBlockSize(c, [&](TextReader& in) {
      std::int32_t value = -12345;
      EXPECT_EQ(readWholeNumber(in, value), c.result);
      if (!c.result) {
        EXPECT_EQ(value, c.value);
      }
      EXPECT_EQ(rest(in), c.left);
    });
  }
}

}  // namespace
}  // namespace pelkavorsin
