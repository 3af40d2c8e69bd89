// TextReader: block-wise reading of text files, with the CR and Ctrl-Z conversions, of bytes or
// of UTF-16 units.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/file_system.h"
#include "textfile/line_scan.h"
#include "textfile/stream_support.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

using streams::findUnit;
using streams::isUnit;

namespace {

// The position just past the count-th LF in [from, end); the block must hold that many.
const char* afterLineFeeds(const char* from, const char* end, std::uint64_t count) {
  for (; count > 0; --count) {
    from = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from))) + 1;
  }
  return from;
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
  source_.attach(fd, true, Reading{sys::readSome, sys::isConsole(fd)});
  next_ = source_.block().end;
  markLed_ = false;
  recogniseTextForm();
  return 0;
}

void TextReader::attach(int fd, bool isConsole, bool typedText) {
  source_.attach(fd, false, Reading{typedText ? sys::readConsoleText : sys::readSome, isConsole, typedText});
  next_ = source_.block().end;
  markLed_ = false;
}

void TextReader::recogniseTextForm() { source_.recogniseForm(); }

int TextReader::close() {
  const int error = source_.close();
  next_ = source_.block().end;
  return error;
}

bool TextReader::refill(Survey survey) {
  const bool fetched = source_.fetch(survey);
  next_ = source_.block().start;
  return fetched;
}

Survey TextReader::surveyForCopy(const TextWriter& out) const {
  const Block& block = source_.block();
  if (block.shape == BlockShape::kCrLfPaired || block.shape == BlockShape::kMixed) return Survey::kPaired;
  return block.lineFeeds > 0 && out.expandsInPlace() ? Survey::kNone : Survey::kPlain;
}

std::uint64_t TextReader::lineFeedsLeft() const {
  // A block not yet begun was counted when it was surveyed.
  const Block& block = source_.block();
  if (next_ == block.start) return block.lineFeeds;
  return scan::activeKernels().countLineFeeds(next_, static_cast<std::size_t>(block.end - next_));
}

std::uint64_t TextReader::skipLines(std::uint64_t count) {
  // The first read decides the kind of text; none is made for no lines.
  if (count > 0 && source_.form() == TextForm::kUndecided && next_ == block().end && !refill()) return 0;
  if (source_.isUtf16()) return skipUnitLines(count);
  std::uint64_t skipped = 0;
  bool inLine = false;  // bytes of an unfinished line have been passed over
  while (skipped < count) {
    if (next_ == block().end && !refill()) return skipped + (inLine ? 1 : 0);
    const std::uint64_t wanted = count - skipped;
    const std::uint64_t feeds = lineFeedsLeft();
    if (feeds < wanted) {
      skipped += feeds;
      inLine = block().end[-1] != '\n';
      next_ = block().end;
    } else {
      next_ = afterLineFeeds(next_, block().end, wanted);
      skipped = count;
    }
  }
  return skipped;
}

