// The kernel set for x86-64 processors with AVX2. Each function is compiled for these instructions
// alone and is only called once the processor has said it has them, so the program still runs, on
// the portable set, on any x86-64 processor.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "textfile/line_scan_portable.h"
#include "textfile/line_scan_x86.h"

namespace pelkavorsin::scan {
namespace {

#define PELKAVORSIN_AVX2 [[gnu::target("avx2,bmi,popcnt")]]

// What the vector loops leave over at the end is counted by the portable set; a CR LF pair
// across the boundary was counted by the loop, which looks one byte ahead.
LineBytes plus(LineBytes a, LineBytes b) {
  return {a.lineFeeds + b.lineFeeds, a.carriageReturns + b.carriageReturns, a.crLfPairs + b.crLfPairs};
}

// ---- AVX2: 32 bytes at a time.

// Adds the 32 byte counters of counts (each at most 255) to total.
PELKAVORSIN_AVX2 std::uint64_t addCounters(std::uint64_t total, __m256i counts) {
  // Summed in registers: no vector goes through the stack, which Windows aligns to 16 bytes only.
  const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
  const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const __m128i sum = _mm_add_epi64(pair, _mm_unpackhi_epi64(pair, pair));
  return total + static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
}

// Ctrl-Z, CR and LF in one pass over a fresh block: the two memchr calls this replaced took 11 %
// of a whole-file copy, and a separate count another 8 % of a late range. From the 64-byte step
// that holds a Ctrl-Z on, the rest of the block goes to the portable form.
PELKAVORSIN_AVX2 BlockSurvey surveyBlockAvx2(const char* data, std::size_t size) {
  const __m256i ctrlZ = _mm256_set1_epi8(0x1A), cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  std::uint64_t lineFeeds = 0;
  __m256i crs = _mm256_setzero_si256();
  std::size_t i = 0;
  bool ctrlZAhead = false;
  while (!ctrlZAhead && size - i >= 64) {
    const std::size_t rounds = std::min<std::size_t>((size - i) / 64, 255);  // byte counters hold 255
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 64) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
      const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(v, ctrlZ), _mm256_cmpeq_epi8(w, ctrlZ));
      if (!_mm256_testz_si256(ends, ends)) {
        ctrlZAhead = true;
        break;
      }
      crs = _mm256_or_si256(crs, _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(w, cr)));
      a = _mm256_sub_epi8(a, _mm256_cmpeq_epi8(v, lf));
      b = _mm256_sub_epi8(b, _mm256_cmpeq_epi8(w, lf));
    }
    lineFeeds = addCounters(addCounters(lineFeeds, a), b);
  }
  BlockSurvey survey = portableKernels().surveyBlock(data + i, size - i);
  survey.textEnd += i;
  survey.hasCarriageReturn = survey.hasCarriageReturn || !_mm256_testz_si256(crs, crs);
  survey.lineFeeds += lineFeeds;
  return survey;
}

// The bits of the 64 bytes in v and w that equal c, the first byte lowest.
PELKAVORSIN_AVX2 std::uint64_t bitsOf(__m256i v, __m256i w, __m256i c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, c))) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(w, c)))} << 32;
}

// surveyBlockAvx2 and the pairing in one pass, 64 bytes a step with a bit for each byte: the text
// is paired when the LF bits are the CR bits moved on by one byte. From the step that holds a
// Ctrl-Z on, and for the last bytes, the portable forms finish, told whether a CR came before.
PELKAVORSIN_AVX2 BlockSurvey surveyPairedBlockAvx2(const char* data, std::size_t size) {
  const __m256i ctrlZ = _mm256_set1_epi8(0x1A), cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  Pairing pairing;
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(v, ctrlZ), _mm256_cmpeq_epi8(w, ctrlZ));
    if (!_mm256_testz_si256(ends, ends)) break;
    pairing.step(bitsOf(v, w, cr), bitsOf(v, w, lf), 64, 1);
  }
  const BlockSurvey rest = portableKernels().surveyBlock(data + i, size - i);
  return pairing.joined(rest, crLfPairedFrom(data + i, rest.textEnd, pairing.afterCr != 0), i, 1);
}

