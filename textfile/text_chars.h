// The characters of a text as both streams see them: bytes, or UTF-16 units in the text's byte
// order. Each kind says how wide a character is, how an LF or a CR is found and told, and which
// kernels count and convert it; the reader's course over lines and the writer's two courses are
// written once over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textfile/line_scan.h"
#include "textfile/stream_support.h"

namespace pelkavorsin {

// Bytes, found with memchr.
struct ByteText {
  static constexpr std::size_t kWidth = 1;  // bytes a character

  const char* findLineFeed(const char* from, const char* end) const { return streams::findByte(from, end, '\n'); }
  const char* findCarriageReturn(const char* from, const char* end) const { return streams::findByte(from, end, '\r'); }
  bool isLineFeed(const char* at) const { return *at == '\n'; }
  bool isCarriageReturn(const char* at) const { return *at == '\r'; }
  // Writes CR LF, the file's line end, at `to` (2 * kWidth bytes).
  void lineEnd(char* to) const {
    to[0] = '\r';
    to[1] = '\n';
  }

  std::uint64_t countLineFeeds(const scan::Kernels& kernels, const char* from, const char* end) const {
    return kernels.countLineFeeds(from, static_cast<std::size_t>(end - from));
  }
  scan::LineBytes countLineBytes(const scan::Kernels& kernels, const char* from, const char* end) const {
    return kernels.countLineBytes(from, static_cast<std::size_t>(end - from));
  }
  // The one-pass conversion of text read: up to the first CR or Ctrl-Z (scan::Kernels).
  scan::Expansion expandUpToCr(const scan::Kernels& kernels, const char* from, std::size_t count, char* to) const {
    return kernels.expandUpToCr(from, count, to);
  }
  // count characters with each LF as CR LF; the bytes written.
  std::size_t expandLineFeeds(const scan::Kernels& kernels, const char* from, std::size_t count, char* to) const {
    return kernels.expandLineFeeds(from, count, to);
  }
};

// UTF-16 units in the byte order of order.
struct UnitText {
  static constexpr std::size_t kWidth = 2;
  scan::UnitOrder order;

  static std::size_t units(const char* from, const char* end) { return static_cast<std::size_t>(end - from) / 2; }
  const char* findLineFeed(const char* from, const char* end) const {
    return streams::findUnit(from, end, order.lineFeed);
  }
  const char* findCarriageReturn(const char* from, const char* end) const {
    return streams::findUnit(from, end, order.carriageReturn);
  }
  bool isLineFeed(const char* at) const { return streams::isUnit(at, order.lineFeed); }
  bool isCarriageReturn(const char* at) const { return streams::isUnit(at, order.carriageReturn); }
  void lineEnd(char* to) const {
    std::memcpy(to, &order.carriageReturn, 2);
    std::memcpy(to + 2, &order.lineFeed, 2);
  }

  std::uint64_t countLineFeeds(const scan::Kernels& kernels, const char* from, const char* end) const {
    return kernels.countUnitLineFeeds(from, units(from, end), order);
  }
  scan::LineBytes countLineBytes(const scan::Kernels& kernels, const char* from, const char* end) const {
    return kernels.countUnitLineBytes(from, units(from, end), order);
  }
  scan::Expansion expandUpToCr(const scan::Kernels& kernels, const char* from, std::size_t count, char* to) const {
    return kernels.expandUnitsUpToCr(from, count, to, order);
  }
  std::size_t expandLineFeeds(const scan::Kernels& kernels, const char* from, std::size_t count, char* to) const {
    return kernels.expandUnitLineFeeds(from, count, to, order);
  }
};

}  // namespace pelkavorsin
