// The kernel set for x86-64 processors with AVX-512 (BW, VL, VBMI2): the expansions and the
// pairing checks at 64 bytes a step; the counting is AVX2's. Compiled and called as the AVX2 set is.
#include <immintrin.h>

#include <bit>

#include "textfile/line_scan_portable.h"
#include "textfile/line_scan_x86.h"

namespace pelkavorsin::scan {
namespace {

#define PELKAVORSIN_AVX512 [[gnu::target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi2")]]

// ---- AVX-512: 32 bytes expanded into 64 in one instruction.

// The 64 output slots of 32 input bytes with LFs at lfs, as bits: 1 where an input byte goes, 0
// where the CR before an LF goes. Every input byte i has two candidate slots, 2i for a CR and
// 2i + 1 for itself; pdep picks out the CR slots that exist, and pext squeezes out the ones that do not.
// (pdep and pext are slow on AMD processors before Zen 3, none of which has AVX-512.)
PELKAVORSIN_AVX512 std::uint64_t slotsOf(std::uint32_t lfs) {
  constexpr std::uint64_t kOwnSlots = 0xAAAAAAAAAAAAAAAAull, kCrSlots = 0x5555555555555555ull;
  return _pext_u64(kOwnSlots, kOwnSlots | _pdep_u64(lfs, kCrSlots));
}

PELKAVORSIN_AVX512 std::size_t expandLineFeedsAvx512(const char* src, std::size_t size, char* dst) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m512i crs = _mm512_set1_epi8('\r');
  char* out = dst;
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const std::uint32_t lfs = _mm256_cmpeq_epi8_mask(v, lf);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, slotsOf(lfs), _mm512_castsi256_si512(v)));
    out += 32 + std::popcount(lfs);
  }
  if (i < size) {
    // The last bytes are loaded under a mask: no byte past the end is touched, and the bytes
    // masked off read as zero, which is no LF. Only here: a masked load in the loop above cost
    // reading and expanding 1 GiB 0.135 s against 0.112 s with the plain load.
    const __mmask32 valid = _bzhi_u32(~0u, static_cast<unsigned>(size - i));
    const __m256i v = _mm256_maskz_loadu_epi8(valid, src + i);
    const std::uint32_t lfs = _mm256_cmpeq_epi8_mask(v, lf);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(crs, slotsOf(lfs), _mm512_castsi256_si512(v)));
    out += size - i + static_cast<unsigned>(std::popcount(lfs));
  }
  return static_cast<std::size_t>(out - dst);
}

// surveyPairedBlockAvx2 with one 64-byte vector a step, its compares giving the bits directly.
PELKAVORSIN_AVX512 BlockSurvey surveyPairedBlockAvx512(const char* data, std::size_t size) {
  const __m512i ctrlZ = _mm512_set1_epi8(0x1A), cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n');
  Pairing pairing;
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const __m512i v = _mm512_loadu_si512(data + i);
    if (_mm512_cmpeq_epi8_mask(v, ctrlZ) != 0) break;
    pairing.step(_mm512_cmpeq_epi8_mask(v, cr), _mm512_cmpeq_epi8_mask(v, lf), 64, 1);
  }
  const BlockSurvey rest = portableKernels().surveyBlock(data + i, size - i);
  return pairing.joined(rest, crLfPairedFrom(data + i, rest.textEnd, pairing.afterCr != 0), i, 1);
}

// expandLineFeedsAvx512 with the compares of 64 bytes at once, stopping at the step that holds a
// CR or Ctrl-Z; the portable form finds it, and does the last bytes. Without a branch on the LFs:
// on a block just read, storing each step whole and again after each LF (fast on 128 KiB in the
// cache, 24 against 40 us) took 100 ms for reading and converting 1 GiB instead of 45, as each
// mispredicted branch left the loads of the block waiting.
PELKAVORSIN_AVX512 Expansion expandUpToCrAvx512(const char* src, std::size_t size, char* dst) {
  const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r'), ctrlZ = _mm512_set1_epi8(0x1A);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i v = _mm512_loadu_si512(src + i);
    if ((_mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, ctrlZ)) != 0) break;
    const std::uint64_t lfs = _mm512_cmpeq_epi8_mask(v, lf);
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    const auto low = static_cast<std::uint32_t>(lfs), high = static_cast<std::uint32_t>(lfs >> 32);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(cr, slotsOf(low), v));
    out += 32 + std::popcount(low);
    const __m512i upper = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32)));
    _mm512_storeu_si512(out, _mm512_mask_expand_epi8(cr, slotsOf(high), upper));
    out += 32 + std::popcount(high);
  }
  const Expansion rest = portableKernels().expandUpToCr(src + i, size - i, out);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, rest);
}

// The 32 output slots of 16 input units with LFs at lfs, as slotsOf() does for bytes.
PELKAVORSIN_AVX512 std::uint32_t unitSlotsOf(std::uint32_t lfs) {
  constexpr std::uint32_t kOwnSlots = 0xAAAAAAAAu, kCrSlots = 0x55555555u;
  return _pext_u32(kOwnSlots, kOwnSlots | _pdep_u32(lfs, kCrSlots));
}

