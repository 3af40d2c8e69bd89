// What the surveys of the kernel sets share: a fresh block looked at in rounds of steps, the
// rounds' bookkeeping written once over the steps of each set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textfile/scan/kernels.h"
#include "textfile/scan/portable.h"

namespace pelkavorsin::scan {

// The character of W bytes at place i of data.
template <std::size_t W>
std::uint16_t charAt(const char* data, std::size_t i) {
  if constexpr (W == 1) {
    return static_cast<unsigned char>(data[i]);
  } else {
    std::uint16_t unit;
    std::memcpy(&unit, data + 2 * i, 2);
    return unit;
  }
}

// What a round of steps looks for besides Ctrl-Z and LF.
enum class Looks {
  kNoMore,   // a CR was found before: nothing
  kForCr,    // a CR
  kPairing,  // an LF anywhere but right after a CR or a CR anywhere but right before an LF; its CRs
             // are not looked for (Round::carriageReturn is left false): where every LF and CR is
             // paired, there are CRs when there are LFs
};

// What one round of steps found.
struct Round {
  bool ctrlZ = false, carriageReturn = false, unpaired = false;
  std::uint64_t lineFeeds = 0;
};

// Counters of 8 bits take 255 rounds without overflowing; the 16-bit ones are summed as often.
inline constexpr std::size_t kRounds = 255;

// Ctrl-Z, CR and LF in one pass, and with `paired` whether the text is in the file's form
// (BlockSurvey::crLfPaired), each character compared with the one before it; the first
// character, which has none, is looked at on its own. Steps gives a set's steps: kChars characters
// a step, round<looks>(at, rounds, marks) for a round of them (at must not be the data's start
// when the round pairs), and rest(data, count, marks), the survey of what the rounds leave. Once a
// round has found a CR, the rounds after it look for Ctrl-Z and LF alone (a late range of a CR LF
// file took 7 % longer than with two memchr and a count, which find the first CR at once, before
// they did). A round that holds a Ctrl-Z is left to rest(), and so are the last characters; the
// pairing's rounds pair all but their last character with the one before, and that is looked at
// here. A round that finds an unpaired character is looked at again for its CRs, and the rounds
// after it look no more for pairs, as the text is not in the file's form. (Surveying 512 MiB of CR
// LF text in the cache with the portable set took 21.5 ms where the pairing's rounds also looked
// for CRs, 19.0 ms without; an LF text with AVX2, 11.8 and 9.5 ms.)
//
// Always inlined, so that the rounds are compiled together with the set's survey that calls it, for
// the set's instructions (a round of AVX2 called apart took 5 % more instructions).
template <std::size_t W, bool paired, class Steps>
[[gnu::always_inline]] inline BlockSurvey surveyInRounds(const char* data, std::size_t count, LineMarks marks) {
  std::uint64_t lineFeeds = 0;
  bool hasCr = false, unpaired = false;
  std::size_t i = 0;
  if constexpr (paired) {
    if (count == 0 || charAt<W>(data, 0) == marks.ctrlZ) {
      BlockSurvey empty;
      empty.crLfPaired = true;
      return empty;
    }
    const std::uint16_t first = charAt<W>(data, 0);
    unpaired = first == marks.lineFeed;
    hasCr = first == marks.carriageReturn;
    lineFeeds = first == marks.lineFeed;
    i = 1;
  }
  while (count - i >= Steps::kChars) {
    const std::size_t rounds = std::min((count - i) / Steps::kChars, kRounds);
    const char* at = data + W * i;
    Round round;
    if (paired && !unpaired) {
      round = Steps::template round<Looks::kPairing>(at, rounds, marks);
      if (!round.unpaired) {
        round.carriageReturn = round.lineFeeds > 0;
      } else if (!round.ctrlZ && !hasCr) {
        // The pairing counted no CRs: they are looked for, the character before the round with them.
        round.carriageReturn = charAt<W>(data, i - 1) == marks.carriageReturn ||
                               Steps::template round<Looks::kForCr>(at, rounds, marks).carriageReturn;
      }
    } else if (hasCr) {
      round = Steps::template round<Looks::kNoMore>(at, rounds, marks);
    } else {
      round = Steps::template round<Looks::kForCr>(at, rounds, marks);
    }
    if (round.ctrlZ) break;
    hasCr = hasCr || round.carriageReturn;
    unpaired = unpaired || round.unpaired;
    lineFeeds += round.lineFeeds;
    i += rounds * Steps::kChars;
  }
  BlockSurvey survey = Steps::rest(data + W * i, count - i, marks);
  if constexpr (paired) {
    const bool afterCr = charAt<W>(data, i - 1) == marks.carriageReturn;
    hasCr = hasCr || afterCr;
    survey.crLfPaired = !unpaired && crLfPairedFrom<W>(data + W * i, survey.textEnd, marks, afterCr);
  }
  survey.textEnd += i;
  survey.lineFeeds += lineFeeds;
  survey.hasCarriageReturn = survey.hasCarriageReturn || hasCr;
  return survey;
}

}  // namespace pelkavorsin::scan
