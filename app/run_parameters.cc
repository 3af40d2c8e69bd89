// The run parameters: the number rule of the command line and the answers of the dialogue.
#include "app/run_parameters.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "app/messages.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace pelkavorsin {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// White space as the C library knows it: blank, tab, LF, VT, FF, CR.
bool isWhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

std::int32_t saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return kMax;
  if (value <= -2147483649.0) return kMin;
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

// Skips white space. Returns false when the input ends first.
bool skipWhite(TextReader& in) {
  for (int c; (c = in.peekChar()) >= 0; in.takeChar()) {
    if (!isWhite(c)) return true;
  }
  return false;
}

}  // namespace

std::int32_t parseLineNumberArgument(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto at = [&](std::size_t k) { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
  while (i < n && isWhite(at(i))) ++i;
  const std::size_t start = i;
  if (at(i) == '+' || at(i) == '-') {
    const bool negative = at(i) == '-';
    ++i;
    if (text.substr(i, 3) == "INF") return negative ? kMin : kMax;
    if (text.substr(i, 3) == "NAN") return 0;
  }
  std::size_t digits = 0;
  for (; isDigit(at(i)); ++i) ++digits;
  if (at(i) == '.') {
    for (++i; isDigit(at(i)); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (at(i) == 'e' || at(i) == 'E') {
    std::size_t k = i + 1;
    if (at(k) == '+' || at(k) == '-') ++k;
    if (isDigit(at(k))) {
      while (isDigit(at(k))) ++k;
      i = k;
    }
  }
  // The accepted text is a plain decimal number; strtod (in the "C" locale the program never
  // leaves) reads it exactly as a floating-point value, out-of-range exponents included.
  const std::string number(text.substr(start, i - start));
  return saturate(std::strtod(number.c_str(), nullptr));
}

std::size_t maxWordBytes() { return 3 * sys::kMaxNameLength; }

std::optional<Ending> readWord(TextReader& in, std::string& word, std::size_t maxBytes) {
  word.clear();
  if (!skipWhite(in)) return Ending::kInputEnded;
  for (int c; (c = in.peekChar()) >= 0 && !isWhite(c); in.takeChar()) {
    if (word.size() == maxBytes) return Ending::kNameTooLong;
    word.push_back(static_cast<char>(c));
  }
  return std::nullopt;
}

std::optional<Ending> readWholeNumber(TextReader& in, std::int32_t& value) {
  if (!skipWhite(in)) return Ending::kInputEnded;
  const bool negative = in.peekChar() == '-';
  if (negative || in.peekChar() == '+') in.takeChar();
  if (!isDigit(in.peekChar())) return Ending::kNumberNotValid;
  // Accumulated as a magnitude; anything past 2^31 is held there, so it saturates both ways.
  std::int64_t magnitude = 0;
  for (int c; isDigit(c = in.peekChar()); in.takeChar()) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (c - '0'), std::int64_t{1} << 31);
  }
  value = negative ? static_cast<std::int32_t>(-magnitude)
                   : static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kMax));
  return std::nullopt;
}

// A UTF-8 byte order mark: answer files written on Windows often begin with one (Notepad before
// Windows 10 version 1903, PowerShell 5.1's Set-Content -Encoding UTF8).
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::optional<Ending> readNameWord(TextReader& in, std::string& word, bool atStart) {
  // The mark is no part of the name, so it takes no room of the word's.
  const std::size_t maxBytes = maxWordBytes();
  if (auto ending = readWord(in, word, maxBytes + (atStart ? kUtf8Mark.size() : 0))) return ending;
  if (atStart && word.starts_with(kUtf8Mark)) {
    word.erase(0, kUtf8Mark.size());
    if (word.empty()) return readWord(in, word, maxBytes);  // the mark stood alone
  }
  if (word.size() > maxBytes) return Ending::kNameTooLong;  // no mark after all
  return std::nullopt;
}

bool exceedsNameLimits(const std::string& name) {
  return sys::nameLength(name) > sys::kMaxNameLength || sys::hasPartTooLong(name);
}

namespace {

// Reads the word of a name question: a name piped in is converted to the form the file functions
// take. The name limit is checked on the name the word gives.
std::optional<Ending> readName(TextReader& in, std::string& name, bool atStart) {
  if (auto ending = readNameWord(in, name, atStart)) return ending;
  if (!in.readsTypedText()) name = sys::nameFromRedirectedInput(std::move(name));
  if (exceedsNameLimits(name)) return Ending::kNameTooLong;
  return std::nullopt;
}

}  // namespace

std::optional<Ending> askForRequest(TextReader& in, TextWriter& console, CopyRequest& request) {
  console.writeText(msg::kUsage);
  struct NameQuestion {
    std::string_view prompt;
    std::string* answer;
  };
  bool first = true;
  for (auto [prompt, answer] :
       {NameQuestion{msg::kPromptInput, &request.inputfile}, NameQuestion{msg::kPromptOutput, &request.outputfile}}) {
    console.writeText(prompt);
    // Nothing has been taken yet when the first answer's first byte is the mark's.
    const bool atStart = first && !in.readsTypedText() && in.peekChar() == static_cast<unsigned char>(kUtf8Mark[0]);
    first = false;
    if (auto ending = readName(in, *answer, atStart)) return ending;
  }
  struct NumberQuestion {
    std::string_view prompt;
    std::int32_t* answer;
  };
  for (auto [prompt, answer] : {NumberQuestion{msg::kPromptFirst, &request.ersteZeile},
                                NumberQuestion{msg::kPromptLast, &request.letzteZeile}}) {
    console.writeText(prompt);
    if (auto ending = readWholeNumber(in, *answer)) return ending;
  }
  return std::nullopt;
}

}  // namespace pelkavorsin