PELKAVORSIN_AVX2 std::uint64_t countLineFeedsAvx2(const char* data, std::size_t size) {
  // Byte counters, summed into 64-bit lanes before they can overflow (255 rounds).
  const __m256i lf = _mm256_set1_epi8('\n');
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (size - i >= 64) {
    const std::size_t rounds = std::min<std::size_t>((size - i) / 64, 255);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 64) {
      a = _mm256_sub_epi8(a, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)), lf));
      b = _mm256_sub_epi8(b,
                          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32)), lf));
    }
    total = addCounters(addCounters(total, a), b);
  }
  return total + portableKernels().countLineFeeds(data + i, size - i);
}

PELKAVORSIN_AVX2 LineBytes countLineBytesAvx2(const char* data, std::size_t size) {
  // Byte counters, as in countLineFeedsAvx2; the pairs look one byte ahead.
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  LineBytes total;
  std::size_t i = 0;
  while (i + 33 <= size) {
    const std::size_t rounds = std::min<std::size_t>((size - i - 1) / 32, 255);
    __m256i lfs = _mm256_setzero_si256(), crs = _mm256_setzero_si256(), pairs = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
      const __m256i isCr = _mm256_cmpeq_epi8(v, cr);
      lfs = _mm256_sub_epi8(lfs, _mm256_cmpeq_epi8(v, lf));
      crs = _mm256_sub_epi8(crs, isCr);
      pairs = _mm256_sub_epi8(pairs, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lf)));
    }
    total.lineFeeds = addCounters(total.lineFeeds, lfs);
    total.carriageReturns = addCounters(total.carriageReturns, crs);
    total.crLfPairs = addCounters(total.crLfPairs, pairs);
  }
  return plus(total, portableKernels().countLineBytes(data + i, size - i));
}

// Stores the 32 bytes v, loaded from src, whole at out, then, for each LF in them (lfs, a bit for
// each byte where an LF begins), a CR of W bytes in its place and their rest again W bytes further
// on. The rest is loaded from src, up to 63 bytes on. Returns the end of what it wrote.
//
// The first LF goes without a branch: with none, its place is the step's end, where the stores
// land in what the next step writes over. A branch per LF, as this had before, was missed about
// every other step of short lines: reading and converting 512 MiB of LF lines took 113 ms against
// 40 ms for the read alone, and takes 78 ms against 41 ms so. The first two without a branch took
// 84 ms: the stores cost more than the branch that a second LF in 32 bytes takes.
template <std::size_t W>
PELKAVORSIN_AVX2 char* expandStepAvx2(const char* src, __m256i v, std::uint32_t lfs, char* out,
                                      std::uint16_t carriageReturn) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
  const auto first = static_cast<unsigned>(std::countr_zero(std::uint64_t{lfs} | std::uint64_t{1} << 32));
  std::memcpy(out + first, &carriageReturn, W);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first + W),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + first)));
  out += W * static_cast<std::size_t>(lfs != 0);
  for (lfs &= lfs - 1; lfs != 0; lfs &= lfs - 1) {
    const auto at = static_cast<unsigned>(std::countr_zero(lfs));
    std::memcpy(out + at, &carriageReturn, W);
    out += W;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + at)));
  }
  return out + 32;
}

// 32 bytes a step (expandStepAvx2), which loads from 64 bytes: the loop stops 64 bytes before the
// end; the portable form does the last bytes.
PELKAVORSIN_AVX2 std::size_t expandLineFeedsAvx2(const char* src, std::size_t size, char* dst) {
  const __m256i lf = _mm256_set1_epi8('\n');
  char* out = dst;
  std::size_t i = 0;
  for (; i + 64 <= size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
    out = expandStepAvx2<1>(src + i, v, lfs, out, '\r');
  }
  return static_cast<std::size_t>(out - dst) + portableKernels().expandLineFeeds(src + i, size - i, out);
}

// expandLineFeedsAvx2, stopping at the 32-byte step that holds a CR or Ctrl-Z; the portable form
// finds it, and does the last bytes.
PELKAVORSIN_AVX2 Expansion expandUpToCrAvx2(const char* src, std::size_t size, char* dst) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), ctrlZ = _mm256_set1_epi8(0x1A);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 64 <= size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, ctrlZ));
    if (!_mm256_testz_si256(stops, stops)) break;
    auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    out = expandStepAvx2<1>(src + i, v, lfs, out, '\r');
  }
  const Expansion rest = portableKernels().expandUpToCr(src + i, size - i, out);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, rest);
}

// ---- AVX2 for 16-bit units: 16 units at a time. The counters are 16-bit lanes, summed before
// they could pass the 32767 that _mm256_madd_epi16 reads as signed.

