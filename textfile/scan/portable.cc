// The portable kernel set: plain C++ that any processor runs. Its loops take a chunk of text at a
// time, in one of two kinds of chunk: the compiler's generic vectors of 16 bytes, which become the
// target's baseline vector instructions (SSE2 on x86-64, NEON on arm64), or 64-bit words, which
// compare eight bytes at once by carries, for targets without vectors (s390x as Debian builds it,
// 32-bit x86 and ARM, riscv64). Both are built everywhere; the list of the sets compiled in
// (compiled_*.cc) says which one this target uses by default.
//
// Measured on 512 MiB of log lines in memory, in blocks of 128 KiB (x86-64 at -O2; the arm64 and
// s390x programs under qemu-user on 64 MiB, which shows the instructions' count more than their
// time): surveying a block (Ctrl-Z, CR and LFs) took 28 ms with two memchr and a count, 19 ms in
// one pass of vectors, 64 ms in one pass of words; arm64 0.18, 0.028 and 0.12 s; s390x 0.47, 0.37
// and 0.060 s.
#include "textfile/scan/portable.h"
#include "textfile/scan/rounds.h"
#include "textfile/scan/tiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pelkavorsin::scan {
namespace {

using Word = std::uint64_t;

template <std::size_t W>
void putChar(char* out, std::uint16_t c) {
  if constexpr (W == 1) {
    *out = static_cast<char>(c);
  } else {
    std::memcpy(out, &c, 2);
  }
}

// The top bit of each character of a word, and the bits below it.
template <std::size_t W>
constexpr Word kTops = W == 1 ? 0x8080808080808080u : 0x8000800080008000u;
template <std::size_t W>
constexpr Word kLows = ~kTops<W>;

// A word of c, repeated in every character's place as it lies in memory.
template <std::size_t W>
Word repeated(std::uint16_t c) {
  unsigned char bytes[8];
  for (std::size_t i = 0; i < 8; i += W) putChar<W>(reinterpret_cast<char*>(bytes) + i, c);
  Word word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// The sum of the characters' counters in a word: 8-bit ones (width 1) or 16-bit ones (width 2).
template <std::size_t W>
std::uint64_t laneSum(Word counters) {
  if constexpr (W == 1) {
    const Word pairs = (counters & 0x00FF00FF00FF00FFu) + ((counters >> 8) & 0x00FF00FF00FF00FFu);
    return (pairs * 0x0001000100010001u) >> 48;
  } else {
    const Word pairs = (counters & 0x0000FFFF0000FFFFu) + ((counters >> 16) & 0x0000FFFF0000FFFFu);
    return (pairs & 0xFFFFFFFFu) + (pairs >> 32);
  }
}

// The expansion finds LFs in words of flags in the order of little-endian memory whatever the
// processor's: bit 8j + 7 set when a matching character begins at byte j.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

Word inLittleEndianOrder(Word word) {
  if constexpr (kLittleEndian) return word;
  word = ((word & 0x00FF00FF00FF00FFu) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFu);
  word = ((word & 0x0000FFFF0000FFFFu) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFu);
  return (word << 32) | (word >> 32);
}

// A bit for each byte of a word of flags in that order, bit j for byte j: a flag's bit 8j + 7
// moved down to 8j, and the eight gathered into the top byte by one multiplication.
std::uint32_t gathered(Word flags) {
  return static_cast<std::uint32_t>((((flags >> 7) & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
}

// Loads and stores of a chunk, at any alignment.
template <class Chunk>
struct ChunkMemory {
  static constexpr std::size_t kBytes = sizeof(Chunk);

  static Chunk load(const char* at) {
    Chunk chunk;
    std::memcpy(&chunk, at, kBytes);
    return chunk;
  }
  static void store(char* at, Chunk chunk) { std::memcpy(at, &chunk, kBytes); }
};

// Chunks of 8 bytes in a 64-bit word. A character equals another when their XOR is zero, which
// adding the low bits finds without a carry into the next character.
struct WordChunks : ChunkMemory<Word> {
  using Chunk = Word;
  template <std::size_t W>
  static Chunk splat(std::uint16_t c) {
    return repeated<W>(c);
  }
  // The top bit of each character of chunk that equals pattern's.
  template <std::size_t W>
  static Chunk matches(Chunk chunk, Chunk pattern) {
    const Chunk x = chunk ^ pattern;
    const Chunk low = x & kLows<W>;
    return ~((low + kLows<W>) | x | kLows<W>);
  }
  static bool any(Chunk flags) { return flags != 0; }
  // Adds 1 to the counter of each character that matches.
  template <std::size_t W>
  static void tally(Chunk& counters, Chunk flags) {
    counters += flags >> (8 * W - 1);
  }
  template <std::size_t W>
  static std::uint64_t total(Chunk counters) {
    return laneSum<W>(counters);
  }
  // Bit j set where a matching character begins at byte j (kBitsPerByte bits a byte). In
  // little-endian order a unit's top bit is the top bit of its first byte on a big-endian
  // processor, of its second on a little-endian one.
  static constexpr unsigned kBitsPerByte = 1;
  template <std::size_t W>
  static std::uint64_t bits(Chunk flags) {
    Word word = inLittleEndianOrder(flags);
    if constexpr (W == 2 && kLittleEndian) word >>= 8;
    return gathered(word);
  }
};

// Chunks of 16 bytes in the compiler's generic vectors. A compare gives all ones in each matching
// character; subtracting it counts.
typedef unsigned char ByteVector __attribute__((vector_size(16)));

struct VectorChunks : ChunkMemory<ByteVector> {
  using Chunk = ByteVector;
  typedef std::uint16_t Units __attribute__((vector_size(16)));
  template <std::size_t W>
  static Chunk splat(std::uint16_t c) {
    if constexpr (W == 1) {
      return Chunk{} + static_cast<unsigned char>(c);
    } else {
      return reinterpret_cast<Chunk>(Units{} + c);
    }
  }
  template <std::size_t W>
  static Chunk matches(Chunk chunk, Chunk pattern) {
    if constexpr (W == 1) {
      return reinterpret_cast<Chunk>(chunk == pattern);
    } else {
      return reinterpret_cast<Chunk>(reinterpret_cast<Units>(chunk) == reinterpret_cast<Units>(pattern));
    }
  }
  static bool any(Chunk flags) {
    Word words[2];
    std::memcpy(words, &flags, kBytes);
    return (words[0] | words[1]) != 0;
  }
  // Counts in bytes for either width: both bytes of a matching unit count it, so that the counters
  // stay in the byte vector's type. Kept in 16-bit lanes, the compiler moved each unit counter
  // through a second register a step, a chain of two instructions where bytes have one: surveying
  // 512 MiB of CR LF text in units, in the cache, took 23 ms where bytes took 12; in bytes, 12 for both.
  template <std::size_t W>
  static void tally(Chunk& counters, Chunk flags) {
    counters -= flags;
  }
  template <std::size_t W>
  static std::uint64_t total(Chunk counters) {
    Word words[2];
    std::memcpy(words, &counters, kBytes);
    return (laneSum<1>(words[0]) + laneSum<1>(words[1])) / W;
  }
  // The matching characters' first bytes, kBitsPerByte bits a byte: on a little-endian processor
  // the low bit of a nibble for each byte, narrowed from the 16-bit lanes shifted by 4 (one
  // instruction on NEON, shrn; four on SSE2), where the multiplications below took 10 to 12
  // instructions; on a big-endian one a bit for each byte, by the multiplications.
  static constexpr unsigned kBitsPerByte = kLittleEndian ? 4 : 1;
  template <std::size_t W>
  static std::uint64_t bits(Chunk flags) {
    if constexpr (kLittleEndian) {
      typedef unsigned char Nibbles __attribute__((vector_size(8)));
      const Nibbles nibbles = __builtin_convertvector(reinterpret_cast<Units>(flags) >> 4, Nibbles);
      Word word;
      std::memcpy(&word, &nibbles, sizeof word);
      return word & (W == 1 ? 0x1111111111111111u : 0x0101010101010101u);
    } else {
      // Each matching character's first byte keeps the weight of its place in its half; the eight
      // distinct bits of a half then add up, by one multiplication, in its top byte.
      constexpr Chunk kWeights = W == 1 ? Chunk{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128}
                                        : Chunk{1, 0, 4, 0, 16, 0, 64, 0, 1, 0, 4, 0, 16, 0, 64, 0};
      Word words[2];
      const Chunk weighed = flags & kWeights;
      std::memcpy(words, &weighed, kBytes);
      constexpr Word kSum = 0x0101010101010101u;
      return (words[0] * kSum) >> 56 | ((words[1] * kSum) >> 56) << 8;
    }
  }
};

// The place of the first c in the chars [from, size), or size.
template <class Chunks, std::size_t W>
std::size_t findChar(const char* data, std::size_t from, std::size_t size, std::uint16_t c) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto pattern = Chunks::template splat<W>(c);
  std::size_t i = from;
  while (size - i >= kPer && !Chunks::any(Chunks::template matches<W>(Chunks::load(data + W * i), pattern))) i += kPer;
  while (i < size && charAt<W>(data, i) != c) ++i;
  return i;
}

// The place of the first char that is a or b, or size.
template <class Chunks, std::size_t W>
std::size_t findEither(const char* data, std::size_t size, std::uint16_t a, std::uint16_t b) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto patternA = Chunks::template splat<W>(a), patternB = Chunks::template splat<W>(b);
  std::size_t i = 0;
  for (; size - i >= 2 * kPer; i += 2 * kPer) {
    const auto v = Chunks::load(data + W * i), w = Chunks::load(data + W * i + Chunks::kBytes);
    if (Chunks::any(Chunks::template matches<W>(v, patternA) | Chunks::template matches<W>(v, patternB) |
                    Chunks::template matches<W>(w, patternA) | Chunks::template matches<W>(w, patternB))) {
      break;
    }
  }
  for (; i < size; ++i) {
    const std::uint16_t c = charAt<W>(data, i);
    if (c == a || c == b) break;
  }
  return i;
}

template <class Chunks, std::size_t W>
std::uint64_t countChars(const char* data, std::size_t size, std::uint16_t c) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto pattern = Chunks::template splat<W>(c);
  std::uint64_t total = 0;
  std::size_t i = 0;
  // Two chunks a step, in two counters, so that the adds do not wait on each other.
  while (size - i >= 2 * kPer) {
    const std::size_t rounds = std::min((size - i) / (2 * kPer), kRounds);
    typename Chunks::Chunk a{}, b{};
    for (std::size_t r = 0; r < rounds; ++r, i += 2 * kPer) {
      const char* at = data + W * i;
      Chunks::template tally<W>(a, Chunks::template matches<W>(Chunks::load(at), pattern));
      Chunks::template tally<W>(b, Chunks::template matches<W>(Chunks::load(at + Chunks::kBytes), pattern));
    }
    total += Chunks::template total<W>(a) + Chunks::template total<W>(b);
  }
  for (; i < size; ++i) total += charAt<W>(data, i) == c;
  return total;
}

// The survey of the chars [from, size) one at a time: from a round of chunks that holds a Ctrl-Z.
template <class Chunks, std::size_t W>
BlockSurvey surveyRest(const char* data, std::size_t from, std::size_t size, LineMarks marks) {
  BlockSurvey survey;
  survey.textEnd = findChar<Chunks, W>(data, from, size, marks.ctrlZ);
  survey.hasCarriageReturn = findChar<Chunks, W>(data, from, survey.textEnd, marks.carriageReturn) < survey.textEnd;
  survey.lineFeeds = countChars<Chunks, W>(data + W * from, survey.textEnd - from, marks.lineFeed);
  return survey;
}

// Whether the chars [from, size) are in the file's form, a char at a time (see crLfPairedFrom()).
template <std::size_t W>
bool pairedFrom(const char* data, std::size_t from, std::size_t size, LineMarks marks, bool afterCr) {
  for (std::size_t i = from; i < size; ++i) {
    const std::uint16_t c = charAt<W>(data, i);
    if ((c == marks.lineFeed) != afterCr) return false;
    afterCr = c == marks.carriageReturn;
  }
  return !afterCr;
}

// The survey's steps (surveyInRounds()): two chunks a step. A round looks for Ctrl-Z and LF, and
// for what looks says, the pairing comparing each chunk's LFs with the CRs of the chunk one char
// back (at must not be the data's start).
template <class Chunks, std::size_t W>
struct SurveySteps {
  static constexpr std::size_t kChars = 2 * Chunks::kBytes / W;

  template <Looks looks>
  static Round round(const char* at, std::size_t rounds, LineMarks marks) {
    const auto lf = Chunks::template splat<W>(marks.lineFeed), cr = Chunks::template splat<W>(marks.carriageReturn),
               ctrlZ = Chunks::template splat<W>(marks.ctrlZ);
    typename Chunks::Chunk a{}, b{}, crs{}, ends{}, unpaired{};
    for (std::size_t r = 0; r < rounds; ++r, at += 2 * Chunks::kBytes) {
      const auto v = Chunks::load(at), w = Chunks::load(at + Chunks::kBytes);
      const auto lfV = Chunks::template matches<W>(v, lf), lfW = Chunks::template matches<W>(w, lf);
      Chunks::template tally<W>(a, lfV);
      Chunks::template tally<W>(b, lfW);
      if constexpr (looks == Looks::kPairing) {
        const auto crBeforeV = Chunks::template matches<W>(Chunks::load(at - W), cr);
        const auto crBeforeW = Chunks::template matches<W>(Chunks::load(at + Chunks::kBytes - W), cr);
        unpaired |= (lfV ^ crBeforeV) | (lfW ^ crBeforeW);
      } else if constexpr (looks == Looks::kForCr) {
        crs |= Chunks::template matches<W>(v, cr) | Chunks::template matches<W>(w, cr);
      }
      ends |= Chunks::template matches<W>(v, ctrlZ) | Chunks::template matches<W>(w, ctrlZ);
    }
    return {Chunks::any(ends), Chunks::any(crs), Chunks::any(unpaired),
            Chunks::template total<W>(a) + Chunks::template total<W>(b)};
  }

  static BlockSurvey rest(const char* data, std::size_t count, LineMarks marks) {
    return surveyRest<Chunks, W>(data, 0, count, marks);
  }
};

// The LF and CR chars and CR LF pairs, a chunk a step, each compared with the chunk one char on.
template <class Chunks, std::size_t W>
LineCounts countLineChars(const char* data, std::size_t size, LineMarks marks) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto lf = Chunks::template splat<W>(marks.lineFeed), cr = Chunks::template splat<W>(marks.carriageReturn);
  LineCounts total;
  std::size_t i = 0;
  while (size - i > kPer) {  // the chunk one char on ends within the data
    const std::size_t rounds = std::min((size - i - 1) / kPer, kRounds);
    typename Chunks::Chunk lfs{}, crs{}, pairs{};
    for (std::size_t r = 0; r < rounds; ++r, i += kPer) {
      const char* at = data + W * i;
      const auto v = Chunks::load(at);
      const auto isCr = Chunks::template matches<W>(v, cr);
      Chunks::template tally<W>(lfs, Chunks::template matches<W>(v, lf));
      Chunks::template tally<W>(crs, isCr);
      Chunks::template tally<W>(pairs, isCr & Chunks::template matches<W>(Chunks::load(at + W), lf));
    }
    total.lineFeeds += Chunks::template total<W>(lfs);
    total.carriageReturns += Chunks::template total<W>(crs);
    total.crLfPairs += Chunks::template total<W>(pairs);
  }
  for (; i < size; ++i) {
    const std::uint16_t c = charAt<W>(data, i);
    total.lineFeeds += c == marks.lineFeed;
    total.carriageReturns += c == marks.carriageReturn;
    total.crLfPairs += c == marks.carriageReturn && i + 1 < size && charAt<W>(data, i + 1) == marks.lineFeed;
  }
  return total;
}

// Whether the char at i of the size chars breaks the file's form (see FindUnpairedKernel).
template <std::size_t W>
bool unpairedAt(const char* data, std::size_t i, std::size_t size, LineMarks marks) {
  const std::uint16_t c = charAt<W>(data, i);
  if (c == marks.carriageReturn) return i + 1 == size || charAt<W>(data, i + 1) != marks.lineFeed;
  return c == marks.lineFeed && (i == 0 || charAt<W>(data, i - 1) != marks.carriageReturn);
}

// The first char that breaks the file's form, a chunk a step, each compared with the chunk one char
// on for the CRs and one char back for the LFs; a chunk where one does is looked at a char at a
// time, and so are the first char and the last chunk.
template <class Chunks, std::size_t W>
std::size_t findUnpairedChar(const char* data, std::size_t size, LineMarks marks) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto lf = Chunks::template splat<W>(marks.lineFeed), cr = Chunks::template splat<W>(marks.carriageReturn);
  if (size == 0 || unpairedAt<W>(data, 0, size, marks)) return 0;
  std::size_t i = 1;
  for (; size - i > kPer; i += kPer) {  // the chunk one char on ends within the data
    const char* at = data + W * i;
    const auto v = Chunks::load(at);
    const auto crBefore = Chunks::template matches<W>(Chunks::load(at - W), cr);
    const auto lfAfter = Chunks::template matches<W>(Chunks::load(at + W), lf);
    // A CR without its LF after it, or an LF without its CR before it.
    if (Chunks::any((Chunks::template matches<W>(v, cr) & ~lfAfter) |
                    (Chunks::template matches<W>(v, lf) & ~crBefore))) {
      break;
    }
  }
  for (; i < size; ++i) {
    if (unpairedAt<W>(data, i, size, marks)) return i;
  }
  return size;
}

