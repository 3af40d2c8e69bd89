// The copy as the program must make it, worked out plainly and slowly on whole texts, for the
// tests and the fuzzer to compare with; and the one UTF-16 encoder of the tests beside it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelkavorsin::model {

// Text (bytes or UTF-16 units) with every LF written as CR LF and every other character as it is.
template <typename Text>
Text withCrLf(const Text& text) {
  Text out;
  for (auto c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The lines of text as the copy counts them: the text ends at its first Ctrl-Z, every CR is
// dropped wherever it stands, a line runs through its LF, and what follows the last LF is one
// more line.
template <typename Text>
std::vector<Text> linesOf(Text text) {
  text = text.substr(0, text.find(typename Text::value_type{0x1A}));
  std::erase(text, typename Text::value_type{'\r'});
  std::vector<Text> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find(typename Text::value_type{'\n'}, pos);
    const std::size_t end = lf == Text::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// How many of lines first..last (counted from 1, both included) there are.
template <typename Text>
std::uint64_t countInRange(const std::vector<Text>& lines, std::int64_t first, std::int64_t last) {
  std::uint64_t count = 0;
  for (std::int64_t number = 1; number <= static_cast<std::int64_t>(lines.size()); ++number) {
    count += number >= first && number <= last;
  }
  return count;
}

// Lines first..last (counted from 1, both included, so a first of 0 or less starts with the
// first line) of lines, joined, with every LF written as CR LF.
template <typename Text>
Text copyOfLines(const std::vector<Text>& lines, std::int64_t first, std::int64_t last) {
  Text out;
  for (std::int64_t number = 1; number <= static_cast<std::int64_t>(lines.size()); ++number) {
    if (number >= first && number <= last) out += withCrLf(lines[static_cast<std::size_t>(number - 1)]);
  }
  return out;
}

// The bytes of units in a byte order, led by the mark U+FEFF when withMark.
inline std::string utf16Bytes(std::u16string_view units, bool bigEndian, bool withMark = false) {
  std::string bytes;
  const auto put = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  if (withMark) put(u'\xFEFF');
  for (char16_t u : units) put(u);
  return bytes;
}

// The units of UTF-16 bytes in a byte order; a last odd byte is no unit and is left out.
inline std::u16string unitsOf(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a));
  }
  return units;
}

// The form of a file: UTF-16 in a byte order when it begins with a UTF-16 mark (FE FF, or FF FE
// not followed by 00 00), bytes otherwise.
enum class FileForm { kBytes, kUtf16Le, kUtf16Be };
inline FileForm formOf(std::string_view file) {
  const auto at = [&](std::size_t i) { return i < file.size() ? static_cast<unsigned char>(file[i]) : -1; };
  if (at(0) == 0xFE && at(1) == 0xFF) return FileForm::kUtf16Be;
  if (at(0) == 0xFF && at(1) == 0xFE && !(at(2) == 0 && at(3) == 0)) return FileForm::kUtf16Le;
  return FileForm::kBytes;
}

// The lines of a file as the copy counts them, each as the file's bytes (without the mark, CRs
// dropped). UTF-16 text is counted unit by unit, and a last odd byte is one more character of
// text (unless a Ctrl-Z came before it): it joins the last line, or makes one of its own after an
// LF.
inline std::vector<std::string> linesOfFile(std::string_view file) {
  const FileForm form = formOf(file);
  if (form == FileForm::kBytes) return linesOf(std::string(file));
  const bool bigEndian = form == FileForm::kUtf16Be;
  const std::string_view text = file.substr(2);
  const std::u16string units = unitsOf(text, bigEndian);
  std::vector<std::string> lines;
  for (const std::u16string& line : linesOf(units)) lines.push_back(utf16Bytes(line, bigEndian));
  if (text.size() % 2 == 1 && units.find(u'\x1A') == std::u16string::npos) {
    if (lines.empty() || lines.back().ends_with(utf16Bytes(u"\n", bigEndian))) lines.emplace_back();
    lines.back() += text.back();
  }
  return lines;
}

// The bytes that the copy of lines first..last of a file writes: the lines of linesOfFile(), each
// LF as CR LF; in UTF-16 text led by the mark when anything is written.
inline std::string copyOfFile(std::string_view file, std::int64_t first, std::int64_t last) {
  const std::vector<std::string> lines = linesOfFile(file);
  const FileForm form = formOf(file);
  if (form == FileForm::kBytes) return copyOfLines(lines, first, last);
  const bool bigEndian = form == FileForm::kUtf16Be;
  std::string out;
  for (std::int64_t number = std::max<std::int64_t>(first, 1);
       number <= std::min<std::int64_t>(last, static_cast<std::int64_t>(lines.size())); ++number) {
    // The line's units with each LF as CR LF; the odd byte, if it is this line's, stays last.
    const std::string& line = lines[static_cast<std::size_t>(number - 1)];
    const std::size_t whole = line.size() - line.size() % 2;
    out += utf16Bytes(withCrLf(unitsOf(line.substr(0, whole), bigEndian)), bigEndian) + line.substr(whole);
  }
  return out.empty() ? out : utf16Bytes(u"", bigEndian, true) + out;
}

}  // namespace pelkavorsin::model
