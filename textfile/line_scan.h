// The scanning kernels under the text streams: counting line ends and writing LF as CR LF, for
// text of bytes and for UTF-16 text of 16-bit units in either byte order. Each comes in a
// portable form and, where the processor has them, in forms that use wider vector instructions;
// the widest one this processor can run is chosen once, at first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pelkavorsin::scan {

struct LineBytes {
  std::uint64_t lineFeeds = 0;
  std::uint64_t carriageReturns = 0;
  std::uint64_t crLfPairs = 0;  // CR directly followed by LF

  // In the file's form: every CR stands right before an LF, and every LF right after a CR.
  bool inFileForm() const { return carriageReturns == lineFeeds && crLfPairs == lineFeeds; }
};

// What a fresh block holds: where its text ends (at the first Ctrl-Z byte, 0x1A, or its size),
// whether a CR stands before that end, and how many LFs. For units, textEnd counts units.
struct BlockSurvey {
  std::size_t textEnd = 0;
  bool hasCarriageReturn = false;
  std::uint64_t lineFeeds = 0;
  // From surveyPairedBlock() and surveyPairedUnits() only: the text is already in the file's form,
  // every CR directly followed by an LF and every LF directly after a CR.
  bool crLfPaired = false;
};

// How far expandUpToCr() and expandUnitsUpToCr() got: they convert up to the first CR or
// Ctrl-Z, which the careful path takes over.
struct Expansion {
  std::size_t taken = 0;    // bytes (units) converted: all of them, or those before the first CR or Ctrl-Z
  std::size_t written = 0;  // bytes written for them
  std::uint64_t lineFeeds = 0;
};

// The units of UTF-16 text that the kernels look for, each as a 16-bit load of its two bytes gives
// it on this processor, so the same kernels serve both byte orders on any processor.
struct UnitOrder {
  std::uint16_t lineFeed, carriageReturn, ctrlZ;
};

// The units of UTF-16 text in big-endian (FE FF) or little-endian (FF FE) byte order.
inline UnitOrder unitOrder(bool bigEndian) {
  auto unit = [bigEndian](unsigned char c) {
    const unsigned char bytes[2] = {bigEndian ? static_cast<unsigned char>(0) : c,
                                    bigEndian ? c : static_cast<unsigned char>(0)};
    std::uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
  };
  return {unit('\n'), unit('\r'), unit(0x1A)};
}

// Bytes that expandLineFeeds() and expandUnitLineFeeds() may write past their result, so their
// output buffer must have this many to spare: the wide forms store whole vectors.
inline constexpr std::size_t kExpandSlack = 128;

struct Kernels {
  const char* name;
  // Where the text of [data, data + size) ends, whether it holds a CR, and its LFs.
  BlockSurvey (*surveyBlock)(const char* data, std::size_t size);
  // The LF bytes in [data, data + size).
  std::uint64_t (*countLineFeeds)(const char* data, std::size_t size);
  // The LF and CR bytes and CR LF pairs in [data, data + size).
  LineBytes (*countLineBytes)(const char* data, std::size_t size);
  // Writes [src, src + size) to dst with every LF as CR LF and returns the bytes that make up the
  // result. dst must hold 2 * size + kExpandSlack bytes; the bytes past the result are scratch.
  std::size_t (*expandLineFeeds)(const char* src, std::size_t size, char* dst);
  // One pass over a block of a CR LF file that is being copied: surveyBlock(), and whether the text
  // is already in the file's form (crLfPaired).
  BlockSurvey (*surveyPairedBlock)(const char* data, std::size_t size);
  // One pass over a block of an LF file that is being copied: expandLineFeeds() and the LFs
  // converted, up to the first CR or Ctrl-Z byte. dst as for expandLineFeeds().
  Expansion (*expandUpToCr)(const char* src, std::size_t size, char* dst);

  // The same for `units` 16-bit units at data (2 * units bytes, at any alignment), compared in
  // the byte order of order. Where the text of the block ends (the first Ctrl-Z unit), in units.
  BlockSurvey (*surveyUnits)(const char* data, std::size_t units, UnitOrder order);
  // The LF units.
  std::uint64_t (*countUnitLineFeeds)(const char* data, std::size_t units, UnitOrder order);
  // The LF and CR units and CR LF unit pairs.
  LineBytes (*countUnitLineBytes)(const char* data, std::size_t units, UnitOrder order);
  // Writes the units to dst with every LF unit as CR LF units and returns the bytes that make up
  // the result. dst must hold 4 * units + kExpandSlack bytes.
  std::size_t (*expandUnitLineFeeds)(const char* src, std::size_t units, char* dst, UnitOrder order);
  // surveyPairedBlock() and expandUpToCr() for units; taken counts units.
  BlockSurvey (*surveyPairedUnits)(const char* data, std::size_t units, UnitOrder order);
  Expansion (*expandUnitsUpToCr)(const char* src, std::size_t units, char* dst, UnitOrder order);
};

// Every set this processor can run, the portable one first, then wider ones.
std::vector<const Kernels*> kernelsForThisMachine();

// kernelsForThisMachine() and the portable set's other form (for tests, fuzzing and the benchmark,
// which run every set this processor can).
std::vector<const Kernels*> everyKernelSet();

// The set in use: the widest one this processor can run, unless chooseKernels() said otherwise.
const Kernels& activeKernels();

// Uses kernels from now on (for tests, fuzzing and the benchmark, which run every set).
void chooseKernels(const Kernels& kernels);

}  // namespace pelkavorsin::scan
