// The kernel set for x86-64 processors with AVX2, each kernel written once over the width of a
// character (bytes, or 16-bit units). Each function is compiled for these instructions alone and
// is only called once the processor has said it has them, so the program still runs, on the
// portable set, on any x86-64 processor.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "textfile/scan/portable.h"
#include "textfile/scan/rounds.h"
#include "textfile/scan/tiles.h"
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

// The survey's steps (surveyInRounds()): 64 bytes a step, with no branch in a round but the
// loop's. A round looks for Ctrl-Z and LF, and for what looks says, the pairing comparing each
// vector's LFs with the CRs of the vector one character back (at must not be the data's start).
// What the rounds leave goes to the portable set. (Two memchr calls and a count took 11 % of a
// whole-file copy, and 8 % more of a late range, before the one pass.)
template <std::size_t W>
struct SurveySteps {
  static constexpr std::size_t kChars = 64 / W;

  template <Looks looks>
  PELKAVORSIN_AVX2 static Round round(const char* at, std::size_t rounds, LineMarks marks) {
    using L = Lanes<W>;
    const __m256i ctrlZ = L::splat(marks.ctrlZ), cr = L::splat(marks.carriageReturn), lf = L::splat(marks.lineFeed);
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256(), crs = _mm256_setzero_si256();
    __m256i ends = _mm256_setzero_si256(), unpaired = _mm256_setzero_si256();
    for (std::size_t r = 0; r < rounds; ++r, at += 64) {
      const __m256i v = load(at), w = load(at + 32);
      const __m256i lfV = L::equal(v, lf), lfW = L::equal(w, lf);
      a = L::tally(a, lfV);
      b = L::tally(b, lfW);
      if constexpr (looks == Looks::kPairing) {
        const __m256i crBeforeV = L::equal(load(at - W), cr), crBeforeW = L::equal(load(at + 32 - W), cr);
        unpaired = _mm256_or_si256(unpaired,
                                   _mm256_or_si256(_mm256_xor_si256(lfV, crBeforeV), _mm256_xor_si256(lfW, crBeforeW)));
      } else if constexpr (looks == Looks::kForCr) {
        crs = _mm256_or_si256(crs, _mm256_or_si256(L::equal(v, cr), L::equal(w, cr)));
      }
      ends = _mm256_or_si256(ends, _mm256_or_si256(L::equal(v, ctrlZ), L::equal(w, ctrlZ)));
    }
    return {!_mm256_testz_si256(ends, ends), !_mm256_testz_si256(crs, crs), !_mm256_testz_si256(unpaired, unpaired),
            L::added(L::added(0, a), b)};
  }

  static BlockSurvey rest(const char* data, std::size_t count, LineMarks marks) {
    return portableVectorKernels().survey.forWidth<W>()(data, count, marks);
  }
};

template <std::size_t W>
PELKAVORSIN_AVX2 BlockSurvey surveyAvx2(const char* data, std::size_t count, LineMarks marks) {
  return surveyInRounds<W, false, SurveySteps<W>>(data, count, comparedAs<W>(marks));
}