PELKAVORSIN_AVX2 std::uint64_t addUnitCounters(std::uint64_t total, __m256i counts) {
  const __m256i sums = _mm256_madd_epi16(counts, _mm256_set1_epi16(1));  // 8 sums of 32 bits
  const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const __m128i two = _mm_add_epi32(four, _mm_unpackhi_epi64(four, four));
  const __m128i one = _mm_add_epi32(two, _mm_shuffle_epi32(two, 1));
  return total + static_cast<std::uint32_t>(_mm_cvtsi128_si32(one));
}

PELKAVORSIN_AVX2 __m256i unitsOf(std::uint16_t unit) { return _mm256_set1_epi16(static_cast<short>(unit)); }

PELKAVORSIN_AVX2 __m256i loadUnits(const char* data, std::size_t i) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 2 * i));
}

// As surveyBlockAvx2, 32 units a step: from the step that holds a Ctrl-Z unit on, the rest of the
// block goes to the portable form.
PELKAVORSIN_AVX2 BlockSurvey surveyUnitsAvx2(const char* data, std::size_t units, UnitOrder order) {
  const __m256i ctrlZ = unitsOf(order.ctrlZ), cr = unitsOf(order.carriageReturn), lf = unitsOf(order.lineFeed);
  std::uint64_t lineFeeds = 0;
  __m256i crs = _mm256_setzero_si256();
  std::size_t i = 0;
  bool ctrlZAhead = false;
  while (!ctrlZAhead && units - i >= 32) {
    const std::size_t rounds = std::min<std::size_t>((units - i) / 32, 255);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 32) {
      const __m256i v = loadUnits(data, i), w = loadUnits(data, i + 16);
      const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi16(v, ctrlZ), _mm256_cmpeq_epi16(w, ctrlZ));
      if (!_mm256_testz_si256(ends, ends)) {
        ctrlZAhead = true;
        break;
      }
      crs = _mm256_or_si256(crs, _mm256_or_si256(_mm256_cmpeq_epi16(v, cr), _mm256_cmpeq_epi16(w, cr)));
      a = _mm256_sub_epi16(a, _mm256_cmpeq_epi16(v, lf));
      b = _mm256_sub_epi16(b, _mm256_cmpeq_epi16(w, lf));
    }
    lineFeeds = addUnitCounters(addUnitCounters(lineFeeds, a), b);
  }
  BlockSurvey survey = portableKernels().surveyUnits(data + 2 * i, units - i, order);
  survey.textEnd += i;
  survey.hasCarriageReturn = survey.hasCarriageReturn || !_mm256_testz_si256(crs, crs);
  survey.lineFeeds += lineFeeds;
  return survey;
}

// The bits of the 32 units in v and w that equal c, two for each unit, the first unit lowest.
PELKAVORSIN_AVX2 std::uint64_t unitBitsOf(__m256i v, __m256i w, __m256i c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, c))) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(w, c)))} << 32;
}

// As surveyPairedBlockAvx2, 32 units a step with two bits for each unit.
PELKAVORSIN_AVX2 BlockSurvey surveyPairedUnitsAvx2(const char* data, std::size_t units, UnitOrder order) {
  const __m256i ctrlZ = unitsOf(order.ctrlZ), cr = unitsOf(order.carriageReturn), lf = unitsOf(order.lineFeed);
  Pairing pairing;
  std::size_t i = 0;
  for (; units - i >= 32; i += 32) {
    const __m256i v = loadUnits(data, i), w = loadUnits(data, i + 16);
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi16(v, ctrlZ), _mm256_cmpeq_epi16(w, ctrlZ));
    if (!_mm256_testz_si256(ends, ends)) break;
    pairing.step(unitBitsOf(v, w, cr), unitBitsOf(v, w, lf), 64, 2);
  }
  const BlockSurvey rest = portableKernels().surveyUnits(data + 2 * i, units - i, order);
  const bool restPaired = crLfPairedUnitsFrom(data + 2 * i, rest.textEnd, order, pairing.afterCr != 0);
  return pairing.joined(rest, restPaired, i, 2);
}

