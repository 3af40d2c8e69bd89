// Differential fuzzing of the dialogue's answer rules: two words and two whole numbers read from
// arbitrary standard input, in blocks of every size, against a plain model on the converted text.
#include <cstdint>
#include <optional>
#include <string>

#include "app/run_parameters.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using pelkavorsin::Ending;
// What a reader returns: nothing for an answer read, else how the run ends.
using Answer = std::optional<Ending>;

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The model reads from the converted text: CRs gone, cut at the first Ctrl-Z.
struct Model {
  std::string text;
  std::size_t at = 0;

  bool skipWhite() {
    while (at < text.size() && white(text[at])) ++at;
    return at < text.size();
  }
  Answer word(std::string& out) {
    if (!skipWhite()) return Ending::kInputEnded;
    std::size_t end = at;
    while (end < text.size() && !white(text[end])) ++end;
    if (end - at > pelkavorsin::maxWordBytes()) {
      at += pelkavorsin::maxWordBytes();  // the byte past the limit stays unread
      return Ending::kNameTooLong;
    }
    out = text.substr(at, end - at);
    at = end;
    return std::nullopt;
  }
  Answer number(std::int32_t& out) {
    if (!skipWhite()) return Ending::kInputEnded;
    bool negative = text[at] == '-';
    if (negative || text[at] == '+') ++at;
    if (at >= text.size() || !digit(text[at])) return Ending::kNumberNotValid;
    std::string digits;
    while (at < text.size() && digit(text[at])) digits += text[at++];
    digits.erase(0, digits.find_first_not_of('0'));
    long long value = digits.size() > 11 ? 99999999999LL : (digits.empty() ? 0 : std::stoll(digits));
    if (negative) value = -value;
    out = static_cast<std::int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
    return std::nullopt;
  }
};

// What each step gave, written out for comparison.
std::string transcript(Answer r, const std::string& value) {
  return (r ? "ending " + std::to_string(static_cast<int>(*r)) : "=" + value) + ";";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
  using namespace pelkavorsin;
  if (length < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, length - 1);
  const int fd = fuzz::memoryFile(input);
  TextReader reader(data[0] >= 240 ? TextReader::kBlockSize : 1 + data[0] % 7);
  reader.attach(fd);

  Model model;
  for (char c : input) {
    if (c == '\x1a') break;
    if (c != '\r') model.text += c;
  }

  std::string expected, actual;
  bool going = true;
  for (int step = 0; step < 4 && going; ++step) {
    Answer want, got;
    if (step < 2) {
      std::string modelWord, word;
      want = model.word(modelWord);
      got = readWord(reader, word);
      expected += transcript(want, modelWord);
      actual += transcript(got, word);
    } else {
      std::int32_t modelValue = 0, value = 0;
      want = model.number(modelValue);
      got = readWholeNumber(reader, value);
      expected += transcript(want, std::to_string(modelValue));
      actual += transcript(got, std::to_string(value));
    }
    going = !want && !got;
  }
  // What stays in standard input must be the same too.
  expected += "rest=" + model.text.substr(model.at);
  actual += "rest=";
  for (int c; (c = reader.peekChar()) >= 0; reader.takeChar()) actual += static_cast<char>(c);
  ::close(fd);
  if (actual != expected) fuzz::mismatch("answers", input, expected, actual);
  return 0;
}
