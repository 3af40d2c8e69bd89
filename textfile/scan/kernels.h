// The table of scanning kernels under the text streams: counting line ends, writing LF as CR LF
// and dropping CRs, each kernel for text of bytes and for UTF-16 text of 16-bit units in either byte order.
// A kernel set fills one table; registry.h lists the sets and says which one is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelkavorsin::scan {

// The LF and CR characters of a text and its CR LF pairs.
struct LineCounts {
  std::uint64_t lineFeeds = 0;
  std::uint64_t carriageReturns = 0;
  std::uint64_t crLfPairs = 0;  // CR directly followed by LF

  // In the file's form: every CR stands right before an LF, and every LF right after a CR.
  bool inFileForm() const { return carriageReturns == lineFeeds && crLfPairs == lineFeeds; }
};

// What a fresh block holds: where its text ends (at the first Ctrl-Z, or its size), whether a CR
// stands before that end, and how many LFs, in characters.
struct BlockSurvey {
  std::size_t textEnd = 0;
  bool hasCarriageReturn = false;
  std::uint64_t lineFeeds = 0;
  // From Kernels::surveyPaired only: the text is already in the file's form, every CR directly
  // followed by an LF and every LF directly after a CR.
  bool crLfPaired = false;
};

// How far Kernels::expandUpToCr got (it converts up to the first CR or Ctrl-Z, which the careful
// path takes over), or Kernels::convertLineEnds (up to the first Ctrl-Z, or just past the LF that
// ends a range).
struct Expansion {
  std::size_t taken = 0;    // characters passed over: converted, or CRs dropped
  std::size_t written = 0;  // bytes written for them
  std::uint64_t lineFeeds = 0;
};

// What one conversion did, followed by what a second did with the characters after it.
inline Expansion followedBy(Expansion first, Expansion rest) {
  return {first.taken + rest.taken, first.written + rest.written, first.lineFeeds + rest.lineFeeds};
}

// The three characters the kernels look for, each as a load of its bytes gives it on this
// processor: a byte, or a 16-bit unit of UTF-16 text in its byte order, so that the same unit
// kernels serve both byte orders on any processor.
struct LineMarks {
  std::uint16_t lineFeed, carriageReturn, ctrlZ;
};

inline constexpr LineMarks kByteMarks = {'\n', '\r', 0x1A};

// The marks of UTF-16 text in big-endian (FE FF) or little-endian (FF FE) byte order.
inline LineMarks unitMarks(bool bigEndian) {
  auto unit = [bigEndian](unsigned char c) {
    const unsigned char bytes[2] = {bigEndian ? static_cast<unsigned char>(0) : c,
                                    bigEndian ? c : static_cast<unsigned char>(0)};
    std::uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
  };
  return {unit('\n'), unit('\r'), unit(0x1A)};
}

// The marks that a kernel for characters of W bytes compares: for bytes always kByteMarks, a
// constant the compiler can fold into the kernel's loops.
template <std::size_t W>
constexpr LineMarks comparedAs(LineMarks marks) {
  return W == 1 ? kByteMarks : marks;
}

// Bytes that Kernels::expandLineFeeds, expandUpToCr and convertLineEnds may write past their result, so their output
// buffer must have this many to spare: the wide sets store whole vectors.
inline constexpr std::size_t kExpandSlack = 128;

// The kernels' signatures. Each takes `count` characters at data (bytes, or 16-bit units at any
// alignment), compared as marks gives them; the byte kernels take kByteMarks.
//
// Where the text ends (the first Ctrl-Z), whether it holds a CR before that, and its LFs; and for
// Kernels::surveyPaired, whether it is in the file's form too.
using SurveyKernel = BlockSurvey(const char* data, std::size_t count, LineMarks marks);
// The LFs.
using CountKernel = std::uint64_t(const char* data, std::size_t count, LineMarks marks);
// The LFs, the CRs and the CR LF pairs.
using CountLineEndsKernel = LineCounts(const char* data, std::size_t count, LineMarks marks);
// Writes the characters to dst with every LF as CR LF and returns the bytes that make up the
// result. dst must hold 2 * (the bytes of the characters) + kExpandSlack bytes; the bytes past the
// result are scratch.
using ExpandKernel = std::size_t(const char* src, std::size_t count, char* dst, LineMarks marks);
// The same up to the first CR or Ctrl-Z, with the LFs converted. dst as for ExpandKernel.
using ExpandUpToCrKernel = Expansion(const char* src, std::size_t count, char* dst, LineMarks marks);
// The place of the first character that breaks the file's form: a CR not directly followed by an
// LF (the last character too, if it is a CR), or an LF not directly after a CR (the first too, if
// it is an LF); count if none does.
using FindUnpairedKernel = std::size_t(const char* data, std::size_t count, LineMarks marks);
// Writes the characters to dst with every CR dropped and every LF as CR LF, up to the first Ctrl-Z,
// and stops right after the lineFeedLimit-th LF (if it comes), so that what it wrote is exactly
// what a copy of that many more lines wants: the caller commits `written` whether the range ends
// there or not. Returns the characters passed over (the CRs dropped among them), the bytes written
// and the LFs; no limit (0) converts nothing. dst as for ExpandKernel.
using ConvertKernel = Expansion(const char* src, std::size_t count, char* dst, std::uint64_t lineFeedLimit,
                                LineMarks marks);

// One kernel of a set, for each width of character: bytes (1) and 16-bit units (2).
template <class Signature>
struct Kernel {
  Signature* bytes;
  Signature* units;

  template <std::size_t W>
  Signature* forWidth() const {
    static_assert(W == 1 || W == 2);
    if constexpr (W == 1) {
      return bytes;
    } else {
      return units;
    }
  }
};

struct Kernels {
  const char* name;  // as the registry, the tests and the benchmark name the set
  Kernel<SurveyKernel> survey;
  // One pass over a block of a CR LF file that is being copied: survey, and crLfPaired.
  Kernel<SurveyKernel> surveyPaired;
  Kernel<CountKernel> countLineFeeds;
  Kernel<CountLineEndsKernel> countLineEnds;
  Kernel<ExpandKernel> expandLineFeeds;
  // One pass over a block of an LF file that is being copied.
  Kernel<ExpandUpToCrKernel> expandUpToCr;
  // One pass over a block whose CRs are not all in CR LF pairs (CR CR LF, CR alone, a stray CR).
  Kernel<ConvertKernel> convertLineEnds;
  // The stray CRs and lone LFs of a block of a CR LF file, between which it goes out as it is.
  Kernel<FindUnpairedKernel> findUnpaired;
};

// The table of a set whose kernels are written once over the character width, as the static
// functions of Set<1> (bytes) and Set<2> (units).
template <template <std::size_t> class Set>
constexpr Kernels tableOf(const char* name) {
  return {name,
          {Set<1>::survey, Set<2>::survey},
          {Set<1>::surveyPaired, Set<2>::surveyPaired},
          {Set<1>::countLineFeeds, Set<2>::countLineFeeds},
          {Set<1>::countLineEnds, Set<2>::countLineEnds},
          {Set<1>::expandLineFeeds, Set<2>::expandLineFeeds},
          {Set<1>::expandUpToCr, Set<2>::expandUpToCr},
          {Set<1>::convertLineEnds, Set<2>::convertLineEnds},
          {Set<1>::findUnpaired, Set<2>::findUnpaired}};
}

}  // namespace pelkavorsin::scan