std::uint64_t TextReader::copyLines(std::uint64_t count, TextWriter& out) {
  if (count > 0 && source_.form() == TextForm::kUndecided && next_ == block().end) {
    if (source_.reading().terminal) out.flush();
    if (!refill()) return 0;
  }
  if (source_.isUtf16()) return copyUnitLines(count, out);
  std::uint64_t copied = 0;
  bool inLine = false;  // bytes of an unfinished line have been copied
  while (copied < count && out.writeError() == 0) {
    if (next_ == block().end) {
      if (source_.reading().terminal) out.flush();
      if (!refill(surveyForCopy(out))) return copied + (inLine ? 1 : 0);
    }
    if (block().shape == BlockShape::kUnsurveyed) {
      copyPlainBlock(count, out, copied, inLine);
      continue;
    }
    const std::uint64_t wanted = count - copied;
    const auto size = static_cast<std::size_t>(block().end - next_);
    const char* stop = block().end;
    std::uint64_t feeds;
    bool alreadyInFileForm = false;
    // A CR anywhere in the block sends its rest the careful way, even when the CR lay before it.
    const bool hasCr = block().shape != BlockShape::kNoCr;
    const scan::Kernels& kernels = scan::activeKernels();
    if (!hasCr) {
      // No CR at all (an LF file): the LFs were counted when the block was surveyed.
      feeds = lineFeedsLeft();
      if (feeds >= wanted) {
        stop = afterLineFeeds(next_, block().end, wanted);
        feeds = wanted;
      }
      alreadyInFileForm = feeds == 0;  // no LF either: a piece of a long line
    } else if (block().shape == BlockShape::kCrLfPaired && next_ == block().start) {
      // A block of a CR LF file, found in the file's form when it was surveyed; so is every part
      // of it that ends after an LF.
      feeds = block().lineFeeds;
      if (feeds >= wanted) {
        stop = afterLineFeeds(next_, block().end, wanted);
        feeds = wanted;
      }
      alreadyInFileForm = true;
    } else {
      scan::LineBytes bytes = kernels.countLineBytes(next_, size);
      if (bytes.lineFeeds >= wanted) {
        stop = afterLineFeeds(next_, block().end, wanted);
        bytes = kernels.countLineBytes(next_, static_cast<std::size_t>(stop - next_));
      }
      feeds = bytes.lineFeeds;
      // Every CR stands right before an LF and every LF right after a CR.
      alreadyInFileForm = bytes.carriageReturns == feeds && bytes.crLfPairs == feeds;
    }
    const std::string_view segment(next_, static_cast<std::size_t>(stop - next_));
    if (alreadyInFileForm && out.buffering() == Buffering::kBlock) {
      // Dropping the CRs and writing each LF as CR LF gives these very bytes, so they go out as
      // they are, a large segment without a copy. On a 1 GiB CR LF file this took the whole copy
      // from 7.1x to 1.9x the time of cat; for a piece of a long line (no CR, no LF), expanding
      // it instead took the middle one of three 100 MiB lines from 25 to 31 ms.
      out.writeFileBytes(segment);
      next_ = stop;
    } else if (!hasCr) {
      out.writeText(segment);
      next_ = stop;
    }
    // Otherwise deliver the segment without its CR bytes.
    while (next_ < stop) {
      auto rest = static_cast<std::size_t>(stop - next_);
      const char* cr = static_cast<const char*>(std::memchr(next_, '\r', rest));
      const char* runEnd = cr != nullptr ? cr : stop;
      out.writeText(std::string_view(next_, static_cast<std::size_t>(runEnd - next_)));
      next_ = cr != nullptr ? cr + 1 : stop;
    }
    copied += feeds;
    inLine = stop[-1] != '\n';
  }
  return copied;
}

// ---- UTF-16 text: the same course as for bytes, on 16-bit units.

namespace {

// The position just past the count-th LF unit in [from, end); the units must hold that many.
const char* afterLineFeedUnits(const char* from, const char* end, std::uint64_t count, std::uint16_t lineFeed) {
  for (; count > 0; --count) from = findUnit(from, end, lineFeed) + 2;
  return from;
}

}  // namespace

std::uint64_t TextReader::unitLineFeedsLeft() const {
  if (next_ == block().start) return block().lineFeeds;
  return scan::activeKernels().countUnitLineFeeds(next_, static_cast<std::size_t>(block().end - next_) / 2,
                                                  source_.order());
}

void TextReader::leadWithMark(TextWriter& out) {
  if (markLed_) return;
  out.leadWith(source_.byteOrderMark());
  markLed_ = true;
}

std::uint64_t TextReader::skipUnitLines(std::uint64_t count) {
  std::uint64_t skipped = 0;
  bool inLine = false;  // units of an unfinished line have been passed over
  while (skipped < count) {
    if (next_ == block().end && !refill()) return skipped + (inLine ? 1 : 0);
    const std::uint64_t wanted = count - skipped;
    const std::uint64_t feeds = block().shape == BlockShape::kOddByte ? 0 : unitLineFeedsLeft();
    if (feeds < wanted) {
      skipped += feeds;
      inLine = block().shape == BlockShape::kOddByte || !isUnit(block().end - 2, source_.order().lineFeed);
      next_ = block().end;
    } else {
      next_ = afterLineFeedUnits(next_, block().end, wanted, source_.order().lineFeed);
      skipped = count;
    }
  }
  return skipped;
}

