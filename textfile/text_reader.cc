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

using streams::alignedAfter;
using streams::findUnit;
using streams::isUnit;
using streams::kAlignment;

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

// A byte order mark and the byte that tells a UTF-32 mark (FF FE 00 00) from it fit in 4 bytes.
constexpr std::size_t kMarkBytes = 4;

// Before the place where reads land (on a multiple of kAlignment) lies room for what is carried
// over from the block before: at most a CR unit and an odd byte.
constexpr std::size_t kCarryRoom = 3;

TextReader::TextReader(std::size_t blockSize)
    : buffer_(new char[kCarryRoom + kAlignment + std::max<std::size_t>(blockSize, kMarkBytes)]),
      capacity_(std::max<std::size_t>(blockSize, 1)) {
  base_ = alignedAfter(buffer_.get() + kCarryRoom - 1);
  next_ = end_ = blockStart_ = base_;
}

TextReader::~TextReader() { close(); }

int TextReader::open(const std::string& name) {
  close();
  int fd = sys::openForReading(name);
  if (fd < 0) return -fd;
  attach(fd, sys::isConsole(fd));
  ownsFd_ = true;
  recogniseTextKind();
  return 0;
}

void TextReader::attach(int fd, bool isConsole, bool typedText) {
  fd_ = fd;
  ownsFd_ = false;
  isConsole_ = isConsole;
  typedText_ = typedText;
  ctrlZSeen_ = endSeen_ = heldCr_ = false;
  readError_ = 0;
  kind_ = TextKind::kBytes;
  markWritten_ = hasOddByte_ = oddTail_ = false;
  next_ = end_ = blockStart_ = base_;
}

void TextReader::recogniseTextKind() { kind_ = TextKind::kUndecided; }

int TextReader::close() {
  int error = 0;
  if (fd_ >= 0 && ownsFd_) error = sys::closeFile(fd_);
  fd_ = -1;
  ownsFd_ = false;
  next_ = end_ = blockStart_ = base_;
  return error;
}

bool TextReader::readInto(std::size_t at, std::size_t room, std::size_t& have) {
  if (fd_ < 0 || ctrlZSeen_ || endSeen_ || readError_ != 0) return false;
  char* into = base_ + at;
  std::int64_t n = typedText_ ? sys::readConsoleText(fd_, into, room - at) : sys::readSome(fd_, into, room - at);
  if (n < 0) {
    readError_ = static_cast<int>(-n);
    return false;
  }
  if (n == 0) {
    endSeen_ = true;
    return false;
  }
  have = at + static_cast<std::size_t>(n);
  return true;
}

bool TextReader::refill(Marking marking) {
  next_ = end_ = blockStart_ = base_;
  blockHasCr_ = blockPaired_ = blockUnmarked_ = false;
  blockLineFeeds_ = 0;
  oddTail_ = false;
  switch (kind_) {
    case TextKind::kUndecided:
      return refillFirst();
    case TextKind::kUtf16:
      return refillUnits(marking);
    default:
      return refillBytes(marking);
  }
}

bool TextReader::refillBytes(Marking marking) {
  // A CR that ended the block before (see below) begins this one, unless a Ctrl-Z came first.
  if (heldCr_ && !ctrlZSeen_) {
    base_[-1] = '\r';
    blockStart_ = base_ - 1;
  }
  heldCr_ = false;
  std::size_t have = 0;
  const bool more = readInto(0, capacity_, have);
  std::size_t size = have + static_cast<std::size_t>(base_ - blockStart_);
  if (size == 0) return false;
  // A read that ends in a CR leaves it to the next block, so that no CR LF pair is split
  // between two blocks, which would send both blocks the careful way (one block in 68 of a CR LF
  // file). CRs are dropped, so holding one back delays nothing.
  if (more && size >= 2 && base_[have - 1] == '\r') {
    heldCr_ = true;
    --size;
  }
  return takeBytes(size, marking);
}

bool TextReader::takeBytes(std::size_t size, Marking marking) {
  next_ = blockStart_;
  end_ = blockStart_ + size;
  if (marking == Marking::kNone) {
    blockUnmarked_ = true;
    return size > 0;
  }
  const scan::Kernels& kernels = scan::activeKernels();
  const scan::BlockMarks marks =
      marking == Marking::kPairing ? kernels.markPairedBlock(blockStart_, size) : kernels.markBlock(blockStart_, size);
  ctrlZSeen_ = ctrlZSeen_ || marks.textEnd < size;
  blockHasCr_ = marks.hasCarriageReturn;
  blockLineFeeds_ = marks.lineFeeds;
  blockPaired_ = marks.crLfPaired;
  end_ = blockStart_ + marks.textEnd;
  return marks.textEnd > 0;
}