template <std::size_t W>
PELKAVORSIN_AVX2 BlockSurvey surveyPairedAvx2(const char* data, std::size_t count, LineMarks marks) {
  return surveyInRounds<W, true, SurveySteps<W>>(data, count, comparedAs<W>(marks));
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

// The shuffles that expand 8 bytes with LFs in them, for characters of W bytes: for each LF mask
// of the 8 bytes (bit j set where an LF begins at byte j, as movemask gives it with kCharBits),
// the input byte that each of 16 output bytes takes, and 0x80 where a CR goes (and past the
// output's end: scratch).
struct ExpandShuffle {
  alignas(16) std::uint8_t from[16];
};

template <std::size_t W>
constexpr std::array<ExpandShuffle, 256> expandShuffles() {
  std::array<ExpandShuffle, 256> shuffles{};
  for (std::size_t mask = 0; mask < 256; ++mask) {
    std::size_t out = 0;
    for (std::size_t at = 0; at < 8; at += W) {
      if ((mask >> at & 1) != 0) {
        for (std::size_t k = 0; k < W; ++k) shuffles[mask].from[out++] = 0x80;
      }
      for (std::size_t k = 0; k < W; ++k) shuffles[mask].from[out++] = static_cast<std::uint8_t>(at + k);
    }
    while (out < 16) shuffles[mask].from[out++] = 0x80;
  }
  return shuffles;
}

template <std::size_t W>
constexpr std::array<ExpandShuffle, 256> kExpandShuffles = expandShuffles<W>();

// A step of 32 bytes v with two LFs or more (lfs, a bit for each byte where one begins): each 8
// bytes through their shuffle, the CRs blended in from crs, stored at out and followed by the next
// 8 bytes' 8 to 16. Returns the end of what it wrote.
template <std::size_t W>
PELKAVORSIN_AVX2 char* expandByShuffles(__m256i v, std::uint32_t lfs, char* out, __m128i crs) {
  for (int half = 0; half < 2; ++half) {
    const __m128i bytes = half == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
    for (int eighth = 0; eighth < 2; ++eighth) {
      const unsigned mask = lfs >> (16 * half + 8 * eighth) & 0xFF;
      const __m128i from = _mm_load_si128(reinterpret_cast<const __m128i*>(kExpandShuffles<W>[mask].from));
      const __m128i in = eighth == 0 ? bytes : _mm_srli_si128(bytes, 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(_mm_shuffle_epi8(in, from), crs, from));
      out += 8 + W * static_cast<std::size_t>(std::popcount(mask));
    }
  }
  return out;
}

// Expands the 32 bytes v, loaded from src, to out, with lfs a bit for each byte where an LF begins;
// returns the end of what it wrote. A step with one LF or none stores v whole at out, then a CR of
// W bytes in the LF's place and the rest of the step again W bytes further on, loaded from src, up
// to 63 bytes on; with none, the LF's place is the step's end, where the stores land in what the
// next step writes over. A step with more goes through the shuffles, a branch that is taken for
// nearly every step of short lines and for nearly none of longer ones.
//
// Reading and converting 512 MiB of LF lines in memory, in blocks of 128 KiB (AMD EPYC of family
// 19h, AVX2; lines of 10 / 67 / 300 bytes on average, the block's copy of 32-47 ms included):
//   a branch on every LF after the first (as before)     253 / 93 / 93 ms
//   the same, two steps a loop                           230 / 87 / 85 ms
//   the shuffles for every step                          154 / 115 / 113 ms
//   the first two LFs of a step without a branch         238 / 108 / 103 ms
//   the CR stored with the step's rest (two stores)      250 / 88 / 90 ms
//   one LF as before, more by the shuffles, two a loop   115 / 72 / 87 ms    (this)
template <std::size_t W>
[[gnu::always_inline]] PELKAVORSIN_AVX2 inline char* expandStep(const char* src, __m256i v, std::uint32_t lfs,
                                                                char* out, std::uint16_t carriageReturn, __m128i crs) {
  if ((lfs & (lfs - 1)) != 0) return expandByShuffles<W>(v, lfs, out, crs);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
  const auto first = static_cast<unsigned>(std::countr_zero(std::uint64_t{lfs} | std::uint64_t{1} << 32));
  std::memcpy(out + first, &carriageReturn, W);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first + W), load(src + first));
  return out + 32 + W * static_cast<std::size_t>(lfs != 0);
}

// The LFs of the 32 bytes v, a bit for the first byte of each.
template <std::size_t W>
PELKAVORSIN_AVX2 std::uint32_t lineFeedsOf(__m256i v, __m256i lf) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(Lanes<W>::equal(v, lf))) & Lanes<W>::kCharBits;
}

// 32 bytes a step (expandStep), two steps a loop, each loading from up to 64 bytes: the loops stop
// 64 bytes before the end; the portable set does the last characters.
template <std::size_t W>
PELKAVORSIN_AVX2 std::size_t expandLineFeedsAvx2(const char* src, std::size_t count, char* dst, LineMarks marks) {
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = Lanes<W>::splat(marks.lineFeed);
  const __m128i crs = _mm256_castsi256_si128(Lanes<W>::splat(marks.carriageReturn));
  char* out = dst;
  std::size_t i = 0;
  for (; i + 3 * kStep <= count; i += 2 * kStep) {
    const __m256i v = load(src + W * i), w = load(src + W * i + 32);
    const std::uint32_t lfsV = lineFeedsOf<W>(v, lf), lfsW = lineFeedsOf<W>(w, lf);
    out = expandStep<W>(src + W * i, v, lfsV, out, marks.carriageReturn, crs);
    out = expandStep<W>(src + W * i + 32, w, lfsW, out, marks.carriageReturn, crs);
  }
  for (; i + 2 * kStep <= count; i += kStep) {
    const __m256i v = load(src + W * i);
    out = expandStep<W>(src + W * i, v, lineFeedsOf<W>(v, lf), out, marks.carriageReturn, crs);
  }
  // expandStep() returns with the upper halves in use, and the compiler takes them as clear after
  // a call: without this the portable code below paid the AVX-SSE transition on every call
  // (CR CR LF text took 20 x cat, 8 x with it cleared).
  _mm256_zeroupper();
  return static_cast<std::size_t>(out - dst) +
         portableVectorKernels().expandLineFeeds.forWidth<W>()(src + W * i, count - i, out, marks);
}

