// Differential fuzzing of the line range copy: arbitrary bytes and a range, read in blocks of
// every size, whole or in the short reads of a pipe, as a file or as a terminal is read, written
// through buffers of every size, by blocks or line by line, and scanned by every kernel set this
// processor can run, must give exactly the model's bytes. The header may put a UTF-16 byte order
// mark of either order before the bytes, so that UTF-16 text is driven as often as bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/line_copy.h"
#include "tests/copy_model.h"
#include "tests/fuzz/fuzz_support.h"
#include "textfile/scan/registry.h"
#include "textfile/text_streams.h"

namespace {

// A line number from four bytes: small numbers around the data, and the edges of the counters.
std::int32_t lineNumber(const std::uint8_t* b) {
  std::int32_t offset = static_cast<std::int8_t>(b[1]);
  switch (b[0] % 5) {
    case 0:
      return offset;  // -128..127
    case 1:
      return 32767 + offset;  // the old 16-bit limit
    case 2:
      return 2147483647 - (offset & 0x7f);  // the top of the range
    case 3:
      return -2147483647 - 1 + (offset & 0x7f);  // the bottom of the range
    default: {
      std::uint32_t raw;
      std::memcpy(&raw, b, 4);
      return static_cast<std::int32_t>(raw);
    }
  }
}

// A size from a header byte: tiny ones, ones around the kernels' 64-byte steps (blocks that the
// one-pass conversion takes in several steps), ones just above the writer's in-place expansion
// minimum (256), or the largest.
std::size_t size(std::uint8_t b, std::size_t largest) {
  if (b >= 240) return largest;
  if (b >= 200) return 256 + b % 40;
  return b >= 160 ? 64 + b % 64 : 1 + b % 17;
}

// The state of the short reads' lengths, set from the header for each input.
std::uint64_t gShortReads = 1;

// Reads as a pipe or terminal hands bytes over: each read returns from 1 byte to all that was
// asked for, most often a few bytes, so that a byte order mark, a UTF-16 unit or a CR LF pair is
// split between reads, and the encoding is decided on a partial first read.
std::int64_t shortRead(int fd, char* buffer, std::size_t size) {
  gShortReads ^= gShortReads << 13;  // xorshift64: the same lengths for the same input
  gShortReads ^= gShortReads >> 7;
  gShortReads ^= gShortReads << 17;
  const std::size_t draw = static_cast<std::size_t>(gShortReads >> 8);
  const std::size_t length = gShortReads % 4 == 0 ? 1 + draw % std::max<std::size_t>(size, 1) : 1 + draw % 5;
  return pelkavorsin::sys::readSome(fd, buffer, std::min(size, length));
}

// How the header's reading byte has the copy read and write: its bits.
constexpr std::uint8_t kShortReads = 1;    // shortRead(), not whole blocks
constexpr std::uint8_t kAsTerminal = 2;    // read as a terminal: the output written out before every read
constexpr std::uint8_t kLineBuffered = 4;  // the output written line by line, as a terminal named as output

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
  using namespace pelkavorsin;
  // First line, last line, block size, buffer size, kernel set and mark, reading, short reads' seed.
  constexpr std::size_t kHeader = 13;
  if (length < kHeader) return 0;
  const std::int32_t first = lineNumber(data);
  const std::int32_t last = lineNumber(data + 4);
  // The kernel set from the low bits of the last header byte; from its high bits, a mark put
  // before the bytes: none, little-endian or big-endian.
  static const char* const kMarks[] = {"", "\xff\xfe", "\xfe\xff"};
  const std::string text =
      kMarks[(data[10] >> 4) % 3] + std::string(reinterpret_cast<const char*>(data) + kHeader, length - kHeader);

  static const auto kernelSets = scan::runnableKernelSets();
  scan::chooseKernels(kernelSets[(data[10] & 0x0F) % kernelSets.size()]->name);

  const int in = fuzz::memoryFile(text);
  const int out = fuzz::memoryFile("");
  {
    const std::uint8_t reading = data[11];
    gShortReads = 0x9E3779B97F4A7C15u ^ data[12];
    TextReader reader(size(data[8], TextReader::kBlockSize));
    reader.attach(in, Reading{.read = (reading & kShortReads) != 0 ? shortRead : sys::readSome,
                              .terminal = (reading & kAsTerminal) != 0});
    reader.recogniseEncoding();
    TextWriter writer(size(data[9], TextWriter::kBufferSize));
    writer.attach(out, (reading & kLineBuffered) != 0 ? Buffering::kLine : Buffering::kBlock);
    transferLines(reader, writer, first, last);
    if (!writer.flush()) std::abort();
  }
  const std::string expected = model::copyOfFile(text, first, last);
  const std::string actual = fuzz::contents(out);
  ::close(in);
  ::close(out);
  if (actual != expected) {
    fuzz::mismatch("copy of lines " + std::to_string(first) + ".." + std::to_string(last), text, expected, actual);
  }
  return 0;
}