void TextReader::markRest() {
  blockUnmarked_ = false;
  blockStart_ = next_;
  const auto size = static_cast<std::size_t>(end_ - next_);
  const scan::Kernels& kernels = scan::activeKernels();
  scan::BlockMarks marks;
  if (kind_ == TextKind::kUtf16) {
    marks = kernels.markUnits(next_, size / 2, order_);
    marks.textEnd *= 2;
    if (marks.textEnd < size) hasOddByte_ = false;
  } else {
    marks = kernels.markBlock(next_, size);
  }
  ctrlZSeen_ = ctrlZSeen_ || marks.textEnd < size;
  blockHasCr_ = marks.hasCarriageReturn;
  blockLineFeeds_ = marks.lineFeeds;
  end_ = next_ + marks.textEnd;
}

TextReader::Marking TextReader::markingForCopy(const TextWriter& out) const {
  if (blockHasCr_) return Marking::kPairing;
  return blockLineFeeds_ > 0 && out.expandsInPlace() ? Marking::kNone : Marking::kMarks;
}

namespace {

enum class Marked { kNotYet, kBytes, kLittleEndian, kBigEndian };

// What the first `have` bytes of a file mark it as; kNotYet while more bytes could still decide
// it (unless atEnd: then no more come).
Marked markedKind(const unsigned char* b, std::size_t have, bool atEnd) {
  const Marked notYet = atEnd ? Marked::kBytes : Marked::kNotYet;
  if (have == 0) return notYet;
  if (b[0] != 0xFF && b[0] != 0xFE) return Marked::kBytes;
  if (have < 2) return notYet;
  if (b[0] == 0xFE) return b[1] == 0xFF ? Marked::kBigEndian : Marked::kBytes;
  if (b[1] != 0xFE) return Marked::kBytes;
  // FF FE: little-endian UTF-16, unless FF FE 00 00, the mark of UTF-32.
  if (have < 3 || b[2] != 0) return have < 3 && !atEnd ? Marked::kNotYet : Marked::kLittleEndian;
  if (have < 4) return atEnd ? Marked::kLittleEndian : Marked::kNotYet;
  return b[3] == 0 ? Marked::kBytes : Marked::kLittleEndian;
}

}  // namespace

bool TextReader::refillFirst() {
  // The first read is one the copy needs anyway; more are made only while the bytes so far could
  // still begin a mark, so a byte file on a pipe is never waited on.
  const std::size_t room = std::max(capacity_, kMarkBytes);
  std::size_t have = 0;
  Marked marked = Marked::kNotYet;
  while (marked == Marked::kNotYet) {
    const bool more = readInto(have, room, have);
    marked = markedKind(reinterpret_cast<const unsigned char*>(base_), have, !more);
  }
  if (readError_ != 0) return false;
  if (marked == Marked::kBytes) {
    kind_ = TextKind::kBytes;
    return have > 0 && takeBytes(have, Marking::kMarks);
  }
  kind_ = TextKind::kUtf16;
  order_ = scan::unitOrder(marked == Marked::kBigEndian);
  std::memcpy(mark_, base_, 2);
  // The mark is no part of the text: line 1 begins after it.
  have -= 2;
  std::memmove(base_, base_ + 2, have);
  if (have >= 2) return takeUnits(have, Marking::kMarks);
  hasOddByte_ = have == 1;
  oddByte_ = base_[0];
  return refillUnits(Marking::kMarks);
}

bool TextReader::refillUnits(Marking marking) {
  // Carried over from the block before, in front of the next read: a CR unit held back (see
  // takeUnits()), then the first byte of a unit whose partner had not come (a read may end inside
  // a unit).
  char* start = base_;
  if (hasOddByte_) *--start = oddByte_;
  if (heldCr_ && !ctrlZSeen_) {
    start -= 2;
    std::memcpy(start, &order_.carriageReturn, 2);
  }
  hasOddByte_ = heldCr_ = false;
  blockStart_ = start;
  const auto carried = static_cast<std::size_t>(base_ - start);
  const std::size_t room = std::max<std::size_t>(capacity_, 2);
  std::size_t got = 0;
  bool more;
  do {
    more = readInto(got, room, got);
  } while (more && carried + got < 2);
  const std::size_t have = carried + got;
  if (have >= 2) return takeUnits(have, marking, more);
  // The last byte of a file of odd length is one more piece of text, copied as it is.
  if (have == 1 && readError_ == 0) {
    next_ = blockStart_;
    end_ = blockStart_ + 1;
    oddTail_ = true;
    return true;
  }
  return false;
}

