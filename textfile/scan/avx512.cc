// The kernel set for x86-64 processors with AVX-512 (BW, VL, VBMI2): the expansions and the
// pairing check at 64 bytes a step, each written once over the width of a character; the counting
// is AVX2's. Compiled and called as the AVX2 set is.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <type_traits>

#include "textfile/scan/portable.h"
#include "textfile/scan/tiles.h"
#include "textfile/scan/x86.h"

namespace pelkavorsin::scan {
namespace {

#define PELKAVORSIN_AVX512 [[gnu::target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi2")]]

// Characters of W bytes in AVX-512 registers. A compare gives a mask of one bit a character; an
// expansion spreads the characters of 32 bytes over 64 under a mask of output slots, one bit a
// character as well.
template <std::size_t W>
struct Lanes {
  using Mask256 = std::conditional_t<W == 1, std::uint32_t, std::uint16_t>;  // 32 bytes
  using Mask512 = std::conditional_t<W == 1, std::uint64_t, std::uint32_t>;  // 64 bytes

  PELKAVORSIN_AVX512 static __m512i splat(std::uint16_t c) {
    if constexpr (W == 1) {
      return _mm512_set1_epi8(static_cast<char>(c));
    } else {
      return _mm512_set1_epi16(static_cast<short>(c));
    }
  }
  PELKAVORSIN_AVX512 static __m256i splat256(std::uint16_t c) {
    if constexpr (W == 1) {
      return _mm256_set1_epi8(static_cast<char>(c));
    } else {
      return _mm256_set1_epi16(static_cast<short>(c));
    }
  }
  PELKAVORSIN_AVX512 static Mask512 equal(__m512i a, __m512i b) {
    if constexpr (W == 1) {
      return _mm512_cmpeq_epi8_mask(a, b);
    } else {
      return _mm512_cmpeq_epi16_mask(a, b);
    }
  }
  PELKAVORSIN_AVX512 static Mask256 equal(__m256i a, __m256i b) {
    if constexpr (W == 1) {
      return _mm256_cmpeq_epi8_mask(a, b);
    } else {
      return _mm256_cmpeq_epi16_mask(a, b);
    }
  }
  // The output slots of 32 input bytes with LFs at lfs, as bits: 1 where an input character goes,
  // 0 where the CR before an LF goes. Every input character i has two candidate slots, 2i for a CR
  // and 2i + 1 for itself; pdep picks out the CR slots that exist, and pext squeezes out the ones
  // that do not. (pdep and pext are slow on AMD processors before Zen 3, none of which has
  // AVX-512.)
  PELKAVORSIN_AVX512 static Mask512 slotsOf(std::uint32_t lfs) {
    if constexpr (W == 1) {
      constexpr std::uint64_t kOwnSlots = 0xAAAAAAAAAAAAAAAAull, kCrSlots = 0x5555555555555555ull;
      return _pext_u64(kOwnSlots, kOwnSlots | _pdep_u64(lfs, kCrSlots));
    } else {
      constexpr std::uint32_t kOwnSlots = 0xAAAAAAAAu, kCrSlots = 0x55555555u;
      return _pext_u32(kOwnSlots, kOwnSlots | _pdep_u32(lfs, kCrSlots));
    }
  }
  PELKAVORSIN_AVX512 static __m512i expanded(__m512i fill, Mask512 slots, __m512i v) {
    if constexpr (W == 1) {
      return _mm512_mask_expand_epi8(fill, slots, v);
    } else {
      return _mm512_mask_expand_epi16(fill, slots, v);
    }
  }
  // The first count characters at src; the rest of the vector reads as zero, which is no LF.
  PELKAVORSIN_AVX512 static __m256i loadFirst(const char* src, std::size_t count) {
    const auto valid = static_cast<Mask256>(_bzhi_u32(~0u, static_cast<unsigned>(count)));
    if constexpr (W == 1) {
      return _mm256_maskz_loadu_epi8(valid, src);
    } else {
      return _mm256_maskz_loadu_epi16(valid, src);
    }
  }
};

// Stores the expansion of the first 32 bytes of v, whose LFs are lfs (a bit a character), at out,
// CRs filled in from crs; returns the end of what it wrote for the first `count` characters.
template <std::size_t W>
PELKAVORSIN_AVX512 char* expandHalf(__m512i v, std::uint32_t lfs, __m512i crs, char* out, std::size_t count) {
  _mm512_storeu_si512(out, Lanes<W>::expanded(crs, Lanes<W>::slotsOf(lfs), v));
  return out + W * (count + static_cast<std::size_t>(std::popcount(lfs)));
}

template <std::size_t W>
PELKAVORSIN_AVX512 std::size_t expandLineFeedsAvx512(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kHalf = 32 / W;  // characters in 32 bytes
  marks = comparedAs<W>(marks);
  const __m256i lf = L::splat256(marks.lineFeed);
  const __m512i crs = L::splat(marks.carriageReturn);
  char* out = dst;
  std::size_t i = 0;
  for (; i + kHalf <= count; i += kHalf) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + W * i));
    out = expandHalf<W>(_mm512_castsi256_si512(v), L::equal(v, lf), crs, out, kHalf);
  }
  if (i < count) {
    // The last characters are loaded under a mask: no byte past the end is touched. Only here: a
    // masked load in the loop above cost reading and expanding 1 GiB 0.135 s against 0.112 s
    // with the plain load.
    const __m256i v = L::loadFirst(src + W * i, count - i);
    out = expandHalf<W>(_mm512_castsi256_si512(v), L::equal(v, lf), crs, out, count - i);
  }
  return static_cast<std::size_t>(out - dst);
}