// expandLineFeedsAvx2, stopping before the 128 bytes that hold a CR or Ctrl-Z, looked for once for
// four steps (once for two took the user time of the whole 512 MiB LF copy from 61-69 ms to
// 88-95 ms); the portable set finds it, and does the last characters.
template <std::size_t W>
PELKAVORSIN_AVX2 Expansion expandUpToCrAvx2(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed), cr = L::splat(marks.carriageReturn), ctrlZ = L::splat(marks.ctrlZ);
  const __m128i crs = _mm256_castsi256_si128(cr);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 5 * kStep <= count; i += 4 * kStep) {
    const char* at = src + W * i;
    const __m256i v[4] = {load(at), load(at + 32), load(at + 64), load(at + 96)};
    __m256i stops = _mm256_setzero_si256();
    for (const __m256i& each : v)
      stops = _mm256_or_si256(stops, _mm256_or_si256(L::equal(each, cr), L::equal(each, ctrlZ)));
    if (!_mm256_testz_si256(stops, stops)) break;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t lfs = lineFeedsOf<W>(v[k], lf);
      lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
      out = expandStep<W>(at + 32 * k, v[k], lfs, out, marks.carriageReturn, crs);
    }
  }
  const Expansion last = portableVectorKernels().expandUpToCr.forWidth<W>()(src + W * i, count - i, out, marks);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, last);
}

// The shuffles that drop the CRs of 8 characters (8 bytes, or 8 units in 16): for each CR mask of
// them (bit j set where character j is a CR), the input byte that each output byte takes, the
// kept characters packed at the start, and 0x80 (a zero) past them.
struct DropShuffle {
  alignas(16) std::uint8_t from[16];
};

template <std::size_t W>
constexpr std::array<DropShuffle, 256> dropShuffles() {
  std::array<DropShuffle, 256> shuffles{};
  for (std::size_t mask = 0; mask < 256; ++mask) {
    std::size_t out = 0;
    for (std::size_t at = 0; at < 8; ++at) {
      if ((mask >> at & 1) != 0) continue;
      for (std::size_t k = 0; k < W; ++k) shuffles[mask].from[out++] = static_cast<std::uint8_t>(W * at + k);
    }
    while (out < 16) shuffles[mask].from[out++] = 0x80;
  }
  return shuffles;
}

template <std::size_t W>
constexpr std::array<DropShuffle, 256> kDropShuffles = dropShuffles<W>();

// The CRs of the 32 bytes v, a bit a character in each byte of 8 characters: for bytes the compare's
// mask; for units its words packed to bytes, which packs keep in their 128-bit half, so the bits
// of units 0-7 and 8-15 come at 0-7 and 16-23.
template <std::size_t W>
PELKAVORSIN_AVX2 std::uint32_t carriageReturnsOf(__m256i isCr) {
  if constexpr (W == 1) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(isCr));
  } else {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(isCr, isCr))) & 0x00FF00FFu;
  }
}

// Drops the CRs of the 32 bytes at `at`, whose compare with CR is isCr, to out: 8 characters at a
// time, each through its shuffle (kDropShuffles), stored whole and followed by the next 8's kept
// characters. Returns the end of what it kept.
template <std::size_t W>
PELKAVORSIN_AVX2 char* dropStep(const char* at, __m256i isCr, char* out) {
  const std::uint32_t crs = carriageReturnsOf<W>(isCr);
  for (std::size_t piece = 0; piece < 4 / W; ++piece) {
    const unsigned mask = crs >> (W == 1 ? 8 * piece : 16 * piece) & 0xFF;
    const __m128i from = _mm_load_si128(reinterpret_cast<const __m128i*>(kDropShuffles<W>[mask].from));
    const char* eight = at + 8 * W * piece;
    if constexpr (W == 1) {
      const __m128i in = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(eight));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(in, from));
    } else {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(in, from));
    }
    out += W * (8 - static_cast<std::size_t>(std::popcount(mask)));
  }
  return out;
}