bool TextReader::takeUnits(std::size_t size, Marking marking, bool more) {
  std::size_t units = size / 2;
  if (size % 2 != 0) {
    hasOddByte_ = true;
    oddByte_ = blockStart_[size - 1];
  }
  // A block that ends in a CR unit, with more to come, leaves it to the next one, as
  // refillBytes() does with a CR.
  if (more && units >= 2 && isUnit(blockStart_ + 2 * (units - 1), order_.carriageReturn)) {
    heldCr_ = true;
    --units;
  }
  next_ = blockStart_;
  end_ = blockStart_ + 2 * units;
  if (marking == Marking::kNone) {
    blockUnmarked_ = true;
    return units > 0;
  }
  const scan::Kernels& kernels = scan::activeKernels();
  const scan::BlockMarks marks = marking == Marking::kPairing ? kernels.markPairedUnits(blockStart_, units, order_)
                                                              : kernels.markUnits(blockStart_, units, order_);
  if (marks.textEnd < units) {
    ctrlZSeen_ = true;
    hasOddByte_ = false;
  }
  blockHasCr_ = marks.hasCarriageReturn;
  blockLineFeeds_ = marks.lineFeeds;
  blockPaired_ = marks.crLfPaired;
  end_ = blockStart_ + 2 * marks.textEnd;
  return marks.textEnd > 0;
}

std::uint64_t TextReader::lineFeedsLeft() const {
  // A block not yet begun was counted when it was marked.
  if (next_ == blockStart_) return blockLineFeeds_;
  return scan::activeKernels().countLineFeeds(next_, static_cast<std::size_t>(end_ - next_));
}

std::uint64_t TextReader::skipLines(std::uint64_t count) {
  // The first read decides the kind of text; none is made for no lines.
  if (count > 0 && kind_ == TextKind::kUndecided && next_ == end_ && !refill()) return 0;
  if (kind_ == TextKind::kUtf16) return skipUnitLines(count);
  std::uint64_t skipped = 0;
  bool inLine = false;  // bytes of an unfinished line have been passed over
  while (skipped < count) {
    if (next_ == end_ && !refill()) return skipped + (inLine ? 1 : 0);
    const std::uint64_t wanted = count - skipped;
    const std::uint64_t feeds = lineFeedsLeft();
    if (feeds < wanted) {
      skipped += feeds;
      inLine = end_[-1] != '\n';
      next_ = end_;
    } else {
      next_ = afterLineFeeds(next_, end_, wanted);
      skipped = count;
    }
  }
  return skipped;
}

