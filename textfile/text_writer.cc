// TextWriter: block-wise or line-wise writing of text files, each LF written as CR LF, for bytes
// or UTF-16 units.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "textfile/line_scan.h"
#include "textfile/stream_support.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

using streams::alignedAfter;
using streams::findByte;
using streams::findUnit;
using streams::kAlignment;

// 128 KiB, as TextReader::kBlockSize; the measurement is given there.
const std::size_t TextWriter::kBufferSize = std::size_t{128} * 1024;

// Block-buffered text is expanded straight into the buffer. The buffer has room for a second
// capacity past the first, and scan::kExpandSlack bytes of scratch past that, so that a block read
// converts in one or two pieces, and it is written out once it holds its capacity or more. (With
// the room of one capacity, converting the blocks of an LF file took 9 pieces a block, and reading
// and converting 1 GiB 10 ms more.) A buffer smaller than kExpandMinimum (as the tests use)
// converts line by line instead.
constexpr std::size_t kExpandMinimum = 256;

TextWriter::TextWriter(std::size_t bufferSize)
    : buffer_(new char[2 * std::max<std::size_t>(bufferSize, 1) + scan::kExpandSlack + kAlignment]),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      data_(alignedAfter(buffer_.get())) {}

TextWriter::~TextWriter() { close(); }

int TextWriter::open(const std::string& name) {
  close();
  int fd = sys::openForWriting(name);
  if (fd < 0) return -fd;
  attach(fd, sys::isConsole(fd) ? Buffering::kLine : Buffering::kBlock);
  ownsFd_ = true;
  return 0;
}

int TextWriter::truncate() { return fd_ < 0 ? EBADF : sys::emptyFile(fd_); }

int TextWriter::create(const std::string& name) {
  int error = open(name);
  if (error == 0 && (error = truncate()) != 0) close();
  return error;
}

bool TextWriter::writesFileOf(const TextReader& reader) const {
  return fd_ >= 0 && reader.fd() >= 0 && sys::sameOpenFile(fd_, reader.fd());
}

bool TextWriter::sharesFileWith(const TextWriter& other) const {
  return fd_ >= 0 && other.fd_ >= 0 && sys::sameRegularFile(fd_, other.fd_);
}

void TextWriter::attach(int fd, Buffering buffering, WriteFunction write) {
  fd_ = fd;
  ownsFd_ = false;
  buffering_ = buffering;
  write_ = write;
  used_ = 0;
  writeError_ = 0;
  leadSize_ = 0;
}

void TextWriter::put(const char* data, std::size_t size) {
  if (writeError_ != 0 || fd_ < 0) return;
  if (size > 0 && leadSize_ > 0) {
    const std::size_t lead = leadSize_;
    leadSize_ = 0;
    put(lead_, lead);
  }
  // A piece of half the buffer or more goes to the file as it is, after what the buffer holds:
  // copying it first only costs time (a block of a CR LF file one byte shorter than the buffer
  // was copied that way, in one block of 68).
  const bool large = size >= capacity_ / 2;
  if (large || size > capacity_ - used_) {
    if (!flush()) return;
    if (large) {
      writeError_ = write_(fd_, data, size);
      return;
    }
  }
  std::memcpy(data_ + used_, data, size);
  used_ += size;
}

void TextWriter::writeText(std::string_view text) {
  if (!reserve().empty()) {
    writeExpanded(text);
    return;
  }
  static constexpr char kLineEnd[] = {'\r', '\n'};
  const char* from = text.data();
  const char* end = from + text.size();
  while (from < end) {
    const char* lf = findByte(from, end, '\n');
    if (buffering_ == Buffering::kLine) {
      // A terminal shows every CR as soon as it is written.
      for (const char* cr; (cr = findByte(from, lf, '\r')) < lf;) {
        put(from, static_cast<std::size_t>(cr + 1 - from));
        flush();
        from = cr + 1;
      }
    }
    put(from, static_cast<std::size_t>(lf - from));
    if (lf == end) break;
    put(kLineEnd, sizeof kLineEnd);
    if (buffering_ == Buffering::kLine) flush();
    from = lf + 1;
  }
  if (buffering_ == Buffering::kNone) flush();
}

