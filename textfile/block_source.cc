// BlockSource: the blocks of a text file, of bytes or of UTF-16 units, cut at the first Ctrl-Z.
#include "textfile/block_source.h"

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"
#include "textfile/scan/registry.h"
#include "textfile/stream_support.h"

namespace pelkavorsin {

using streams::alignedAfter;
using streams::kAlignment;

namespace {

// Before the place where reads land (on a multiple of kAlignment) lies room for what is carried
// over from the block before: at most a CR unit and an odd byte.
constexpr std::size_t kCarryRoom = 3;

// Whether the character of W bytes at `at` is c, and c written there.
template <std::size_t W>
bool isChar(const char* at, std::uint16_t c) {
  if constexpr (W == 1) {
    return *at == static_cast<char>(c);
  } else {
    return streams::isUnit(at, c);
  }
}
template <std::size_t W>
void putChar(char* at, std::uint16_t c) {
  if constexpr (W == 1) {
    *at = static_cast<char>(c);
  } else {
    std::memcpy(at, &c, 2);
  }
}

BlockShape shapeOf(const scan::BlockSurvey& found) {
  if (!found.hasCarriageReturn) return BlockShape::kNoCr;
  return found.crLfPaired ? BlockShape::kCrLfPaired : BlockShape::kMixed;
}

}  // namespace

TextEncoding markedEncoding(const unsigned char* b, std::size_t have, bool atEnd) {
  const TextEncoding notYet = atEnd ? TextEncoding::kBytes : TextEncoding::kUndecided;
  if (have == 0) return notYet;
  if (b[0] != 0xFF && b[0] != 0xFE) return TextEncoding::kBytes;
  if (have < 2) return notYet;
  if (b[0] == 0xFE) return b[1] == 0xFF ? TextEncoding::kUtf16Be : TextEncoding::kBytes;
  if (b[1] != 0xFE) return TextEncoding::kBytes;
  // FF FE: little-endian UTF-16, unless FF FE 00 00, the mark of UTF-32.
  if (have < 3 || b[2] != 0) return have < 3 && !atEnd ? TextEncoding::kUndecided : TextEncoding::kUtf16Le;
  if (have < 4) return atEnd ? TextEncoding::kUtf16Le : TextEncoding::kUndecided;
  return b[3] == 0 ? TextEncoding::kBytes : TextEncoding::kUtf16Le;
}

BlockSource::BlockSource(std::size_t blockSize)
    : buffer_(new char[kCarryRoom + kAlignment + std::max<std::size_t>(blockSize, kMarkBytes)]),
      capacity_(std::max<std::size_t>(blockSize, 1)),
      base_(alignedAfter(buffer_.get() + kCarryRoom - 1)),
      block_{base_, base_, base_} {}

BlockSource::~BlockSource() { close(); }

void BlockSource::attach(int fd, bool owns, const Reading& reading) {
  fd_ = fd;
  owns_ = owns;
  reading_ = reading;
  encoding_ = TextEncoding::kBytes;
  marks_ = scan::kByteMarks;
  ending_ = Ending::kOpen;
  error_ = 0;
  carry_ = {};
  block_ = {base_, base_, base_};
}

int BlockSource::close() {
  int error = 0;
  if (fd_ >= 0 && owns_) error = sys::closeFile(fd_);
  fd_ = -1;
  owns_ = false;
  block_ = {base_, base_, base_};
  return error;
}

std::string_view BlockSource::byteOrderMark() const {
  return encoding_ == TextEncoding::kUtf16Be ? std::string_view("\xfe\xff", 2) : std::string_view("\xff\xfe", 2);
}

bool BlockSource::readInto(std::size_t at, std::size_t room, std::size_t& have) {
  if (fd_ < 0 || ending_ != Ending::kOpen) return false;
  const std::int64_t n = reading_.read(fd_, base_ + at, room - at);
  if (n < 0) {
    ending_ = Ending::kFailed;
    error_ = static_cast<int>(-n);
    return false;
  }
  if (n == 0) {
    ending_ = Ending::kEnded;
    return false;
  }
  have = at + static_cast<std::size_t>(n);
  return true;
}

bool BlockSource::fetch(Survey survey) {
  block_ = {base_, base_, base_};
  switch (encoding_) {
    case TextEncoding::kUndecided:
      return fetchFirst();
    case TextEncoding::kBytes:
      return fetchChars<1>(survey);
    default:
      return fetchChars<2>(survey);
  }
}

bool BlockSource::fetchFirst() {
  // The first read is one the copy needs anyway; more are made only while the bytes so far could
  // still begin a mark, so a byte file on a pipe is never waited on.
  const std::size_t room = std::max(capacity_, kMarkBytes);
  std::size_t have = 0;
  TextEncoding encoding = TextEncoding::kUndecided;
  while (encoding == TextEncoding::kUndecided) {
    const bool more = readInto(have, room, have);
    encoding = markedEncoding(reinterpret_cast<const unsigned char*>(base_), have, !more);
  }
  if (ending_ == Ending::kFailed) return false;
  encoding_ = encoding;
  if (encoding == TextEncoding::kBytes) return have > 0 && take<1>(base_, have, Survey::kCounted, false);
  marks_ = scan::unitMarks(encoding == TextEncoding::kUtf16Be);
  // The mark is no part of the text: line 1 begins after it.
  have -= 2;
  std::memmove(base_, base_ + 2, have);
  if (have >= 2) return take<2>(base_, have, Survey::kCounted, false);
  if (have == 1) carry_.oddByte = static_cast<unsigned char>(base_[0]);
  return fetchChars<2>(Survey::kCounted);
}

template <std::size_t W>
bool BlockSource::fetchChars(Survey survey) {
  // Carried over from the block before, in front of the next read: a CR held back (see take()),
  // then, in UTF-16 text, the first byte of a unit whose partner had not come (a read may end
  // inside a unit).
  char* start = base_;
  if (carry_.oddByte >= 0) *--start = static_cast<char>(carry_.oddByte);
  if (carry_.crHeld) {
    start -= W;
    putChar<W>(start, marks_.carriageReturn);
  }
  carry_ = {};
  const auto carried = static_cast<std::size_t>(base_ - start);
  const std::size_t room = std::max(capacity_, W);
  std::size_t got = 0;
  bool more;
  do {
    more = readInto(got, room, got);
  } while (more && carried + got < W);
  const std::size_t have = carried + got;
  if (have >= W) return take<W>(start, have, survey, more);
  // The last byte of a UTF-16 file of odd length is one more piece of text, copied as it is.
  if (have == 1 && ending_ != Ending::kFailed) {
    block_ = {start, start, start + 1, BlockShape::kOddByte};
    return true;
  }
  return false;
}

template <std::size_t W>
bool BlockSource::take(char* start, std::size_t size, Survey survey, bool more) {
  std::size_t count = size / W;
  if (size % W != 0) carry_.oddByte = static_cast<unsigned char>(start[size - 1]);
  // A read that ends in a CR leaves it to the next block, so that no CR LF pair is split between
  // two blocks, which would send both blocks the careful way (one block in 68 of a CR LF file).
  // CRs are dropped, so holding one back delays nothing.
  if (more && count >= 2 && isChar<W>(start + W * (count - 1), marks_.carriageReturn)) {
    carry_.crHeld = true;
    --count;
  }
  block_ = {start, start, start + W * count, BlockShape::kUnsurveyed};
  if (survey == Survey::kInOnePass) return count > 0;
  return surveyFrom<W>(start, survey);
}

void BlockSource::surveyRest(const char* from) {
  if (isUtf16()) {
    surveyFrom<2>(from, Survey::kCounted);
  } else {
    surveyFrom<1>(from, Survey::kCounted);
  }
}

template <std::size_t W>
bool BlockSource::surveyFrom(const char* from, Survey survey) {
  const auto size = static_cast<std::size_t>(block_.end - from);
  const scan::Kernels& kernels = scan::activeKernels();
  const scan::Kernel<scan::SurveyKernel>& kernel = survey == Survey::kPaired ? kernels.surveyPaired : kernels.survey;
  const scan::BlockSurvey found = kernel.forWidth<W>()(from, size / W, marks_);
  block_.surveyedFrom = from;
  noteSurvey(found, W * found.textEnd, size);
  return found.textEnd > 0;
}

void BlockSource::noteSurvey(const scan::BlockSurvey& found, std::size_t textEnd, std::size_t size) {
  if (textEnd < size) {
    // A Ctrl-Z: the text ends here, and what was carried past it (a CR held back, an odd byte)
    // is no part of it.
    if (ending_ != Ending::kFailed) ending_ = Ending::kCtrlZ;
    carry_ = {};
  }
  block_.end = block_.surveyedFrom + textEnd;
  block_.shape = shapeOf(found);
  block_.lineFeeds = found.lineFeeds;
}

}  // namespace pelkavorsin