std::uint64_t TextReader::copyLines(std::uint64_t count, TextWriter& out) {
  if (count > 0 && kind_ == TextKind::kUndecided && next_ == end_) {
    if (isConsole_) out.flush();
    if (!refill()) return 0;
  }
  if (kind_ == TextKind::kUtf16) return copyUnitLines(count, out);
  std::uint64_t copied = 0;
  bool inLine = false;  // bytes of an unfinished line have been copied
  while (copied < count && out.writeError() == 0) {
    if (next_ == end_) {
      if (isConsole_) out.flush();
      if (!refill(markingForCopy(out))) return copied + (inLine ? 1 : 0);
    }
    if (blockUnmarked_) {
      copyPlainBlock(count, out, copied, inLine);
      continue;
    }
    const std::uint64_t wanted = count - copied;
    const auto size = static_cast<std::size_t>(end_ - next_);
    const char* stop = end_;
    std::uint64_t feeds;
    bool alreadyInFileForm = false;
    // A CR anywhere in the block sends its rest the careful way, even when the CR lay before it.
    const bool hasCr = blockHasCr_;
    const scan::Kernels& kernels = scan::activeKernels();
    if (!hasCr) {
      // No CR at all (an LF file): the LFs were counted when the block was marked.
      feeds = lineFeedsLeft();
      if (feeds >= wanted) {
        stop = afterLineFeeds(next_, end_, wanted);
        feeds = wanted;
      }
      alreadyInFileForm = feeds == 0;  // no LF either: a piece of a long line
    } else if (blockPaired_ && next_ == blockStart_) {
      // A block of a CR LF file, found in the file's form when it was marked; so is every part
      // of it that ends after an LF.
      feeds = blockLineFeeds_;
      if (feeds >= wanted) {
        stop = afterLineFeeds(next_, end_, wanted);
        feeds = wanted;
      }
      alreadyInFileForm = true;
    } else {
      scan::LineBytes bytes = kernels.countLineBytes(next_, size);
      if (bytes.lineFeeds >= wanted) {
        stop = afterLineFeeds(next_, end_, wanted);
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
  if (next_ == blockStart_) return blockLineFeeds_;
  return scan::activeKernels().countUnitLineFeeds(next_, static_cast<std::size_t>(end_ - next_) / 2, order_);
}

void TextReader::leadWithMark(TextWriter& out) {
  if (markWritten_) return;
  out.leadWith(std::string_view(mark_, 2));
  markWritten_ = true;
}

std::uint64_t TextReader::skipUnitLines(std::uint64_t count) {
  std::uint64_t skipped = 0;
  bool inLine = false;  // units of an unfinished line have been passed over
  while (skipped < count) {
    if (next_ == end_ && !refill()) return skipped + (inLine ? 1 : 0);
    const std::uint64_t wanted = count - skipped;
    const std::uint64_t feeds = oddTail_ ? 0 : unitLineFeedsLeft();
    if (feeds < wanted) {
      skipped += feeds;
      inLine = oddTail_ || !isUnit(end_ - 2, order_.lineFeed);
      next_ = end_;
    } else {
      next_ = afterLineFeedUnits(next_, end_, wanted, order_.lineFeed);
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
    if (next_ == end_) {
      if (isConsole_) out.flush();
      if (!refill(markingForCopy(out))) return copied + (inLine ? 1 : 0);
    }
    if (blockUnmarked_) {
      copyPlainBlock(count, out, copied, inLine);
      continue;
    }
    if (oddTail_) {
      out.writeFileBytes(std::string_view(next_, 1));
      next_ = end_;
      inLine = true;
      continue;
    }
    const std::uint64_t wanted = count - copied;
    const char* stop = end_;
    std::uint64_t feeds;
    bool alreadyInFileForm;
    if (!blockHasCr_) {
      feeds = unitLineFeedsLeft();
      if (feeds >= wanted) {
        stop = afterLineFeedUnits(next_, end_, wanted, order_.lineFeed);
        feeds = wanted;
      }
      alreadyInFileForm = feeds == 0;
    } else if (blockPaired_ && next_ == blockStart_) {
      feeds = blockLineFeeds_;
      if (feeds >= wanted) {
        stop = afterLineFeedUnits(next_, end_, wanted, order_.lineFeed);
        feeds = wanted;
      }
      alreadyInFileForm = true;
    } else {
      const auto units = [&](const char* to) { return static_cast<std::size_t>(to - next_) / 2; };
      scan::LineBytes counts = kernels.countUnitLineBytes(next_, units(end_), order_);
      if (counts.lineFeeds >= wanted) {
        stop = afterLineFeedUnits(next_, end_, wanted, order_.lineFeed);
        counts = kernels.countUnitLineBytes(next_, units(stop), order_);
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
      const char* cr = findUnit(next_, stop, order_.carriageReturn);
      out.writeUnits(std::string_view(next_, static_cast<std::size_t>(cr - next_)), order_);
      next_ = cr < stop ? cr + 2 : stop;
    }
    copied += feeds;
    inLine = !isUnit(stop - 2, order_.lineFeed);
  }
  return copied;
}

void TextReader::copyPlainBlock(std::uint64_t count, TextWriter& out, std::uint64_t& copied, bool& inLine) {
  const scan::Kernels& kernels = scan::activeKernels();
  const bool units = kind_ == TextKind::kUtf16;
  const std::size_t width = units ? 2 : 1;  // bytes a character
  std::uint64_t lineFeeds = 0;
  for (std::size_t room; next_ < end_ && (room = out.expansionRoom()) > 0;) {
    // Half the room in characters: every character might be an LF.
    const std::size_t take = std::min(static_cast<std::size_t>(end_ - next_) / width, room / (2 * width));
    const scan::Expansion done = units ? kernels.expandPlainUnits(next_, take, out.freeSpace(), order_)
                                       : kernels.expandPlainText(next_, take, out.freeSpace());
    const char* taken = next_ + width * done.taken;
    const std::uint64_t wanted = count - copied;
    if (done.lineFeeds >= wanted) {
      // The range ends here: the conversion of the text up to its last LF is the start of what
      // was written, one CR longer than the text for each LF.
      const char* stop =
          units ? afterLineFeedUnits(next_, taken, wanted, order_.lineFeed) : afterLineFeeds(next_, taken, wanted);
      out.commit(static_cast<std::size_t>(stop - next_) + width * static_cast<std::size_t>(wanted));
      next_ = stop;
      copied = count;
      inLine = false;
      break;
    }
    out.commit(done.written);
    copied += done.lineFeeds;
    lineFeeds += done.lineFeeds;
    if (done.taken > 0) inLine = units ? !isUnit(taken - 2, order_.lineFeed) : taken[-1] != '\n';
    next_ = taken;
    if (done.taken < take) break;  // a CR or Ctrl-Z: the careful path goes on from it
  }
  if (next_ < end_) {
    markRest();
  } else {
    blockUnmarked_ = false;
    blockLineFeeds_ = lineFeeds;  // for markingForCopy()
  }
}

int TextReader::peekChar() {
  for (;;) {
    if (next_ == end_ && !refill()) return -1;
    if (*next_ != '\r') return static_cast<unsigned char>(*next_);
    ++next_;
  }
}

void TextReader::takeChar() {
  if (peekChar() >= 0) ++next_;
}

}  // namespace pelkavorsin