PELKAVORSIN_AVX2 std::uint64_t countUnitLineFeedsAvx2(const char* data, std::size_t units, UnitOrder order) {
  const __m256i lf = unitsOf(order.lineFeed);
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (units - i >= 32) {
    const std::size_t rounds = std::min<std::size_t>((units - i) / 32, 255);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 32) {
      a = _mm256_sub_epi16(a, _mm256_cmpeq_epi16(loadUnits(data, i), lf));
      b = _mm256_sub_epi16(b, _mm256_cmpeq_epi16(loadUnits(data, i + 16), lf));
    }
    total = addUnitCounters(addUnitCounters(total, a), b);
  }
  return total + portableKernels().countUnitLineFeeds(data + 2 * i, units - i, order);
}

PELKAVORSIN_AVX2 LineBytes countUnitLineBytesAvx2(const char* data, std::size_t units, UnitOrder order) {
  // The pairs look one unit ahead, so the loop leaves at least one unit to the portable form,
  // which counts a pair across the boundary as its own.
  const __m256i lf = unitsOf(order.lineFeed), cr = unitsOf(order.carriageReturn);
  LineBytes total;
  std::size_t i = 0;
  while (i + 17 <= units) {
    const std::size_t rounds = std::min<std::size_t>((units - i - 1) / 16, 255);
    __m256i lfs = _mm256_setzero_si256(), crs = _mm256_setzero_si256(), pairs = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += 16) {
      const __m256i v = loadUnits(data, i);
      const __m256i next = loadUnits(data, i + 1);
      const __m256i isCr = _mm256_cmpeq_epi16(v, cr);
      lfs = _mm256_sub_epi16(lfs, _mm256_cmpeq_epi16(v, lf));
      crs = _mm256_sub_epi16(crs, isCr);
      pairs = _mm256_sub_epi16(pairs, _mm256_and_si256(isCr, _mm256_cmpeq_epi16(next, lf)));
    }
    total.lineFeeds = addUnitCounters(total.lineFeeds, lfs);
    total.carriageReturns = addUnitCounters(total.carriageReturns, crs);
    total.crLfPairs = addUnitCounters(total.crLfPairs, pairs);
  }
  return plus(total, portableKernels().countUnitLineBytes(data + 2 * i, units - i, order));
}

// As expandLineFeedsAvx2, with a CR unit before each LF unit; the loop stops 32 units before the end.
PELKAVORSIN_AVX2 std::size_t expandUnitLineFeedsAvx2(const char* src, std::size_t units, char* dst, UnitOrder order) {
  const __m256i lf = unitsOf(order.lineFeed);
  char* out = dst;
  std::size_t i = 0;
  for (; i + 32 <= units; i += 16) {
    const __m256i v = loadUnits(src, i);
    auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, lf)));
    out = expandStepAvx2<2>(src + 2 * i, v, lfs & 0x55555555u, out, order.carriageReturn);
  }
  return static_cast<std::size_t>(out - dst) +
         portableKernels().expandUnitLineFeeds(src + 2 * i, units - i, out, order);
}

// expandUnitLineFeedsAvx2, stopping at the step that holds a CR or Ctrl-Z unit.
PELKAVORSIN_AVX2 Expansion expandUnitsUpToCrAvx2(const char* src, std::size_t units, char* dst, UnitOrder order) {
  const __m256i lf = unitsOf(order.lineFeed), cr = unitsOf(order.carriageReturn), ctrlZ = unitsOf(order.ctrlZ);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 32 <= units; i += 16) {
    const __m256i v = loadUnits(src, i);
    const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi16(v, cr), _mm256_cmpeq_epi16(v, ctrlZ));
    if (!_mm256_testz_si256(stops, stops)) break;
    auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, lf)));
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs)) / 2;
    out = expandStepAvx2<2>(src + 2 * i, v, lfs & 0x55555555u, out, order.carriageReturn);
  }
  const Expansion rest = portableKernels().expandUnitsUpToCr(src + 2 * i, units - i, out, order);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, rest);
}

constexpr Kernels kAvx2 = {"avx2",
                           surveyBlockAvx2,
                           countLineFeedsAvx2,
                           countLineBytesAvx2,
                           expandLineFeedsAvx2,
                           surveyPairedBlockAvx2,
                           expandUpToCrAvx2,
                           surveyUnitsAvx2,
                           countUnitLineFeedsAvx2,
                           countUnitLineBytesAvx2,
                           expandUnitLineFeedsAvx2,
                           surveyPairedUnitsAvx2,
                           expandUnitsUpToCrAvx2};

}  // namespace

const Kernels* avx2KernelsIfRunnable() {
  __builtin_cpu_init();
  const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  return runs ? &kAvx2 : nullptr;
}

}  // namespace pelkavorsin::scan
