// The characters of a text as both streams see them: bytes, or UTF-16 units in the text's byte
// order. Each says how wide a character is, how an LF or a CR is found and told, and runs the
// kernels of its width; the reader's course over lines and the writer's two courses are written
// once over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textfile/scan/kernels.h"
#include "textfile/stream_support.h"

namespace pelkavorsin {

// Characters of W bytes: bytes (1), found with memchr, or 16-bit units (2), compared as marks
// gives them.
template <std::size_t W>
struct TextChars {
  static constexpr std::size_t kWidth = W;  // bytes a character
  scan::LineMarks marks = scan::kByteMarks;

  const char* findLineFeed(const char* from, const char* end) const {
    if constexpr (W == 1) {
      return streams::findByte(from, end, '\n');
    } else {
      return streams::findUnit(from, end, marks.lineFeed);
    }
  }
  const char* findCarriageReturn(const char* from, const char* end) const {
    if constexpr (W == 1) {
      return streams::findByte(from, end, '\r');
    } else {
      return streams::findUnit(from, end, marks.carriageReturn);
    }
  }
  bool isLineFeed(const char* at) const {
    if constexpr (W == 1) {
      return *at == '\n';
    } else {
      return streams::isUnit(at, marks.lineFeed);
    }
  }
  bool isCarriageReturn(const char* at) const {
    if constexpr (W == 1) {
      return *at == '\r';
    } else {
      return streams::isUnit(at, marks.carriageReturn);
    }
  }
  // Writes CR LF, the file's line end, at `to` (2 * kWidth bytes).
  void lineEnd(char* to) const {
    if constexpr (W == 1) {
      to[0] = '\r';
      to[1] = '\n';
    } else {
      std::memcpy(to, &marks.carriageReturn, 2);
      std::memcpy(to + 2, &marks.lineFeed, 2);
    }
  }

  // The characters in [from, end).
  static std::size_t count(const char* from, const char* end) { return static_cast<std::size_t>(end - from) / W; }

  // Runs the kernel for this width (scan::Kernels) on the arguments given, which begin with the
  // data and its count of characters, and these characters' marks.
  template <class Signature, class... Args>
  auto run(const scan::Kernel<Signature>& kernel, Args... args) const {
    return kernel.template forWidth<W>()(args..., marks);
  }
};

using ByteText = TextChars<1>;
using UnitText = TextChars<2>;

}  // namespace pelkavorsin