// Writes the chars to dst with every LF as CR LF, up to the first CR or Ctrl-Z when stopAtCr.
// Each chunk is stored whole; the first LF in it takes a CR in its place and the chunk's rest
// stored again one char on, at a place computed without a branch, since about every fourth chunk
// of short lines holds one and a branch on it would be missed as often. Only a second LF in the
// chunk, which few hold, takes a loop. Expanding 64 MiB of LF lines in memory (x86-64, vectors):
// 10 to 12 ms so, 17 ms with a branch on each chunk's LFs, 17 ms with two chunks a step and the
// first of their LFs without a branch; a test for CR and Ctrl-Z in each chunk took it to 29 ms,
// the pass of its own (findEither) to 12 to 14.
template <class Chunks, std::size_t W>
Expansion expandChars(const char* src, std::size_t size, char* dst, LineMarks marks, bool stopAtCr) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto lf = Chunks::template splat<W>(marks.lineFeed);
  // A bit that stands for the chunk's end, so that the first LF's place is found without a branch:
  // the bit right after the chunk's bits, or, where they fill 64, the last of them, which is a
  // nibble's high bit and so never an LF's, and stands for the chunk's end once its place is
  // rounded up (a branch on no LF, which the compiler put in for a mask that could be zero, took
  // a whole LF copy from 152 to 194 ms).
  constexpr std::size_t kBits = Chunks::kBytes * Chunks::kBitsPerByte;
  constexpr std::uint64_t kChunkEnd = std::uint64_t{1} << (kBits < 64 ? kBits : 63);
  constexpr std::size_t kRoundUp = Chunks::kBitsPerByte - 1;
  // Where a CR or Ctrl-Z stops the expansion is found first, in a pass of its own.
  if (stopAtCr) size = findEither<Chunks, W>(src, size, marks.carriageReturn, marks.ctrlZ);
  char* out = dst;
  std::uint64_t lineFeeds = 0;
  std::size_t i = 0;
  // A step loads from up to two chunks on.
  for (; size - i >= 2 * kPer; i += kPer) {
    const char* at = src + W * i;
    const auto v = Chunks::load(at);
    Chunks::store(out, v);
    std::uint64_t lfs = Chunks::template bits<W>(Chunks::template matches<W>(v, lf));
    // The first LF's place: the chunk's end when there is none, and then both stores below land
    // where the next chunk goes.
    const auto first = (static_cast<std::size_t>(std::countr_zero(lfs | kChunkEnd)) + kRoundUp) / Chunks::kBitsPerByte;
    putChar<W>(out + first, marks.carriageReturn);
    Chunks::store(out + first + W, Chunks::load(at + first));
    const std::size_t oneLf = lfs != 0;
    out += W * oneLf;
    lineFeeds += oneLf;
    for (lfs &= lfs - 1; lfs != 0; lfs &= lfs - 1) {
      const auto next = static_cast<std::size_t>(std::countr_zero(lfs)) / Chunks::kBitsPerByte;
      putChar<W>(out + next, marks.carriageReturn);
      out += W;
      Chunks::store(out + next, Chunks::load(at + next));
      ++lineFeeds;
    }
    out += Chunks::kBytes;
  }
  for (; i < size; ++i) {
    const std::uint16_t c = charAt<W>(src, i);
    if (c == marks.lineFeed) {
      putChar<W>(out, marks.carriageReturn);
      out += W;
      ++lineFeeds;
    }
    putChar<W>(out, c);
    out += W;
  }
  return {i, static_cast<std::size_t>(out - dst), lineFeeds};
}