// The AVX2 set's surveyPaired with one 64-byte vector a step, its compares giving the bits directly.
template <std::size_t W>
PELKAVORSIN_AVX512 BlockSurvey surveyPairedAvx512(const char* data, std::size_t count, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W;
  marks = comparedAs<W>(marks);
  const __m512i ctrlZ = L::splat(marks.ctrlZ), cr = L::splat(marks.carriageReturn), lf = L::splat(marks.lineFeed);
  Pairing pairing;
  std::size_t i = 0;
  for (; count - i >= kStep; i += kStep) {
    const __m512i v = _mm512_loadu_si512(data + W * i);
    if (L::equal(v, ctrlZ) != 0) break;
    pairing.step(L::equal(v, cr), L::equal(v, lf), kStep, 1);
  }
  const BlockSurvey last = portableVectorKernels().survey.forWidth<W>()(data + W * i, count - i, marks);
  const bool lastPaired = crLfPairedFrom<W>(data + W * i, last.textEnd, marks, pairing.afterCr != 0);
  return pairing.joined(last, lastPaired, i, 1);
}

// expandLineFeedsAvx512 with the compares of 64 bytes at once, stopping at the step that holds a
// CR or Ctrl-Z; the portable set finds it, and does the last characters. Without a branch on the
// LFs: on a block just read, storing each step whole and again after each LF (fast on 128 KiB in
// the cache, 24 against 40 us) took 100 ms for reading and converting 1 GiB instead of 45, as
// each mispredicted branch left the loads of the block waiting.
template <std::size_t W>
PELKAVORSIN_AVX512 Expansion expandUpToCrAvx512(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W, kHalf = kStep / 2;
  marks = comparedAs<W>(marks);
  const __m512i lf = L::splat(marks.lineFeed), cr = L::splat(marks.carriageReturn), ctrlZ = L::splat(marks.ctrlZ);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const __m512i v = _mm512_loadu_si512(src + W * i);
    if ((L::equal(v, cr) | L::equal(v, ctrlZ)) != 0) break;
    const std::uint64_t lfs = L::equal(v, lf);
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    const auto low = static_cast<std::uint32_t>(lfs & ((std::uint64_t{1} << kHalf) - 1));
    const auto high = static_cast<std::uint32_t>(lfs >> kHalf);
    out = expandHalf<W>(v, low, cr, out, kHalf);
    const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + W * i + 32));
    out = expandHalf<W>(_mm512_castsi256_si512(upper), high, cr, out, kHalf);
  }
  const Expansion last = portableVectorKernels().expandUpToCr.forWidth<W>()(src + W * i, count - i, out, marks);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, last);
}

// Drops the CRs of the characters, 64 bytes a step, each compressed to its kept characters in a
// register and stored whole, without a branch on the CRs. A step that holds a Ctrl-Z, and the
// last characters, go one at a time.
template <std::size_t W>
PELKAVORSIN_AVX512 Dropped dropCarriageReturnsAvx512(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  constexpr std::size_t kStep = 64 / W;
  const __m512i cr = L::splat(marks.carriageReturn), ctrlZ = L::splat(marks.ctrlZ);
  char* out = dst;
  std::size_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const __m512i v = _mm512_loadu_si512(src + W * i);
    if (L::equal(v, ctrlZ) != 0) break;
    const auto keep = static_cast<typename L::Mask512>(~L::equal(v, cr));
    if constexpr (W == 1) {
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, v));
    } else {
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi16(keep, v));
    }
    out += W * static_cast<std::size_t>(std::popcount(keep));
  }
  return dropOneByOne<W>(src, i, count, dst, static_cast<std::size_t>(out - dst) / W, marks);
}

