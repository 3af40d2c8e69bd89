// What the CR-dropping conversions of the kernel sets share: a block converted a tile at a time,
// its CRs dropped into a buffer that stays in the first-level cache and its LFs expanded from
// there, the tiles' bookkeeping and the range's end written once over the steps of each set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textfile/scan/kernels.h"
#include "textfile/scan/rounds.h"

namespace pelkavorsin::scan {

// What a drop of CRs did: the characters it passed over (up to a Ctrl-Z, or all) and those it
// kept, the CRs left out.
struct Dropped {
  std::size_t taken = 0, kept = 0;
};

// Bytes a drop may store past the characters it keeps: the widest set stores 64 at once.
inline constexpr std::size_t kDropSlack = 64;

// The drop of the chars [from, count) one at a time, where `kept` are already at dst: each
// char stored, and the place moved on unless it was a CR, without a branch on it (a branch on
// the CRs of a CR CR LF text is missed about once a line); stops at a Ctrl-Z.
template <std::size_t W>
[[gnu::always_inline]] inline Dropped dropOneByOne(const char* src, std::size_t from, std::size_t count, char* dst,
                                                   std::size_t kept, LineMarks marks) {
  char* out = dst + W * kept;
  std::size_t i = from;
  for (; i < count; ++i) {
    const std::uint16_t c = charAt<W>(src, i);
    if (c == marks.ctrlZ) break;
    std::memcpy(out, src + W * i, W);
    out += W * static_cast<std::size_t>(c != marks.carriageReturn);
  }
  return {i, static_cast<std::size_t>(out - dst) / W};
}

// The place just past the k-th c among the count chars at data, which hold that many.
template <std::size_t W>
std::size_t afterNth(const char* data, std::size_t count, std::uint64_t k, std::uint16_t c) {
  std::size_t i = 0;
  for (; i < count && k > 0; ++i) k -= charAt<W>(data, i) == c;
  return i;
}

// Characters in a tile: 8 KiB of text, which with the kept chars stays in the first-level cache
// (32 KiB and more on the processors the sets are for). Chosen so, not measured against other sizes.
inline constexpr std::size_t kTileBytes = 8192;

// Kernels::convertLineEnds, a tile at a time: Steps::drop(src, count, dst, marks) drops the CRs
// of a tile into the buffer (Dropped; dst has kDropSlack bytes to spare past the chars) and stops
// at a Ctrl-Z; Steps::expand(src, count, dst, marks) is the set's expandLineFeeds, and
// Steps::expandUpToCr its expandUpToCr; where Steps::kConverts, Steps::convert(src, count, dst,
// marks) converts the first whole steps of a tile in one pass, up to a Ctrl-Z, and the rest of the
// tile goes through the buffer. The LFs of a tile are counted by what its expansion wrote
// (a CR more for each); the tile that holds the limit-th LF is looked at again, a char at a time,
// for where that LF lies among the kept chars and among the tile's. A tile after one without CR
// is expanded straight from the text up to its first CR, as an LF text with a stray CR goes on
// without one (the drop cost such a text 2.1 x cat where the expansion alone took 1.8 x).
//
// Always inlined, so that the tiles are compiled with the set's kernel that calls them.
template <std::size_t W, class Steps>
[[gnu::always_inline]] inline Expansion convertInTiles(const char* src, std::size_t count, char* dst,
                                                       std::uint64_t lineFeedLimit, LineMarks marks) {
  constexpr std::size_t kTile = kTileBytes / W;
  alignas(64) char kept[kTileBytes + kDropSlack];
  Expansion done;
  bool crsBefore = true;  // the tile before dropped a CR (the first is taken as one that did)
  while (done.taken < count && done.lineFeeds < lineFeedLimit) {
    const char* tile = src + W * done.taken;
    std::size_t size = std::min(kTile, count - done.taken);
    if (!crsBefore) {
      const Expansion plain = Steps::expandUpToCr(tile, size, dst + done.written, marks);
      if (done.lineFeeds + plain.lineFeeds >= lineFeedLimit) {
        const std::uint64_t wanted = lineFeedLimit - done.lineFeeds;
        const std::size_t upTo = afterNth<W>(tile, plain.taken, wanted, marks.lineFeed);
        return {done.taken + upTo, done.written + W * (upTo + static_cast<std::size_t>(wanted)), lineFeedLimit};
      }
      done = followedBy(done, plain);
      if (plain.taken == size) continue;
      if (charAt<W>(tile, plain.taken) == marks.ctrlZ) break;
      tile += W * plain.taken;  // from the CR on, the CRs are dropped
      size -= plain.taken;
    }
    bool crsMet = false;
    if constexpr (Steps::kConverts) {
      // The tile in one pass, but for the tile where the range ends, which is done the careful way
      // below (where it ends among the kept chars is known there), and for its last chars.
      const Expansion whole = Steps::convert(tile, size, dst + done.written, marks);
      if (done.lineFeeds + whole.lineFeeds < lineFeedLimit) {
        crsMet = whole.written / W - whole.lineFeeds < whole.taken;
        done = followedBy(done, whole);
        tile += W * whole.taken;
        size -= whole.taken;
      }
    }
    const Dropped dropped = Steps::drop(tile, size, kept, marks);
    const std::size_t written = Steps::expand(kept, dropped.kept, dst + done.written, marks);
    const std::uint64_t lineFeeds = written / W - dropped.kept;
    if (done.lineFeeds + lineFeeds >= lineFeedLimit) {
      const std::uint64_t wanted = lineFeedLimit - done.lineFeeds;
      const std::size_t keptUpTo = afterNth<W>(kept, dropped.kept, wanted, marks.lineFeed);
      return {done.taken + afterNth<W>(tile, dropped.taken, wanted, marks.lineFeed),
              done.written + W * (keptUpTo + static_cast<std::size_t>(wanted)), lineFeedLimit};
    }
    done = {done.taken + dropped.taken, done.written + written, done.lineFeeds + lineFeeds};
    if (dropped.taken < size) break;  // a Ctrl-Z
    crsBefore = crsMet || dropped.kept < dropped.taken;
  }
  return done;
}

}  // namespace pelkavorsin::scan
