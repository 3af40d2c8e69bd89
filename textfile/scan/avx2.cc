// The kernel set for x86-64 processors with AVX2, each kernel written once over the width of a
// character (bytes, or 16-bit units). Each function is compiled for these instructions alone and
// is only called once the processor has said it has them, so the program still runs, on the
// portable set, on any x86-64 processor.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "textfile/scan/portable.h"
#include "textfile/scan/x86.h"

namespace pelkavorsin::scan {
namespace {

#define PELKAVORSIN_AVX2 [[gnu::target("avx2,bmi,popcnt")]]

// What the vector loops leave over at the end goes to the portable set in vectors, which every
// x86-64 processor runs. A CR LF pair across the boundary was counted by the loop, which looks one
// character ahead.
LineCounts plus(LineCounts a, LineCounts b) {
  return {a.lineFeeds + b.lineFeeds, a.carriageReturns + b.carriageReturns, a.crLfPairs + b.crLfPairs};
}

// Characters of W bytes in the 32 bytes of a vector: their compares and the counters of matches,
// a lane of W bytes each. The counters of units are 16-bit lanes, summed before they could pass
// the 32767 that _mm256_madd_epi16 reads as signed.
template <std::size_t W>
struct Lanes {
  // The bits of a compare's mask (one for each byte) that stand for a character: all for bytes;
  // a unit sets both of its bytes' bits, and the first stands for it.
  static constexpr std::uint32_t kCharBits = W == 1 ? 0xFFFFFFFFu : 0x55555555u;

  PELKAVORSIN_AVX2 static __m256i splat(std::uint16_t c) {
    if constexpr (W == 1) {
      return _mm256_set1_epi8(static_cast<char>(c));
    } else {
      return _mm256_set1_epi16(static_cast<short>(c));
    }
  }
  PELKAVORSIN_AVX2 static __m256i equal(__m256i a, __m256i b) {
    if constexpr (W == 1) {
      return _mm256_cmpeq_epi8(a, b);
    } else {
      return _mm256_cmpeq_epi16(a, b);
    }
  }
  // Adds 1 to the counter of each lane that matches (all ones).
  PELKAVORSIN_AVX2 static __m256i tally(__m256i counters, __m256i matches) {
    if constexpr (W == 1) {
      return _mm256_sub_epi8(counters, matches);
    } else {
      return _mm256_sub_epi16(counters, matches);
    }
  }
  // Adds the counters of counts (each at most 255) to total. Summed in registers: no vector goes
  // through the stack, which Windows aligns to 16 bytes only.
  PELKAVORSIN_AVX2 static std::uint64_t added(std::uint64_t total, __m256i counts) {
    if constexpr (W == 1) {
      const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
      const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
      const __m128i sum = _mm_add_epi64(pair, _mm_unpackhi_epi64(pair, pair));
      return total + static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
    } else {
      const __m256i sums = _mm256_madd_epi16(counts, _mm256_set1_epi16(1));  // 8 sums of 32 bits
      const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
      const __m128i two = _mm_add_epi32(four, _mm_unpackhi_epi64(four, four));
      const __m128i one = _mm_add_epi32(two, _mm_shuffle_epi32(two, 1));
      return total + static_cast<std::uint32_t>(_mm_cvtsi128_si32(one));
    }
  }
};

PELKAVORSIN_AVX2 __m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Ctrl-Z, CR and LF in one pass over a fresh block, 64 bytes a step: the two memchr calls this
// replaced took 11 % of a whole-file copy, and a separate count another 8 % of a late range. From
// the step that holds a Ctrl-Z on, the rest of the block goes to the portable set.
template <std::size_t W>
PELKAVORSIN_AVX2 BlockSurvey surveyAvx2(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W;  // characters
  marks = comparedAs<W>(marks);
  const __m256i ctrlZ = L::splat(marks.ctrlZ), cr = L::splat(marks.carriageReturn), lf = L::splat(marks.lineFeed);
  std::uint64_t lineFeeds = 0;
  __m256i crs = _mm256_setzero_si256();
  std::size_t i = 0;
  bool ctrlZAhead = false;
  while (!ctrlZAhead && count - i >= kStep) {
    const std::size_t rounds = std::min<std::size_t>((count - i) / kStep, 255);  // counters hold 255
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += kStep) {
      const __m256i v = load(data + W * i), w = load(data + W * i + 32);
      const __m256i ends = _mm256_or_si256(L::equal(v, ctrlZ), L::equal(w, ctrlZ));
      if (!_mm256_testz_si256(ends, ends)) {
        ctrlZAhead = true;
        break;
      }
      crs = _mm256_or_si256(crs, _mm256_or_si256(L::equal(v, cr), L::equal(w, cr)));
      a = L::tally(a, L::equal(v, lf));
      b = L::tally(b, L::equal(w, lf));
    }
    lineFeeds = L::added(L::added(lineFeeds, a), b);
  }
  BlockSurvey survey = portableVectorKernels().survey.forWidth<W>()(data + W * i, count - i, marks);
  survey.textEnd += i;
  survey.hasCarriageReturn = survey.hasCarriageReturn || !_mm256_testz_si256(crs, crs);
  survey.lineFeeds += lineFeeds;
  return survey;
}

// The bits of the 64 bytes in v and w whose character equals c (W bits a character), the first
// byte lowest.
template <std::size_t W>
PELKAVORSIN_AVX2 std::uint64_t bitsOf(__m256i v, __m256i w, __m256i c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(Lanes<W>::equal(v, c))) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(Lanes<W>::equal(w, c)))} << 32;
}

