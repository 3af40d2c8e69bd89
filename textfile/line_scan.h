// The byte-scanning kernels under the text streams: counting line ends and writing LF as CR LF.
// Each comes in a portable form and, where the processor has them, in forms that use wider vector
// instructions; the widest one this processor can run is chosen once, at first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelkavorsin::scan {

struct LineBytes {
  std::uint64_t lineFeeds = 0;
  std::uint64_t carriageReturns = 0;
  std::uint64_t crLfPairs = 0;  // CR directly followed by LF
};

// What a fresh block holds: where its text ends (at the first Ctrl-Z byte, 0x1A, or its size),
// whether a CR stands before that end, and how many LFs.
struct BlockMarks {
  std::size_t textEnd = 0;
  bool hasCarriageReturn = false;
  std::uint64_t lineFeeds = 0;
};

// Bytes that expandLineFeeds() may write past its result, so its output buffer must have this
// many to spare: the wide forms store whole vectors.
inline constexpr std::size_t kExpandSlack = 128;

struct Kernels {
  const char* name;
  // Where the text of [data, data + size) ends, whether it holds a CR, and its LFs.
  BlockMarks (*markBlock)(const char* data, std::size_t size);
  // The LF bytes in [data, data + size).
  std::uint64_t (*countLineFeeds)(const char* data, std::size_t size);
  // The LF and CR bytes and CR LF pairs in [data, data + size).
  LineBytes (*countLineBytes)(const char* data, std::size_t size);
  // Writes [src, src + size) to dst with every LF as CR LF and returns the bytes that make up the
  // result. dst must hold 2 * size + kExpandSlack bytes; the bytes past the result are scratch.
  std::size_t (*expandLineFeeds)(const char* src, std::size_t size, char* dst);
};

// Every set this processor can run, the portable one first, then wider ones.
std::vector<const Kernels*> kernelsForThisMachine();

// The set in use: the widest one this processor can run, unless chooseKernels() said otherwise.
const Kernels& activeKernels();

// Uses kernels from now on (for tests, fuzzing and the benchmark, which run every set).
void chooseKernels(const Kernels& kernels);

}  // namespace pelkavorsin::scan
