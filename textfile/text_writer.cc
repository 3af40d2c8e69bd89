// TextWriter: block-wise or line-wise writing of text files, each LF written as CR LF, for bytes
// or UTF-16 units: one course for text that is converted, one for text already in the file's
// form, each over the characters of text_chars.h.
#include "textfile/text_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "textfile/scan/registry.h"
#include "textfile/stream_support.h"
#include "textfile/text_chars.h"

namespace pelkavorsin {

using streams::alignedAfter;
using streams::kAlignment;

// 128 KiB, as TextReader::kBlockSize; the measurement is given there.
const std::size_t TextWriter::kBufferSize = std::size_t{128} * 1024;

// Block-buffered text is expanded straight into the buffer. The buffer has room for a second
// capacity past the first, and scan::kExpandSlack bytes of scratch past that, so that a block read
// converts in one or two pieces, and it is written out once it holds its capacity or more. (With
// the room of one capacity, converting the blocks of an LF file took 9 pieces a block, and reading
// and converting 1 GiB 10 ms more.) A buffer smaller than kExpandMinimum (as the tests use)
// converts line by line instead.
TextWriter::TextWriter(std::size_t bufferSize)
    : buffer_(new char[2 * std::max<std::size_t>(bufferSize, 1) + scan::kExpandSlack + kAlignment]),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      data_(alignedAfter(buffer_.get())) {}

TextWriter::~TextWriter() { close(); }

int TextWriter::open(const std::string& name) {
  close();
  int fd = sys::openForWriting(name);
  if (fd < 0) return -fd;
  // A FIFO or pipe whose reader leaves fails the write, as a full disk does.
  attach(fd, sys::isConsole(fd) ? Buffering::kLine : Buffering::kBlock,
         sys::isPipe(fd) ? sys::writeAllToPipe : sys::writeAll);
  ownsFd_ = true;
  return 0;
}

int TextWriter::truncate() { return fd_ < 0 ? EBADF : sys::emptyFile(fd_); }

int TextWriter::create(const std::string& name) {
  int error = open(name);
  if (error == 0 && (error = truncate()) != 0) close();
  return error;
}

void TextWriter::attach(int fd, Buffering buffering, WriteFunction write) {
  fd_ = fd;
  ownsFd_ = false;
  buffering_ = buffering;
  write_ = write;
  used_ = 0;
  writeError_ = 0;
  leadSize_ = 0;
  reserved_ = false;
}

void TextWriter::put(const char* data, std::size_t size) {
  if (writeError_ != 0 || fd_ < 0) return;
  if (size > 0 && leadSize_ > 0) {
    placeLead();
    if (used_ >= capacity_ && !flush()) return;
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

template <class Text>
void TextWriter::writeConverted(const Text& text, std::string_view chars) {
  if (takesConversions()) {
    expandInto(text, chars);
    return;
  }
  char lineEnd[2 * Text::kWidth];
  text.lineEnd(lineEnd);
  const char* from = chars.data();
  const char* end = from + chars.size();
  while (from < end) {
    const char* lf = text.findLineFeed(from, end);
    put(from, static_cast<std::size_t>(lf - from));
    if (lf == end) break;
    put(lineEnd, sizeof lineEnd);
    if (buffering_ == Buffering::kLine) flush();
    from = lf + Text::kWidth;
  }
  if (buffering_ == Buffering::kNone) flush();
}

template <class Text>
void TextWriter::expandInto(const Text& text, std::string_view chars) {
  const scan::Kernels& kernels = scan::activeKernels();
  while (chars.size() >= Text::kWidth && takesConversions()) {
    const std::span<char> room = reserve();
    // Half the room in characters: every character might be an LF.
    const std::size_t take = std::min(chars.size() / Text::kWidth, room.size() / (2 * Text::kWidth));
    commit(text.run(kernels.expandLineFeeds, chars.data(), take, room.data()));
    chars.remove_prefix(Text::kWidth * take);
  }
}

template <class Text>
void TextWriter::writeInFileForm(const Text& text, std::string_view chars) {
  if (buffering_ == Buffering::kBlock) {
    put(chars.data(), chars.size());
    return;
  }
  // One line at a time.
  const char* end = chars.data() + chars.size();
  for (const char* from = chars.data(); from < end;) {
    const char* lf = text.findLineFeed(from, end);
    const char* next = lf < end ? lf + Text::kWidth : end;
    put(from, static_cast<std::size_t>(next - from));
    if (buffering_ == Buffering::kLine && lf < end) flush();
    from = next;
  }
  if (buffering_ == Buffering::kNone) flush();
}

template void TextWriter::writeConverted(const ByteText&, std::string_view);
template void TextWriter::writeConverted(const UnitText&, std::string_view);
template void TextWriter::writeInFileForm(const ByteText&, std::string_view);
template void TextWriter::writeInFileForm(const UnitText&, std::string_view);

std::span<char> TextWriter::reserve() {
  assert(takesConversions() && !reserved_);
  reserved_ = true;
  // Past the room kept for the bytes of leadWith(), which a commit of any text puts before it. The
  // buffer holds at most its capacity between writes.
  return {data_ + used_ + leadSize_, 2 * capacity_ - used_ - leadSize_};
}

void TextWriter::commit(std::size_t size) {
  assert(reserved_);
  reserved_ = false;
  if (size > 0 && leadSize_ > 0) placeLead();
  used_ += size;
  if (used_ >= capacity_) flush();
}

// The buffer holds at most its capacity between writes, and has room for a second one past it:
// the lead always fits.
void TextWriter::placeLead() {
  std::memcpy(data_ + used_, lead_, leadSize_);
  used_ += leadSize_;
  leadSize_ = 0;
}

void TextWriter::leadWith(std::string_view bytes) {
  assert(!reserved_);
  leadSize_ = std::min(bytes.size(), sizeof lead_);
  std::memcpy(lead_, bytes.data(), leadSize_);
}

bool TextWriter::flush() {
  if (writeError_ != 0) return false;
  if (used_ > 0 && fd_ >= 0) writeError_ = write_(fd_, data_, used_);
  used_ = 0;
  return writeError_ == 0;
}

void TextWriter::detach() {
  if (ownsFd_) sys::closeFile(fd_);
  fd_ = -1;
  ownsFd_ = false;
  used_ = 0;
  leadSize_ = 0;
  reserved_ = false;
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