// surveyAvx2 and the pairing in one pass, 64 bytes a step with a bit for each byte: the text is
// paired when the LF bits are the CR bits moved on by one character. From the step that holds a
// Ctrl-Z on, and for the last characters, the portable set finishes, told whether a CR came before.
template <std::size_t W>
PELKAVORSIN_AVX2 BlockSurvey surveyPairedAvx2(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W;
  marks = comparedAs<W>(marks);
  const __m256i ctrlZ = L::splat(marks.ctrlZ), cr = L::splat(marks.carriageReturn), lf = L::splat(marks.lineFeed);
  Pairing pairing;
  std::size_t i = 0;
  for (; count - i >= kStep; i += kStep) {
    const __m256i v = load(data + W * i), w = load(data + W * i + 32);
    const __m256i ends = _mm256_or_si256(L::equal(v, ctrlZ), L::equal(w, ctrlZ));
    if (!_mm256_testz_si256(ends, ends)) break;
    pairing.step(bitsOf<W>(v, w, cr), bitsOf<W>(v, w, lf), 64, W);
  }
  const BlockSurvey last = portableVectorKernels().survey.forWidth<W>()(data + W * i, count - i, marks);
  const bool lastPaired = crLfPairedFrom<W>(data + W * i, last.textEnd, marks, pairing.afterCr != 0);
  return pairing.joined(last, lastPaired, i, W);
}

// Counters of W bytes, summed into 64-bit lanes before they can overflow (255 rounds).
template <std::size_t W>
PELKAVORSIN_AVX2 std::uint64_t countLineFeedsAvx2(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed);
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (count - i >= kStep) {
    const std::size_t rounds = std::min<std::size_t>((count - i) / kStep, 255);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += kStep) {
      a = L::tally(a, L::equal(load(data + W * i), lf));
      b = L::tally(b, L::equal(load(data + W * i + 32), lf));
    }
    total = L::added(L::added(total, a), b);
  }
  return total + portableVectorKernels().countLineFeeds.forWidth<W>()(data + W * i, count - i, marks);
}