std::span<char> TextWriter::reserve() {
  if (buffering_ != Buffering::kBlock || capacity_ < kExpandMinimum || writeError_ != 0 || fd_ < 0) return {};
  // Past the room kept for the bytes of leadWith(), which a commit of any text puts before it. The
  // buffer holds at most its capacity between writes.
  return {data_ + used_ + leadSize_, 2 * capacity_ - used_ - leadSize_};
}

void TextWriter::commit(std::size_t size) {
  if (size > 0 && leadSize_ > 0) {
    std::memcpy(data_ + used_, lead_, leadSize_);
    used_ += leadSize_;
    leadSize_ = 0;
  }
  used_ += size;
  if (used_ >= capacity_) flush();
}

void TextWriter::writeExpanded(std::string_view text) {
  const scan::Kernels& kernels = scan::activeKernels();
  for (std::span<char> room; !text.empty() && !(room = reserve()).empty();) {
    // Half the room: every byte might be an LF.
    const std::size_t take = std::min(text.size(), room.size() / 2);
    commit(kernels.expandLineFeeds(text.data(), take, room.data()));
    text.remove_prefix(take);
  }
}

void TextWriter::writeFileText(std::string_view bytes) {
  putLines(bytes, 1, [](const char* from, const char* end) { return findByte(from, end, '\n'); });
}

void TextWriter::writeFileUnits(std::string_view units, scan::UnitOrder order) {
  putLines(units, 2, [&order](const char* from, const char* end) { return findUnit(from, end, order.lineFeed); });
}

template <class FindLineFeed>
void TextWriter::putLines(std::string_view text, std::size_t width, FindLineFeed findLineFeed) {
  if (buffering_ == Buffering::kBlock) {
    put(text.data(), text.size());
    return;
  }
  const char* end = text.data() + text.size();
  for (const char* from = text.data(); from < end;) {
    const char* lf = findLineFeed(from, end);
    const char* next = lf < end ? lf + width : end;
    put(from, static_cast<std::size_t>(next - from));
    if (buffering_ == Buffering::kLine && lf < end) flush();
    from = next;
  }
  if (buffering_ == Buffering::kNone) flush();
}

void TextWriter::leadWith(std::string_view bytes) {
  leadSize_ = std::min(bytes.size(), sizeof lead_);
  std::memcpy(lead_, bytes.data(), leadSize_);
}

void TextWriter::writeUnits(std::string_view units, scan::UnitOrder order) {
  if (!reserve().empty()) {
    writeUnitsExpanded(units, order);
    return;
  }
  char lineEnd[4];
  std::memcpy(lineEnd, &order.carriageReturn, 2);
  std::memcpy(lineEnd + 2, &order.lineFeed, 2);
  const char* from = units.data();
  const char* end = from + units.size();
  while (from < end) {
    const char* lf = findUnit(from, end, order.lineFeed);
    put(from, static_cast<std::size_t>(lf - from));
    if (lf == end) break;
    put(lineEnd, sizeof lineEnd);
    if (buffering_ == Buffering::kLine) flush();
    from = lf + 2;
  }
  if (buffering_ == Buffering::kNone) flush();
}

void TextWriter::writeUnitsExpanded(std::string_view units, scan::UnitOrder order) {
  const scan::Kernels& kernels = scan::activeKernels();
  for (std::span<char> room; units.size() >= 2 && !(room = reserve()).empty();) {
    // A quarter of the room in units: every unit might be an LF.
    const std::size_t take = std::min(units.size() / 2, room.size() / 4);
    commit(kernels.expandUnitLineFeeds(units.data(), take, room.data(), order));
    units.remove_prefix(2 * take);
  }
}

bool TextWriter::flush() {
  if (writeError_ != 0) return false;
  if (used_ > 0 && fd_ >= 0) writeError_ = write_(fd_, data_, used_);
  used_ = 0;
  return writeError_ == 0;
}

int TextWriter::close() {
  if (fd_ < 0) return writeError_;
  flush();
  if (ownsFd_) {
    int error = sys::closeFile(fd_);
    if (writeError_ == 0) writeError_ = error;
  }
  fd_ = -1;
  ownsFd_ = false;
  return writeError_;
}

}  // namespace pelkavorsin
