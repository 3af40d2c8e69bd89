// BlockSource: the blocks of a text file, of bytes or of UTF-16 units, cut at the first Ctrl-Z.
#include "textfile/block_source.h"

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"
#include "textfile/stream_support.h"

namespace pelkavorsin {

using streams::alignedAfter;
using streams::isUnit;
using streams::kAlignment;

namespace {

// A byte order mark and the byte that tells a UTF-32 mark (FF FE 00 00) from it fit in 4 bytes.
constexpr std::size_t kMarkBytes = 4;

// Before the place where reads land (on a multiple of kAlignment) lies room for what is carried
// over from the block before: at most a CR unit and an odd byte.
constexpr std::size_t kCarryRoom = 3;

// The form that the first `have` bytes of a file mark; kUndecided while more bytes could still
// decide it (unless atEnd: then no more come).
TextForm markedForm(const unsigned char* b, std::size_t have, bool atEnd) {
  const TextForm notYet = atEnd ? TextForm::kBytes : TextForm::kUndecided;
  if (have == 0) return notYet;
  if (b[0] != 0xFF && b[0] != 0xFE) return TextForm::kBytes;
  if (have < 2) return notYet;
  if (b[0] == 0xFE) return b[1] == 0xFF ? TextForm::kUtf16Be : TextForm::kBytes;
  if (b[1] != 0xFE) return TextForm::kBytes;
  // FF FE: little-endian UTF-16, unless FF FE 00 00, the mark of UTF-32.
  if (have < 3 || b[2] != 0) return have < 3 && !atEnd ? TextForm::kUndecided : TextForm::kUtf16Le;
  if (have < 4) return atEnd ? TextForm::kUtf16Le : TextForm::kUndecided;
  return b[3] == 0 ? TextForm::kBytes : TextForm::kUtf16Le;
}

BlockShape shapeOf(const scan::BlockSurvey& found) {
  if (!found.hasCarriageReturn) return BlockShape::kNoCr;
  return found.crLfPaired ? BlockShape::kCrLfPaired : BlockShape::kMixed;
}

}  // namespace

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
  form_ = TextForm::kBytes;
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
  return form_ == TextForm::kUtf16Be ? std::string_view("\xfe\xff", 2) : std::string_view("\xff\xfe", 2);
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
  switch (form_) {
    case TextForm::kUndecided:
      return fetchFirst();
    case TextForm::kBytes:
      return fetchBytes(survey);
    default:
      return fetchUnits(survey);
  }
}

bool BlockSource::fetchFirst() {
  // The first read is one the copy needs anyway; more are made only while the bytes so far could
  // still begin a mark, so a byte file on a pipe is never waited on.
  const std::size_t room = std::max(capacity_, kMarkBytes);
  std::size_t have = 0;
  TextForm form = TextForm::kUndecided;
  while (form == TextForm::kUndecided) {
    const bool more = readInto(have, room, have);
    form = markedForm(reinterpret_cast<const unsigned char*>(base_), have, !more);
  }
  if (ending_ == Ending::kFailed) return false;
  form_ = form;
  if (form == TextForm::kBytes) return have > 0 && takeBytes(base_, have, Survey::kCounted);
  order_ = scan::unitOrder(form == TextForm::kUtf16Be);
  // The mark is no part of the text: line 1 begins after it.
  have -= 2;
  std::memmove(base_, base_ + 2, have);
  if (have >= 2) return takeUnits(base_, have, Survey::kCounted, false);
  if (have == 1) carry_.oddByte = static_cast<unsigned char>(base_[0]);
  return fetchUnits(Survey::kCounted);
}

bool BlockSource::fetchBytes(Survey survey) {
  // A CR that ended the block before (see below) begins this one.
  char* start = base_;
  if (carry_.crHeld) *--start = '\r';
  carry_.crHeld = false;
  std::size_t have = 0;
  const bool more = readInto(0, capacity_, have);
  std::size_t size = have + static_cast<std::size_t>(base_ - start);
  if (size == 0) return false;
  // A read that ends in a CR leaves it to the next block, so that no CR LF pair is split
  // between two blocks, which would send both blocks the careful way (one block in 68 of a CR LF
  // file). CRs are dropped, so holding one back delays nothing.
  if (more && size >= 2 && base_[have - 1] == '\r') {
    carry_.crHeld = true;
    --size;
  }
  return takeBytes(start, size, survey);
}

bool BlockSource::takeBytes(char* start, std::size_t size, Survey survey) {
  block_ = {start, start, start + size, BlockShape::kUnsurveyed};
  if (survey == Survey::kInOnePass) return size > 0;
  const scan::Kernels& kernels = scan::activeKernels();
  const scan::BlockSurvey found =
      survey == Survey::kPaired ? kernels.surveyPairedBlock(start, size) : kernels.surveyBlock(start, size);
  noteSurvey(found, found.textEnd, size);
  return found.textEnd > 0;
}

bool BlockSource::fetchUnits(Survey survey) {
  // Carried over from the block before, in front of the next read: a CR unit held back (see
  // takeUnits()), then the first byte of a unit whose partner had not come (a read may end inside
  // a unit).
  char* start = base_;
  if (carry_.oddByte >= 0) *--start = static_cast<char>(carry_.oddByte);
  if (carry_.crHeld) {
    start -= 2;
    std::memcpy(start, &order_.carriageReturn, 2);
  }
  carry_ = {};
  const auto carried = static_cast<std::size_t>(base_ - start);
  const std::size_t room = std::max<std::size_t>(capacity_, 2);
  std::size_t got = 0;
  bool more;
  do {
    more = readInto(got, room, got);
  } while (more && carried + got < 2);
  const std::size_t have = carried + got;
  if (have >= 2) return takeUnits(start, have, survey, more);
  // The last byte of a file of odd length is one more piece of text, copied as it is.
  if (have == 1 && ending_ != Ending::kFailed) {
    block_ = {start, start, start + 1, BlockShape::kOddByte};
    return true;
  }
  return false;
}

bool BlockSource::takeUnits(char* start, std::size_t size, Survey survey, bool more) {
  std::size_t units = size / 2;
  if (size % 2 != 0) carry_.oddByte = static_cast<unsigned char>(start[size - 1]);
  // A block that ends in a CR unit, with more to come, leaves it to the next one, as
  // fetchBytes() does with a CR.
  if (more && units >= 2 && isUnit(start + 2 * (units - 1), order_.carriageReturn)) {
    carry_.crHeld = true;
    --units;
  }
  block_ = {start, start, start + 2 * units, BlockShape::kUnsurveyed};
  if (survey == Survey::kInOnePass) return units > 0;
  const scan::Kernels& kernels = scan::activeKernels();
  const scan::BlockSurvey found = survey == Survey::kPaired ? kernels.surveyPairedUnits(start, units, order_)
                                                            : kernels.surveyUnits(start, units, order_);
  noteSurvey(found, 2 * found.textEnd, 2 * units);
  return found.textEnd > 0;
}

void BlockSource::surveyRest(const char* from) {
  const auto size = static_cast<std::size_t>(block_.end - from);
  const scan::Kernels& kernels = scan::activeKernels();
  block_.surveyedFrom = from;
  if (isUtf16()) {
    const scan::BlockSurvey found = kernels.surveyUnits(from, size / 2, order_);
    noteSurvey(found, 2 * found.textEnd, size);
  } else {
    const scan::BlockSurvey found = kernels.surveyBlock(from, size);
    noteSurvey(found, found.textEnd, size);
  }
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