PELKAVORSIN_AVX512 std::size_t expandUnitLineFeedsAvx512(const char* src, std::size_t units, char* dst,
                                                         UnitOrder order) {
  const __m256i lf = _mm256_set1_epi16(static_cast<short>(order.lineFeed));
  const __m512i crs = _mm512_set1_epi16(static_cast<short>(order.carriageReturn));
  char* out = dst;
  std::size_t i = 0;
  for (; i + 16 <= units; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
    const std::uint32_t lfs = _mm256_cmpeq_epi16_mask(v, lf);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi16(crs, unitSlotsOf(lfs), _mm512_castsi256_si512(v)));
    out += 32 + 2 * std::popcount(lfs);
  }
  if (i < units) {
    // The last units under a mask, as in expandLineFeedsAvx512: nothing past the end is read.
    const __mmask16 valid = static_cast<__mmask16>(_bzhi_u32(~0u, static_cast<unsigned>(units - i)));
    const __m256i v = _mm256_maskz_loadu_epi16(valid, src + 2 * i);
    const std::uint32_t lfs = _mm256_mask_cmpeq_epi16_mask(valid, v, lf);
    _mm512_storeu_si512(out, _mm512_mask_expand_epi16(crs, unitSlotsOf(lfs), _mm512_castsi256_si512(v)));
    out += 2 * (units - i + static_cast<std::size_t>(std::popcount(lfs)));
  }
  return static_cast<std::size_t>(out - dst);
}

// As surveyPairedBlockAvx512, 32 units a step with a bit for each unit.
PELKAVORSIN_AVX512 BlockSurvey surveyPairedUnitsAvx512(const char* data, std::size_t units, UnitOrder order) {
  const __m512i ctrlZ = _mm512_set1_epi16(static_cast<short>(order.ctrlZ));
  const __m512i cr = _mm512_set1_epi16(static_cast<short>(order.carriageReturn));
  const __m512i lf = _mm512_set1_epi16(static_cast<short>(order.lineFeed));
  Pairing pairing;
  std::size_t i = 0;
  for (; units - i >= 32; i += 32) {
    const __m512i v = _mm512_loadu_si512(data + 2 * i);
    if (_mm512_cmpeq_epi16_mask(v, ctrlZ) != 0) break;
    pairing.step(_mm512_cmpeq_epi16_mask(v, cr), _mm512_cmpeq_epi16_mask(v, lf), 32, 1);
  }
  const BlockSurvey rest = portableKernels().surveyUnits(data + 2 * i, units - i, order);
  const bool restPaired = crLfPairedUnitsFrom(data + 2 * i, rest.textEnd, order, pairing.afterCr != 0);
  return pairing.joined(rest, restPaired, i, 1);
}

// expandUnitLineFeedsAvx512, stopping at the step that holds a CR or Ctrl-Z unit; the portable
// form finds it, and does the last units.
PELKAVORSIN_AVX512 Expansion expandUnitsUpToCrAvx512(const char* src, std::size_t units, char* dst, UnitOrder order) {
  const __m256i lf = _mm256_set1_epi16(static_cast<short>(order.lineFeed));
  const __m256i cr = _mm256_set1_epi16(static_cast<short>(order.carriageReturn));
  const __m256i ctrlZ = _mm256_set1_epi16(static_cast<short>(order.ctrlZ));
  const __m512i crs = _mm512_set1_epi16(static_cast<short>(order.carriageReturn));
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  for (; i + 16 <= units; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
    if ((_mm256_cmpeq_epi16_mask(v, cr) | _mm256_cmpeq_epi16_mask(v, ctrlZ)) != 0) break;
    const std::uint32_t lfs = _mm256_cmpeq_epi16_mask(v, lf);
    lineFeeds += static_cast<std::uint64_t>(std::popcount(lfs));
    _mm512_storeu_si512(out, _mm512_mask_expand_epi16(crs, unitSlotsOf(lfs), _mm512_castsi256_si512(v)));
    out += 32 + 2 * std::popcount(lfs);
  }
  const Expansion rest = portableKernels().expandUnitsUpToCr(src + 2 * i, units - i, out, order);
  return followedBy({i, static_cast<std::size_t>(out - dst), lineFeeds}, rest);
}

// The AVX2 set with the expansions and pairing checks above. Counting at 64 bytes a step measured
// slower here than at 32 (0.102 against 0.095 s for reading and counting 1 GiB), so this set
// counts with the AVX2 forms.
Kernels withWideExpansion(const Kernels& avx2) {
  Kernels kernels = avx2;
  kernels.name = "avx512";
  kernels.expandLineFeeds = expandLineFeedsAvx512;
  kernels.surveyPairedBlock = surveyPairedBlockAvx512;
  kernels.expandUpToCr = expandUpToCrAvx512;
  kernels.expandUnitLineFeeds = expandUnitLineFeedsAvx512;
  kernels.surveyPairedUnits = surveyPairedUnitsAvx512;
  kernels.expandUnitsUpToCr = expandUnitsUpToCrAvx512;
  return kernels;
}

}  // namespace

const Kernels* avx512KernelsIfRunnable() {
  const Kernels* avx2 = avx2KernelsIfRunnable();
  if (avx2 == nullptr) return nullptr;
  __builtin_cpu_init();
  const bool runs = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
                    __builtin_cpu_supports("bmi2");
  if (!runs) return nullptr;
  static const Kernels kAvx512 = withWideExpansion(*avx2);
  return &kAvx512;
}

}  // namespace pelkavorsin::scan
