// WTF-8 and UTF-16.
#include "platform/wide_text.h"

namespace pelkavorsin::sys {
namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The lowest and highest second byte of a sequence led by lead (the others are 80-BF), and its
// length; 0 for a byte that leads nothing.
struct Lead {
  std::size_t length;
  unsigned char low, high;
};
Lead leadOf(unsigned char b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};  // ED A0-BF: a surrogate, which WTF-8 allows
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The code point of the sequence of the given length at text[0], which must be complete and valid.
char32_t decode(const unsigned char* s, std::size_t length) {
  switch (length) {
    case 1:
      return s[0];
    case 2:
      return static_cast<char32_t>((s[0] & 0x1F) << 6 | (s[1] & 0x3F));
    case 3:
      return static_cast<char32_t>((s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
    default:
      return static_cast<char32_t>((s[0] & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F));
  }
}

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the valid sequence at the start of text, or 0 when none is there.
std::size_t sequenceAt(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const Lead lead = leadOf(s[0]);
  if (lead.length == 0 || lead.length > text.size()) return 0;
  if (lead.length > 1 && (s[1] < lead.low || s[1] > lead.high)) return 0;
  for (std::size_t k = 2; k < lead.length; ++k) {
    if (!isContinuation(s[k])) return 0;
  }
  return lead.length;
}

}  // namespace

std::size_t appendUtf16(std::string_view text, std::u16string& out) {
  std::size_t at = 0;
  bool afterHighSurrogate = false;
  while (at < text.size()) {
    const std::size_t length = sequenceAt(text.substr(at));
    if (length == 0) break;
    const char32_t c = decode(reinterpret_cast<const unsigned char*>(text.data() + at), length);
    // A pair must be written as one four-byte sequence, so that each name has one spelling.
    if (afterHighSurrogate && isLowSurrogate(c)) break;
    afterHighSurrogate = isHighSurrogate(c);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    at += length;
  }
  return at;
}

bool endsInPartialSequence(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data() + text.size() - back);
    if (isContinuation(s[0])) continue;
    const Lead lead = leadOf(s[0]);
    if (lead.length <= back) return false;
    return back == 1 || (s[1] >= lead.low && s[1] <= lead.high);
  }
  return false;
}

std::string wtf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool isUtf8(std::string_view text) {
  std::u16string units;
  if (appendUtf16(text, units) != text.size()) return false;
  // WTF-8 differs from UTF-8 only in its three-byte surrogates, ED A0-BF (ED is never a
  // continuation byte, so every ED here leads a sequence).
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) return false;
  }
  return true;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    units += isContinuation(b) ? 0u : (b >= 0xF0 && b <= 0xF4 ? 2u : 1u);
  }
  return units;
}

}  // namespace pelkavorsin::sys