// Drops the CRs of the chars a chunk at a time (see convertInTiles()), up to the first Ctrl-Z: a
// chunk without CR is stored whole, one with a CR a char at a time without a branch. (The generic
// vectors have no byte shuffle that SSE2 could run.)
template <class Chunks, std::size_t W>
Dropped dropChars(const char* src, std::size_t size, char* dst, LineMarks marks) {
  constexpr std::size_t kPer = Chunks::kBytes / W;
  const auto cr = Chunks::template splat<W>(marks.carriageReturn), ctrlZ = Chunks::template splat<W>(marks.ctrlZ);
  std::size_t i = 0, kept = 0;
  for (; size - i >= kPer; i += kPer) {
    const auto v = Chunks::load(src + W * i);
    if (Chunks::any(Chunks::template matches<W>(v, ctrlZ))) break;
    if (Chunks::any(Chunks::template matches<W>(v, cr))) {
      kept = dropOneByOne<W>(src, i, i + kPer, dst, kept, marks).kept;
    } else {
      Chunks::store(dst + W * kept, v);
      kept += kPer;
    }
  }
  return dropOneByOne<W>(src, i, size, dst, kept, marks);
}

// The steps of convertInTiles() in one kind of chunk.
template <class Chunks, std::size_t W>
struct TileSteps {
  static constexpr bool kConverts = false;
  static Dropped drop(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return dropChars<Chunks, W>(src, count, dst, marks);
  }
  static std::size_t expand(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandChars<Chunks, W>(src, count, dst, marks, false).written;
  }
  static Expansion expandUpToCr(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandChars<Chunks, W>(src, count, dst, marks, true);
  }
};