// Drops the CRs of the characters and writes each LF as CR LF in one pass, 64 bytes a step: each
// step compressed to its kept characters in a register, their LFs picked out of the step's by
// pext, and each half that holds kept characters expanded (expandHalf()). Stops before the step
// that holds a Ctrl-Z and before the last characters (fewer than a step), which convertInTiles()
// takes the careful way. Converting 256 MiB to /dev/null (AMD EPYC of family 1Ah, 5 rounds), each
// tile's CRs dropped into a buffer in the cache and expanded from there against this: CR CR LF
// lines 1.60 / 1.53 x cat, CR line ends 1.71 / 1.65, a line of CRs 1.23 / 1.13. Without the
// branches on the halves a line of CRs took 1.49 x (two stores a step for nothing kept).
template <std::size_t W>
PELKAVORSIN_AVX512 Expansion convertStepsAvx512(const char* src, std::size_t count, char* dst, LineMarks marks) {
  using L = Lanes<W>;
  using Mask = typename L::Mask512;
  constexpr std::size_t kStep = 64 / W, kHalf = kStep / 2;
  const __m512i cr = L::splat(marks.carriageReturn), lf = L::splat(marks.lineFeed), ctrlZ = L::splat(marks.ctrlZ);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const __m512i v = _mm512_loadu_si512(src + W * i);
    if (L::equal(v, ctrlZ) != 0) break;
    const auto keep = static_cast<Mask>(~L::equal(v, cr));
    const Mask lfs = L::equal(v, lf);
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    const auto chars = static_cast<std::size_t>(std::popcount(keep));
    if (chars == 0) continue;
    __m512i kept;
    std::uint64_t keptLfs;
    if constexpr (W == 1) {
      kept = _mm512_maskz_compress_epi8(keep, v);
      keptLfs = _pext_u64(lfs, keep);
    } else {
      kept = _mm512_maskz_compress_epi16(keep, v);
      keptLfs = _pext_u32(lfs, keep);
    }
    const auto low = static_cast<std::uint32_t>(keptLfs & ((std::uint64_t{1} << kHalf) - 1));
    out = expandHalf<W>(kept, low, cr, out, std::min(chars, kHalf));
    if (chars > kHalf) {
      const __m512i upper = _mm512_maskz_alignr_epi64(0xFF, kept, kept, 4);  // the upper half first
      out = expandHalf<W>(upper, static_cast<std::uint32_t>(keptLfs >> kHalf), cr, out, chars - kHalf);
    }
  }
  return {i, static_cast<std::size_t>(out - dst), lineFeeds};
}

// The steps of convertInTiles() with AVX-512.
template <std::size_t W>
struct TileSteps {
  static constexpr bool kConverts = true;
  PELKAVORSIN_AVX512 static Expansion convert(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return convertStepsAvx512<W>(src, count, dst, marks);
  }
  PELKAVORSIN_AVX512 static Dropped drop(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return dropCarriageReturnsAvx512<W>(src, count, dst, marks);
  }
  PELKAVORSIN_AVX512 static std::size_t expand(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandLineFeedsAvx512<W>(src, count, dst, marks);
  }
  PELKAVORSIN_AVX512 static Expansion expandUpToCr(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandUpToCrAvx512<W>(src, count, dst, marks);
  }
};

template <std::size_t W>
PELKAVORSIN_AVX512 Expansion convertLineEndsAvx512(const char* src, std::size_t count, char* dst,
                                                   std::uint64_t lineFeedLimit, LineMarks marks) {
  return convertInTiles<W, TileSteps<W>>(src, count, dst, lineFeedLimit, comparedAs<W>(marks));
}

// The AVX2 set with the expansions and pairing check above. Counting at 64 bytes a step measured
// slower here than at 32 (0.102 against 0.095 s for reading and counting 1 GiB), so this set
// counts with the AVX2 kernels.
Kernels withWideExpansion(const Kernels& avx2) {
  Kernels kernels = avx2;
  kernels.name = "avx512";
  kernels.surveyPaired = {surveyPairedAvx512<1>, surveyPairedAvx512<2>};
  kernels.expandLineFeeds = {expandLineFeedsAvx512<1>, expandLineFeedsAvx512<2>};
  kernels.expandUpToCr = {expandUpToCrAvx512<1>, expandUpToCrAvx512<2>};
  kernels.convertLineEnds = {convertLineEndsAvx512<1>, convertLineEndsAvx512<2>};
  return kernels;
}

}  // namespace

const Kernels& avx512Kernels() {
  static const Kernels kAvx512 = withWideExpansion(avx2Kernels());
  return kAvx512;
}

bool runsAvx512() {
  __builtin_cpu_init();
  return runsAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
}

}  // namespace pelkavorsin::scan
