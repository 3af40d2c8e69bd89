// TextReader and TextWriter: block-wise reading and writing with the CR LF / Ctrl-Z conversions.
#include "textfile/text_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/file_system.h"
#include "textfile/line_scan.h"

namespace pelkavorsin {
namespace {

// The position just past the count-th LF in [from, end); the block must hold that many.
const char* afterLineFeeds(const char* from, const char* end, std::uint64_t count) {
  for (; count > 0; --count) {
    from = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from))) + 1;
  }
  return from;
}

}  // namespace

// 128 KiB for reading and for writing, chosen by measurement on a 1 GiB file of 15.6 M lines
// (2 cores, warm page cache; late range / whole CR LF file to /dev/null / whole LF file to a file):
//   16 KiB  217 / 356 / 988 ms      64 KiB  114 / 174 / 765 ms     128 KiB  107 / 151 / 552 ms
//   256 KiB 104 / 147 / 550 ms       1 MiB  104 / 157 / 541 ms (peak memory 2.8 MiB instead of 0.9)
const std::size_t TextReader::kBlockSize = std::size_t{128} * 1024;
const std::size_t TextWriter::kBufferSize = std::size_t{128} * 1024;

TextReader::TextReader(std::size_t blockSize)
    : buffer_(new char[std::max<std::size_t>(blockSize, 1)]), capacity_(std::max<std::size_t>(blockSize, 1)) {
  next_ = end_ = buffer_.get();
}

TextReader::~TextReader() { close(); }

int TextReader::open(const std::string& name) {
  close();
  int fd = sys::openForReading(name);
  if (fd < 0) return -fd;
  attach(fd, sys::isConsole(fd));
  ownsFd_ = true;
  return 0;
}

void TextReader::attach(int fd, bool isConsole, bool typedText) {
  fd_ = fd;
  ownsFd_ = false;
  isConsole_ = isConsole;
  typedText_ = typedText;
  ctrlZSeen_ = endSeen_ = false;
  readError_ = 0;
  next_ = end_ = buffer_.get();
}

int TextReader::close() {
  int error = 0;
  if (fd_ >= 0 && ownsFd_) error = sys::closeFile(fd_);
  fd_ = -1;
  ownsFd_ = false;
  next_ = end_ = buffer_.get();
  return error;
}

bool TextReader::refill() {
  next_ = end_ = buffer_.get();
  blockHasCr_ = false;
  if (fd_ < 0 || ctrlZSeen_ || endSeen_ || readError_ != 0) return false;
  std::int64_t n =
      typedText_ ? sys::readConsoleText(fd_, buffer_.get(), capacity_) : sys::readSome(fd_, buffer_.get(), capacity_);
  if (n < 0) {
    readError_ = static_cast<int>(-n);
    return false;
  }
  if (n == 0) {
    endSeen_ = true;
    return false;
  }
  const auto size = static_cast<std::size_t>(n);
  const scan::BlockMarks marks = scan::activeKernels().markBlock(buffer_.get(), size);
  ctrlZSeen_ = marks.textEnd < size;
  blockHasCr_ = marks.hasCarriageReturn;
  blockLineFeeds_ = marks.lineFeeds;
  end_ = buffer_.get() + marks.textEnd;
  return marks.textEnd > 0;
}

std::uint64_t TextReader::lineFeedsLeft() const {
  // A block not yet begun was counted when it was marked.
  if (next_ == buffer_.get()) return blockLineFeeds_;
  return scan::activeKernels().countLineFeeds(next_, static_cast<std::size_t>(end_ - next_));
}

std::uint64_t TextReader::skipLines(std::uint64_t count) {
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
  std::uint64_t copied = 0;
  bool inLine = false;  // bytes of an unfinished line have been copied
  while (copied < count && out.writeError() == 0) {
    if (next_ == end_) {
      if (isConsole_) out.flush();
      if (!refill()) return copied + (inLine ? 1 : 0);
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

// Block-buffered text is expanded straight into the buffer, which keeps scan::kExpandSlack bytes
// past its capacity for that. Below kExpandMinimum bytes of room the buffer is written out first,
// and a buffer smaller than that (as the tests use) converts line by line instead.
constexpr std::size_t kExpandMinimum = 256;

TextWriter::TextWriter(std::size_t bufferSize)
    : buffer_(new char[std::max<std::size_t>(bufferSize, 1) + scan::kExpandSlack]),
      capacity_(std::max<std::size_t>(bufferSize, 1)) {}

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
  return fd_ >= 0 && reader.fd_ >= 0 && sys::sameOpenFile(fd_, reader.fd_);
}

bool TextWriter::sharesFileWith(const TextWriter& other) const {
  return fd_ >= 0 && other.fd_ >= 0 && sys::sameRegularFile(fd_, other.fd_);
}

void TextWriter::attach(int fd, Buffering buffering) {
  fd_ = fd;
  ownsFd_ = false;
  buffering_ = buffering;
  used_ = 0;
  writeError_ = 0;
}

int TextWriter::writeOut(const char* data, std::size_t size) const {
  return buffering_ == Buffering::kNone ? sys::writeConsoleText(fd_, data, size) : sys::writeAll(fd_, data, size);
}

void TextWriter::put(const char* data, std::size_t size) {
  if (writeError_ != 0 || fd_ < 0) return;
  if (size > capacity_ - used_) {
    if (!flush()) return;
    if (size >= capacity_) {
      writeError_ = writeOut(data, size);
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
}

void TextWriter::writeText(std::string_view text) {
  if (buffering_ == Buffering::kBlock && capacity_ >= kExpandMinimum) {
    writeExpanded(text);
    return;
  }
  static constexpr char kLineEnd[] = {'\r', '\n'};
  const char* from = text.data();
  const char* end = from + text.size();
  while (from < end) {
    auto rest = static_cast<std::size_t>(end - from);
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', rest));
    const char* runEnd = lf != nullptr ? lf : end;
    if (buffering_ == Buffering::kLine) {
      // A terminal shows every CR as soon as it is written.
      for (const char* cr; (cr = static_cast<const char*>(
                                std::memchr(from, '\r', static_cast<std::size_t>(runEnd - from)))) != nullptr;) {
        put(from, static_cast<std::size_t>(cr + 1 - from));
        flush();
        from = cr + 1;
      }
    }
    put(from, static_cast<std::size_t>(runEnd - from));
    if (lf == nullptr) break;
    put(kLineEnd, sizeof kLineEnd);
    if (buffering_ == Buffering::kLine) flush();
    from = lf + 1;
  }
  if (buffering_ == Buffering::kNone) flush();
}

void TextWriter::writeExpanded(std::string_view text) {
  const scan::Kernels& kernels = scan::activeKernels();
  while (!text.empty() && writeError_ == 0 && fd_ >= 0) {
    std::size_t room = capacity_ - used_;
    if (room < kExpandMinimum) {
      if (!flush()) break;
      room = capacity_;
    }
    // Half the room: every byte might be an LF.
    const std::size_t take = std::min(text.size(), room / 2);
    used_ += kernels.expandLineFeeds(text.data(), take, buffer_.get() + used_);
    text.remove_prefix(take);
  }
}

void TextWriter::writeFileBytes(std::string_view bytes) { put(bytes.data(), bytes.size()); }

bool TextWriter::flush() {
  if (writeError_ != 0) return false;
  if (used_ > 0 && fd_ >= 0) writeError_ = writeOut(buffer_.get(), used_);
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