// Counters as in countLineFeedsAvx2, 32 bytes a step. The pairs look one character ahead, so the
// loop leaves at least one character to the portable set, which counts a pair across the
// boundary as its own.
template <std::size_t W>
PELKAVORSIN_AVX2 LineCounts countLineEndsAvx2(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed), cr = L::splat(marks.carriageReturn);
  LineCounts total;
  std::size_t i = 0;
  while (i + kStep + 1 <= count) {
    const std::size_t rounds = std::min<std::size_t>((count - i - 1) / kStep, 255);
    __m256i lfs = _mm256_setzero_si256(), crs = _mm256_setzero_si256(), pairs = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, i += kStep) {
      const __m256i v = load(data + W * i);
      const __m256i next = load(data + W * (i + 1));
      const __m256i isCr = L::equal(v, cr);
      lfs = L::tally(lfs, L::equal(v, lf));
      crs = L::tally(crs, isCr);
      pairs = L::tally(pairs, _mm256_and_si256(isCr, L::equal(next, lf)));
    }
    total.lineFeeds = L::added(total.lineFeeds, lfs);
    total.carriageReturns = L::added(total.carriageReturns, crs);
    total.crLfPairs = L::added(total.crLfPairs, pairs);
  }
  return plus(total, portableVectorKernels().countLineEnds.forWidth<W>()(data + W * i, count - i, marks));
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
PELKAVORSIN_AVX2 char* expandStep(const char* src, __m256i v, std::uint32_t lfs, char* out,
                                  std::uint16_t carriageReturn) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
  const auto first = static_cast<unsigned>(std::countr_zero(std::uint64_t{lfs} | std::uint64_t{1} << 32));
  std::memcpy(out + first, &carriageReturn, W);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first + W), load(src + first));
  out += W * static_cast<std::size_t>(lfs != 0);
  for (lfs &= lfs - 1; lfs != 0; lfs &= lfs - 1) {
    const auto at = static_cast<unsigned>(std::countr_zero(lfs));
    std::memcpy(out + at, &carriageReturn, W);
    out += W;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), load(src + at));
  }
  return out + 32;
}

// 32 bytes a step (expandStep), which loads from 64 bytes: the loop stops 64 bytes before the end;
// the portable set does the last characters.
template <std::size_t W>
PELKAVORSIN_AVX2 std::size_t expandLineFeedsAvx2(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed);
  char* out = dst;
  std::size_t i = 0;
  for (; i + 2 * kStep <= count; i += kStep) {
    const __m256i v = load(src + W * i);
    const auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(L::equal(v, lf))) & L::kCharBits;
    out = expandStep<W>(src + W * i, v, lfs, out, marks.carriageReturn);
  }
  return static_cast<std::size_t>(out - dst) +
         portableVectorKernels().expandLineFeeds.forWidth<W>()(src + W * i, count - i, out, marks);
}

// expandLineFeedsAvx2, stopping at the 32-byte step that holds a CR or Ctrl-Z; the portable set
// finds it, and does the last characters.
template <std::size_t W>
PELKAVORSIN_AVX2 Expansion expandUpToCrAvx2(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed), cr = L::splat(marks.carriageReturn), ctrlZ = L::splat(marks.ctrlZ);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 2 * kStep <= count; i += kStep) {
    const __m256i v = load(src + W * i);
    const __m256i stops = _mm256_or_si256(L::equal(v, cr), L::equal(v, ctrlZ));
    if (!_mm256_testz_si256(stops, stops)) break;
    const auto lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(L::equal(v, lf))) & L::kCharBits;
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    out = expandStep<W>(src + W * i, v, lfs, out, marks.carriageReturn);
  }
  const Expansion last = portableVectorKernels().expandUpToCr.forWidth<W>()(src + W * i, count - i, out, marks);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, last);
}

template <std::size_t W>
struct Avx2 {
  static constexpr auto survey = surveyAvx2<W>;
  static constexpr auto surveyPaired = surveyPairedAvx2<W>;
  static constexpr auto countLineFeeds = countLineFeedsAvx2<W>;
  static constexpr auto countLineEnds = countLineEndsAvx2<W>;
  static constexpr auto expandLineFeeds = expandLineFeedsAvx2<W>;
  static constexpr auto expandUpToCr = expandUpToCrAvx2<W>;
};

constexpr Kernels kAvx2 = tableOf<Avx2>("avx2");

}  // namespace

const Kernels& avx2Kernels() { return kAvx2; }

bool runsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}

}  // namespace pelkavorsin::scan