std::uint64_t TextReader::copyUnitLines(std::uint64_t count, TextWriter& out) {
  // The mark goes out with the first unit written, not before: a block may turn out to hold no
  // text for the range (only CR units, or a Ctrl-Z unit first).
  leadWithMark(out);
  std::uint64_t copied = 0;
  bool inLine = false;  // units of an unfinished line have been copied
  const scan::Kernels& kernels = scan::activeKernels();
  while (copied < count && out.writeError() == 0) {
    if (next_ == block().end) {
      if (source_.reading().terminal) out.flush();
      if (!refill(surveyForCopy(out))) return copied + (inLine ? 1 : 0);
    }
    if (block().shape == BlockShape::kUnsurveyed) {
      copyPlainBlock(count, out, copied, inLine);
      continue;
    }
    if (block().shape == BlockShape::kOddByte) {
      out.writeFileBytes(std::string_view(next_, 1));
      next_ = block().end;
      inLine = true;
      continue;
    }
    const std::uint64_t wanted = count - copied;
    const char* stop = block().end;
    std::uint64_t feeds;
    bool alreadyInFileForm;
    if (block().shape == BlockShape::kNoCr) {
      feeds = unitLineFeedsLeft();
      if (feeds >= wanted) {
        stop = afterLineFeedUnits(next_, block().end, wanted, source_.order().lineFeed);
        feeds = wanted;
      }
      alreadyInFileForm = feeds == 0;
    } else if (block().shape == BlockShape::kCrLfPaired && next_ == block().start) {
      feeds = block().lineFeeds;
      if (feeds >= wanted) {
        stop = afterLineFeedUnits(next_, block().end, wanted, source_.order().lineFeed);
        feeds = wanted;
      }
      alreadyInFileForm = true;
    } else {
      const auto units = [&](const char* to) { return static_cast<std::size_t>(to - next_) / 2; };
      scan::LineBytes counts = kernels.countUnitLineBytes(next_, units(block().end), source_.order());
      if (counts.lineFeeds >= wanted) {
        stop = afterLineFeedUnits(next_, block().end, wanted, source_.order().lineFeed);
        counts = kernels.countUnitLineBytes(next_, units(stop), source_.order());
      }
      feeds = counts.lineFeeds;
      alreadyInFileForm = counts.carriageReturns == feeds && counts.crLfPairs == feeds;
    }
    if (alreadyInFileForm && out.buffering() == Buffering::kBlock) {
      out.writeFileBytes(std::string_view(next_, static_cast<std::size_t>(stop - next_)));
      next_ = stop;
    }
    // Otherwise each run between CR units, its LF units written as CR LF (on a terminal, line by
    // line).
    while (next_ < stop) {
      const char* cr = findUnit(next_, stop, source_.order().carriageReturn);
      out.writeUnits(std::string_view(next_, static_cast<std::size_t>(cr - next_)), source_.order());
      next_ = cr < stop ? cr + 2 : stop;
    }
    copied += feeds;
    inLine = !isUnit(stop - 2, source_.order().lineFeed);
  }
  return copied;
}

void TextReader::copyPlainBlock(std::uint64_t count, TextWriter& out, std::uint64_t& copied, bool& inLine) {
  const scan::Kernels& kernels = scan::activeKernels();
  const bool units = source_.isUtf16();
  const std::size_t width = units ? 2 : 1;  // bytes a character
  std::uint64_t lineFeeds = 0;
  for (std::size_t room; next_ < block().end && (room = out.expansionRoom()) > 0;) {
    // Half the room in characters: every character might be an LF.
    const std::size_t take = std::min(static_cast<std::size_t>(block().end - next_) / width, room / (2 * width));
    const scan::Expansion done = units ? kernels.expandPlainUnits(next_, take, out.freeSpace(), source_.order())
                                       : kernels.expandPlainText(next_, take, out.freeSpace());
    const char* taken = next_ + width * done.taken;
    const std::uint64_t wanted = count - copied;
    if (done.lineFeeds >= wanted) {
      // The range ends here: the conversion of the text up to its last LF is the start of what
      // was written, one CR longer than the text for each LF.
      const char* stop = units ? afterLineFeedUnits(next_, taken, wanted, source_.order().lineFeed)
                               : afterLineFeeds(next_, taken, wanted);
      out.commit(static_cast<std::size_t>(stop - next_) + width * static_cast<std::size_t>(wanted));
      next_ = stop;
      copied = count;
      inLine = false;
      break;
    }
    out.commit(done.written);
    copied += done.lineFeeds;
    lineFeeds += done.lineFeeds;
    if (done.taken > 0) inLine = units ? !isUnit(taken - 2, source_.order().lineFeed) : taken[-1] != '\n';
    next_ = taken;
    if (done.taken < take) break;  // a CR or Ctrl-Z: the careful path goes on from it
  }
  if (next_ < block().end) {
    source_.surveyRest(next_);
  } else {
    source_.convertedWhole(lineFeeds);  // for surveyForCopy()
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