// The set in one kind of chunk, for characters of W bytes.
template <class Chunks, std::size_t W>
struct Portable {
  static BlockSurvey survey(const char* data, std::size_t count, LineMarks marks) {
    return surveyInRounds<W, false, SurveySteps<Chunks, W>>(data, count, comparedAs<W>(marks));
  }
  static BlockSurvey surveyPaired(const char* data, std::size_t count, LineMarks marks) {
    return surveyInRounds<W, true, SurveySteps<Chunks, W>>(data, count, comparedAs<W>(marks));
  }
  static std::uint64_t countLineFeeds(const char* data, std::size_t count, LineMarks marks) {
    return countChars<Chunks, W>(data, count, comparedAs<W>(marks).lineFeed);
  }
  static LineCounts countLineEnds(const char* data, std::size_t count, LineMarks marks) {
    return countLineChars<Chunks, W>(data, count, comparedAs<W>(marks));
  }
  static std::size_t expandLineFeeds(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandChars<Chunks, W>(src, count, dst, comparedAs<W>(marks), false).written;
  }
  static Expansion expandUpToCr(const char* src, std::size_t count, char* dst, LineMarks marks) {
    return expandChars<Chunks, W>(src, count, dst, comparedAs<W>(marks), true);
  }
  static std::size_t findUnpaired(const char* data, std::size_t count, LineMarks marks) {
    return findUnpairedChar<Chunks, W>(data, count, comparedAs<W>(marks));
  }
  static Expansion convertLineEnds(const char* src, std::size_t count, char* dst, std::uint64_t lineFeedLimit,
                                   LineMarks marks) {
    return convertInTiles<W, TileSteps<Chunks, W>>(src, count, dst, lineFeedLimit, comparedAs<W>(marks));
  }
};

template <std::size_t W>
using InVectors = Portable<VectorChunks, W>;
template <std::size_t W>
using InWords = Portable<WordChunks, W>;

constexpr Kernels kVectors = tableOf<InVectors>("portable");
constexpr Kernels kWords = tableOf<InWords>("portable-words");

}  // namespace

const Kernels& portableVectorKernels() { return kVectors; }

const Kernels& portableWordKernels() { return kWords; }

bool runsEverywhere() { return true; }

template <std::size_t W>
bool crLfPairedFrom(const char* data, std::size_t count, LineMarks marks, bool afterCr) {
  return pairedFrom<W>(data, 0, count, comparedAs<W>(marks), afterCr);
}

template bool crLfPairedFrom<1>(const char*, std::size_t, LineMarks, bool);
template bool crLfPairedFrom<2>(const char*, std::size_t, LineMarks, bool);

}  // namespace pelkavorsin::scan