// Drops the CRs of the characters, 32 bytes a step. A step whose CRs stand in one run, or that
// holds none (a CR LF, CR CR LF or CR line end, a stray CR), is stored whole and once more from
// after the run, at the run's place (loaded from up to 32 bytes on), without a branch on the CRs;
// any other through the shuffles (dropStep()). A step that holds a Ctrl-Z, and the last
// characters, go one at a time. Converting 256 MiB to /dev/null (AMD EPYC of family 1Ah): the
// shuffles for every step with a CR and a branch on it took 3.8 x cat for CR CR LF lines, the
// shuffles for every step 2.8 x (but 2.5 x for LF lines with a stray CR, where the branch took
// 1.9 x), and this (see design.md).
template <std::size_t W>
PELKAVORSIN_AVX2 Dropped dropCarriageReturnsAvx2(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  const __m256i cr = L::splat(marks.carriageReturn), ctrlZ = L::splat(marks.ctrlZ);
  char* out = dst;
  std::size_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const char* at = src + W * i;
    const __m256i v = load(at);
    const __m256i isCr = L::equal(v, cr), isCtrlZ = L::equal(v, ctrlZ);
    if (!_mm256_testz_si256(isCtrlZ, isCtrlZ)) break;
    // A bit for each byte of a CR (both of a unit's): the run is the bits from the first on.
    const auto crs = static_cast<std::uint32_t>(_mm256_movemask_epi8(isCr));
    const auto first = static_cast<unsigned>(std::countr_zero(std::uint64_t{crs} | std::uint64_t{1} << 32));
    const std::uint64_t run = std::uint64_t{crs} >> first;
    if ((run & (run + 1)) == 0 && i + 2 * kStep <= count) {
      const auto length = static_cast<unsigned>(std::popcount(run));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first), load(at + first + length));
      out += 32 - length;
    } else {
      out = dropStep<W>(at, isCr, out);
    }
  }
  return dropOneByOne<W>(src, i, count, dst, static_cast<std::size_t>(out - dst) / W, marks);
}

// The steps of convertInTiles() with AVX2.
template <std::size_t W>
struct TileSteps {
  static constexpr bool kConverts = false;
  PELKAVORSIN_AVX2 static Dropped drop(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return dropCarriageReturnsAvx2<W>(src, count, dst, marks);
  }
  PELKAVORSIN_AVX2 static std::size_t expand(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandLineFeedsAvx2<W>(src, count, dst, marks);
  }
  PELKAVORSIN_AVX2 static Expansion expandUpToCr(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandUpToCrAvx2<W>(src, count, dst, marks);
  }
};

// The tiles call the set's kernels, which may leave the upper state in use; it is cleared for the
// portable code that the caller is.
template <std::size_t W>
PELKAVORSIN_AVX2 Expansion convertLineEndsAvx2(const char* src, std::size_t count, char* dst,
                                               std::uint64_t lineFeedLimit, LineMarks marks) {
  const Expansion done = convertInTiles<W, TileSteps<W>>(src, count, dst, lineFeedLimit, comparedAs<W>(marks));
  _mm256_zeroupper();
  return done;
}

// The first character that breaks the file's form, 32 bytes a step: each vector's CRs compared
// with the LFs of the vector one character on, its LFs with the CRs one character back. The first
// character, the step where one breaks it and the last characters are looked at one at a time.
template <std::size_t W>
PELKAVORSIN_AVX2 std::size_t findUnpairedAvx2(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 32 / W;
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat(marks.lineFeed), cr = L::splat(marks.carriageReturn);
  std::size_t i = 0;
  const bool firstPaired = count > 1 && charAt<W>(data, 0) != marks.lineFeed &&
                           (charAt<W>(data, 0) != marks.carriageReturn || charAt<W>(data, 1) == marks.lineFeed);
  if (firstPaired) {
    for (i = 1; count - i > kStep; i += kStep) {  // the vector one character on ends within the data
      const char* at = data + W * i;
      const __m256i v = load(at);
      const __m256i strayCrs = _mm256_andnot_si256(L::equal(load(at + W), lf), L::equal(v, cr));
      const __m256i loneLfs = _mm256_andnot_si256(L::equal(load(at - W), cr), L::equal(v, lf));
      const __m256i unpaired = _mm256_or_si256(strayCrs, loneLfs);
      if (!_mm256_testz_si256(unpaired, unpaired)) break;
    }
  }
  for (; i < count; ++i) {
    const std::uint16_t c = charAt<W>(data, i);
    if (c == marks.carriageReturn && (i + 1 == count || charAt<W>(data, i + 1) != marks.lineFeed)) return i;
    if (c == marks.lineFeed && (i == 0 || charAt<W>(data, i - 1) != marks.carriageReturn)) return i;
  }
  return count;
}

template <std::size_t W>
struct Avx2 {
  static constexpr auto survey = surveyAvx2<W>;
  static constexpr auto surveyPaired = surveyPairedAvx2<W>;
  static constexpr auto countLineFeeds = countLineFeedsAvx2<W>;
  static constexpr auto countLineEnds = countLineEndsAvx2<W>;
  static constexpr auto expandLineFeeds = expandLineFeedsAvx2<W>;
  static constexpr auto expandUpToCr = expandUpToCrAvx2<W>;
  static constexpr auto convertLineEnds = convertLineEndsAvx2<W>;
  static constexpr auto findUnpaired = findUnpairedAvx2<W>;
};

constexpr Kernels kAvx2 = tableOf<Avx2>("avx2");

}  // namespace

const Kernels& avx2Kernels() { return kAvx2; }

bool runsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}

}  // namespace pelkavorsin::scan
