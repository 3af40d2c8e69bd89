// TextReader: block-wise reading of text files, with the CR and Ctrl-Z conversions, of bytes or
// of UTF-16 units.
#include "textfile/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "textfile/scan/registry.h"
#include "textfile/text_chars.h"
#include "textfile/text_writer.h"

namespace pelkavorsin {

namespace {

// The position just past the count-th LF in [from, end); the text there must hold that many.
template <class Text>
const char* afterLineFeeds(const Text& text, const char* from, const char* end, std::uint64_t count) {
  for (; count > 0; --count) from = text.findLineFeed(from, end) + Text::kWidth;
  return from;
}

// Whether a line is left unfinished once the text [from, end) is delivered: its last character
// that is no CR (a CR is dropped, and delivers nothing) is no LF; as before (wasInLine) when it
// holds CRs alone.
template <class Text>
bool endsInLine(const Text& text, const char* from, const char* end, bool wasInLine) {
  while (end > from && text.isCarriageReturn(end - Text::kWidth)) end -= Text::kWidth;
  return end > from ? !text.isLineFeed(end - Text::kWidth) : wasInLine;
}

}  // namespace

// 128 KiB, chosen by measurement on a 1 GiB file of 15.6 M lines, with TextWriter's buffer of the
// same size (2 cores, warm page cache; late range / whole CR LF file to /dev/null / whole LF file
// to a file):
//   16 KiB  217 / 356 / 988 ms      64 KiB  114 / 174 / 765 ms     128 KiB  107 / 151 / 552 ms
//   256 KiB 104 / 147 / 550 ms       1 MiB  104 / 157 / 541 ms (peak memory 2.8 MiB instead of 0.9)
const std::size_t TextReader::kBlockSize = std::size_t{128} * 1024;

TextReader::TextReader(std::size_t blockSize) : source_(blockSize), next_(source_.block().end) {}

TextReader::~TextReader() { close(); }

int TextReader::open(const std::string& name) {
  close();
  int fd = sys::openForReading(name);
  if (fd < 0) return -fd;
  begin(fd, true, Reading{.read = sys::readSome, .terminal = sys::isConsole(fd)});
  recogniseEncoding();
  return 0;
}

void TextReader::attach(int fd, const Reading& reading) { begin(fd, false, reading); }

void TextReader::begin(int fd, bool owns, const Reading& reading) {
  source_.attach(fd, owns, reading);
  next_ = source_.block().end;
  markLed_ = false;
  learnt_ = {};
  fetchedAs_ = Survey::kCounted;
}

void TextReader::recogniseEncoding() { source_.decideEncodingAtFirstFetch(); }

int TextReader::close() {
  const int error = source_.close();
  next_ = source_.block().end;
  return error;
}

bool TextReader::refill(Survey survey) {
  const bool fetched = source_.fetch(survey);
  next_ = block().begin;
  learnt_ = {block().shape, block().lineFeeds};
  fetchedAs_ = survey;
  return fetched;
}

Survey TextReader::surveyForCopy(const TextWriter& out) const {
  if (learnt_.shape == BlockShape::kCrLfPaired) return Survey::kPaired;
  if (!out.takesConversions()) return learnt_.shape == BlockShape::kMixed ? Survey::kPaired : Survey::kCounted;
  return learnt_.shape == BlockShape::kMixed || learnt_.lineFeeds > 0 ? Survey::kInOnePass : Survey::kCounted;
}

template <class Text>
std::uint64_t TextReader::lineFeedsLeft(const Text& text) const {
  // From where the survey began, its count holds.
  if (next_ == block().surveyedFrom) return block().lineFeeds;
  return text.run(scan::activeKernels().countLineFeeds, next_, Text::count(next_, block().end));
}

std::uint64_t TextReader::skipLines(std::uint64_t count) {
  // The first read decides the encoding of the text; none is made for no lines.
  if (count > 0 && source_.encoding() == TextEncoding::kUndecided && next_ == block().end && !refill()) return 0;
  if (source_.isUtf16()) return skipLinesIn(UnitText{source_.marks()}, count);
  return skipLinesIn(ByteText{}, count);
}

template <class Text>
std::uint64_t TextReader::skipLinesIn(const Text& text, std::uint64_t count) {
  std::uint64_t skipped = 0;
  bool inLine = false;  // characters of an unfinished line have been passed over
  while (skipped < count) {
    if (next_ == block().end && !refill()) return skipped + (inLine ? 1 : 0);
    const std::uint64_t wanted = count - skipped;
    const std::uint64_t feeds = lineFeedsLeft(text);
    if (feeds < wanted) {
      skipped += feeds;
      inLine = block().shape == BlockShape::kOddByte || endsInLine(text, next_, block().end, inLine);
      next_ = block().end;
    } else {
      next_ = afterLineFeeds(text, next_, block().end, wanted);
      skipped = count;
    }
  }
  return skipped;
}

std::uint64_t TextReader::copyLines(std::uint64_t count, TextWriter& out) {
  if (count > 0 && source_.encoding() == TextEncoding::kUndecided && next_ == block().end) {
    if (source_.reading().terminal) out.flush();
    if (!refill()) return 0;
  }
  if (!source_.isUtf16()) return copyLinesIn(ByteText{}, count, out);
  // The mark goes out with the first unit written, not before: a block may turn out to hold no
  // text for the range (only CR units, or a Ctrl-Z unit first).
  if (!markLed_) {
    out.leadWith(source_.byteOrderMark());
    markLed_ = true;
  }
  return copyLinesIn(UnitText{source_.marks()}, count, out);
}

template <class Text>
std::uint64_t TextReader::copyLinesIn(const Text& text, std::uint64_t count, TextWriter& out) {
  std::uint64_t copied = 0;
  bool inLine = false;  // characters of an unfinished line have been copied
  while (copied < count && out.writeError() == 0) {
    if (next_ == block().end) {
      if (source_.reading().terminal) out.flush();
      if (!refill(surveyForCopy(out))) return copied + (inLine ? 1 : 0);
    }
    switch (block().shape) {
      case BlockShape::kUnsurveyed:
        copyConverting(text, count, out, copied, inLine);
        break;
      case BlockShape::kOddByte:
        out.writeInFileForm(ByteText{}, std::string_view(next_, 1));
        next_ = block().end;
        inLine = true;
        break;
      case BlockShape::kMixed:
        if (out.takesConversions()) {
          // A block of a CR LF file (the block before was one) with a stray CR or a lone LF goes out
          // as it is around them, unless it has many.
          if (fetchedAs_ == Survey::kPaired) copyAroundUnpaired(text, count, out, copied, inLine);
          if (copied < count && next_ < block().end) copyConverting(text, count, out, copied, inLine);
          break;
        }
        [[fallthrough]];
      default: {
        const Segment segment = segmentOf(text, count - copied);
        inLine = endsInLine(text, next_, segment.end, inLine);
        writeSegment(text, segment, out);
        copied += segment.lineFeeds;
      }
    }
  }
  return copied;
}

template <class Text>
TextReader::Segment TextReader::segmentOf(const Text& text, std::uint64_t wanted) const {
  switch (block().shape) {
    case BlockShape::kNoCr: {
      // No CR at all (an LF file): the LFs were counted when the block was surveyed. With no LF
      // either, it is a piece of a long line, in the file's form as it is.
      const std::uint64_t feeds = lineFeedsLeft(text);
      return upToLineFeeds(text, feeds, wanted, feeds == 0);
    }
    case BlockShape::kCrLfPaired:
      // A block of a CR LF file, found in the file's form when it was surveyed; so is every part
      // of it that ends after an LF.
      if (next_ == block().surveyedFrom) return upToLineFeeds(text, block().lineFeeds, wanted, true);
      [[fallthrough]];
    default: {
      const scan::Kernels& kernels = scan::activeKernels();
      const char* end = block().end;
      scan::LineCounts counts = text.run(kernels.countLineEnds, next_, Text::count(next_, end));
      if (counts.lineFeeds >= wanted) {
        end = afterLineFeeds(text, next_, end, wanted);
        counts = text.run(kernels.countLineEnds, next_, Text::count(next_, end));
      }
      return {end, counts.lineFeeds, counts.inFileForm()};
    }
  }
}

template <class Text>
TextReader::Segment TextReader::upToLineFeeds(const Text& text, std::uint64_t feeds, std::uint64_t wanted,
                                              bool inFileForm) const {
  if (feeds < wanted) return {block().end, feeds, inFileForm};
  return {afterLineFeeds(text, next_, block().end, wanted), wanted, inFileForm};
}

template <class Text>
void TextReader::writeSegment(const Text& text, const Segment& segment, TextWriter& out) {
  const std::string_view chars(next_, static_cast<std::size_t>(segment.end - next_));
  if (segment.inFileForm) {
    // Dropping the CRs and writing each LF as CR LF gives these very bytes, so they go out as
    // they are, a large segment without a copy. On a 1 GiB CR LF file this took the whole copy
    // from 7.1x to 1.9x the time of cat; for a piece of a long line (no CR, no LF), expanding
    // it instead took the middle one of three 100 MiB lines from 25 to 31 ms.
    out.writeInFileForm(text, chars);
  } else if (block().shape == BlockShape::kNoCr) {
    out.writeConverted(text, chars);
  } else {
    // A CR anywhere in the block sends its rest this careful way, even when the CR lay before it:
    // each run between CRs, its LFs written as CR LF (on a terminal, line by line).
    for (const char* from = next_; from < segment.end;) {
      const char* cr = text.findCarriageReturn(from, segment.end);
      out.writeConverted(text, std::string_view(from, static_cast<std::size_t>(cr - from)));
      from = cr < segment.end ? cr + Text::kWidth : segment.end;
    }
  }
  next_ = segment.end;
}

template <class Text>
void TextReader::copyAroundUnpaired(const Text& text, std::uint64_t count, TextWriter& out, std::uint64_t& copied,
                                    bool& inLine) {
  // More than this many in a block, and the rest of it is converted in one pass instead: each costs
  // a search and a write of its own, where the conversion costs the same for any number of CRs.
  // Chosen so, not measured against other numbers.
  constexpr int kMostUnpaired = 64;
  const scan::Kernels& kernels = scan::activeKernels();
  const std::uint64_t wanted = count - copied;
  const std::uint64_t feeds = lineFeedsLeft(text);
  const char* stop = feeds < wanted ? block().end : afterLineFeeds(text, next_, block().end, wanted);
  char lineEnd[2 * Text::kWidth];
  text.lineEnd(lineEnd);
  const char* from = next_;
  for (int unpaired = 0; from < stop && unpaired <= kMostUnpaired; ++unpaired) {
    const char* at = from + Text::kWidth * text.run(kernels.findUnpaired, from, Text::count(from, stop));
    out.writeInFileForm(text, std::string_view(from, static_cast<std::size_t>(at - from)));
    if (at == stop) {
      from = stop;
      break;
    }
    // A lone LF goes out as CR LF; a stray CR is dropped.
    if (text.isLineFeed(at)) out.writeInFileForm(text, std::string_view(lineEnd, sizeof lineEnd));
    from = at + Text::kWidth;
  }
  if (from < stop) {
    // Many: what went out so far is passed over, and the caller converts the rest.
    copied += text.run(kernels.countLineFeeds, next_, Text::count(next_, from));
    inLine = endsInLine(text, next_, from, inLine);
    next_ = from;
    return;
  }
  inLine = endsInLine(text, next_, stop, inLine);
  copied += std::min(feeds, wanted);
  next_ = stop;
  if (next_ == block().end) learnt_ = {BlockShape::kCrLfPaired, feeds};
}

template <class Text>
void TextReader::copyConverting(const Text& text, std::uint64_t count, TextWriter& out, std::uint64_t& copied,
                                bool& inLine) {
  constexpr std::size_t kWidth = Text::kWidth;
  const scan::Kernels& kernels = scan::activeKernels();
  const bool surveyed = block().shape != BlockShape::kUnsurveyed;
  // A surveyed block comes here for its CRs; one not surveyed is expanded until a CR is met.
  bool crMet = surveyed;
  std::uint64_t lineFeeds = 0, crsDropped = 0;
  while (next_ < block().end && copied < count && out.takesConversions()) {
    const std::span<char> room = out.reserve();
    // Half the room in characters: every character might be an LF.
    const std::size_t take =
        std::min(static_cast<std::size_t>(block().end - next_) / kWidth, room.size() / (2 * kWidth));
    const std::uint64_t wanted = count - copied;
    scan::Expansion done;
    if (!crMet) {
      done = text.run(kernels.expandUpToCr, next_, take, room.data());
      if (done.lineFeeds >= wanted) {
        // The range ends here: the conversion of the text up to its last LF is the start of what
        // was written, one CR longer than the text for each LF.
        const char* stop = afterLineFeeds(text, next_, next_ + kWidth * done.taken, wanted);
        out.commit(static_cast<std::size_t>(stop - next_) + kWidth * static_cast<std::size_t>(wanted));
        next_ = stop;
        copied = count;
        inLine = false;
        break;
      }
      crMet = done.taken < take && text.isCarriageReturn(next_ + kWidth * done.taken);
    }
    if (crMet && done.taken < take) {
      // From the first CR on, the CRs are dropped in the same pass; it stops right after the
      // range's last LF, so what it wrote is all wanted.
      done = scan::followedBy(done, text.run(kernels.convertLineEnds, next_ + kWidth * done.taken, take - done.taken,
                                             room.data() + done.written, wanted - done.lineFeeds));
    }
    // What was written ends in an LF when the last character kept was one (CRs are written only
    // before LFs).
    if (done.written > 0) inLine = !text.isLineFeed(room.data() + done.written - kWidth);
    out.commit(done.written);
    copied += done.lineFeeds;
    lineFeeds += done.lineFeeds;
    crsDropped += done.taken - (done.written / kWidth - done.lineFeeds);
    next_ += kWidth * done.taken;
    if (done.taken < take && copied < count) break;  // a Ctrl-Z: the careful path goes on from it
  }
  if (!surveyed && next_ < block().end) {
    source_.surveyRest(next_);
    learnt_ = {block().shape, block().lineFeeds};
  } else if (next_ == block().end) {
    // The next block is expected to go on as this one: without CR, as a CR LF file (its CRs as
    // many as its LFs, give or take one in 64: a log with a stray CR now and then, whose next
    // block is written around its strays), or with CRs of other kinds, converted in one pass.
    const std::uint64_t apart = crsDropped > lineFeeds ? crsDropped - lineFeeds : lineFeeds - crsDropped;
    const BlockShape shape = crsDropped == 0                            ? BlockShape::kNoCr
                             : lineFeeds > 0 && apart <= lineFeeds / 64 ? BlockShape::kCrLfPaired
                                                                        : BlockShape::kMixed;
    learnt_ = {shape, lineFeeds};
  }
}

int TextReader::peekChar() {
  for (;;) {
    if (next_ == block().end && !refill()) return -1;
    if (*next_ != '\r') return static_cast<unsigned char>(*next_);
    ++next_;
  }
}

void TextReader::takeChar() {
  if (peekChar() >= 0) ++next_;
}

}  // namespace pelkavorsin
