// What the x86-64 kernel sets share: the sets themselves, whether this processor runs each, and
// the bookkeeping of their vector loops.
#pragma once

#include <bit>
#include <cstdint>

#include "textfile/scan/kernels.h"

namespace pelkavorsin::scan {

// The AVX2 set, and whether this processor has AVX2, BMI1 and POPCNT.
const Kernels& avx2Kernels();
bool runsAvx2();
// The AVX-512 set, which counts with the AVX2 kernels, and whether this processor has what both
// need: AVX-512 BW, VL and VBMI2, BMI2, and AVX2's.
const Kernels& avx512Kernels();
bool runsAvx512();

// The pairing of CR and LF, found from compare bits a step at a time, `bits` bits a step and
// `per` bits a character: the text is paired when the LF bits are the CR bits
// moved on by one character, from step to step too.
struct Pairing {
  std::uint64_t lineFeedBits = 0, unpaired = 0, crs = 0, afterCr = 0;

  void step(std::uint64_t crBits, std::uint64_t lfBits, unsigned bits, unsigned per) {
    const std::uint64_t all = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    unpaired |= (lfBits ^ (crBits << per | afterCr)) & all;
    afterCr = crBits >> (bits - per);
    crs |= crBits;
    lineFeedBits += static_cast<std::uint64_t>(std::popcount(lfBits));
  }

  // The survey of the whole block, given that of its rest from `at` characters on, whose pairing
  // restPaired was found with afterCr.
  BlockSurvey joined(BlockSurvey rest, bool restPaired, std::size_t at, unsigned per) const {
    rest.crLfPaired = unpaired == 0 && restPaired;
    rest.textEnd += at;
    rest.hasCarriageReturn = rest.hasCarriageReturn || crs != 0;
    rest.lineFeeds += lineFeedBits / per;
    return rest;
  }
};

}  // namespace pelkavorsin::scan
