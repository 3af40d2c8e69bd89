// Differential fuzzing of the line range copy: arbitrary bytes and a range, read in blocks of
// every size, written through buffers of every size and scanned by every kernel set this
// processor can run, must give exactly the model's bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/line_copy.h"
#include "tests/fuzz/fuzz_support.h"
#include "textfile/line_scan.h"
#include "textfile/text_streams.h"

namespace {

// The plain model: the data end at the first Ctrl-Z, CRs vanish, a line runs through its LF (the
// rest after the last LF is a line too), lines first..last are kept, and each LF becomes CR LF.
std::string model(std::string_view input, std::int64_t first, std::int64_t last) {
  std::string data;
  for (char c : input) {
    if (c == '\x1a') break;
    if (c != '\r') data += c;
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : data) {
    line += c;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::string out;
  for (std::int64_t number = 1; number <= static_cast<std::int64_t>(lines.size()); ++number) {
    if (number < first || number > last) continue;
    for (char c : lines[static_cast<std::size_t>(number - 1)])
      out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return out;
}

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

// A size from a header byte: tiny ones, ones just above the writer's in-place expansion minimum
// (256), or the largest.
std::size_t size(std::uint8_t b, std::size_t largest) {
  if (b >= 240) return largest;
  return b >= 200 ? 256 + b % 40 : 1 + b % 17;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
  using namespace pelkavorsin;
  constexpr std::size_t kHeader = 11;  // first line, last line, block size, buffer size, kernel set
  if (length < kHeader) return 0;
  const std::int32_t first = lineNumber(data);
  const std::int32_t last = lineNumber(data + 4);
  const std::string_view text(reinterpret_cast<const char*>(data) + kHeader, length - kHeader);

  static const auto kernelSets = scan::kernelsForThisMachine();
  scan::chooseKernels(*kernelSets[data[10] % kernelSets.size()]);

  const int in = fuzz::memoryFile(text);
  const int out = fuzz::memoryFile("");
  {
    TextReader reader(size(data[8], TextReader::kBlockSize));
    reader.attach(in, false);
    TextWriter writer(size(data[9], TextWriter::kBufferSize));
    writer.attach(out, Buffering::kBlock);
    transferLines(reader, writer, first, last);
    if (!writer.flush()) std::abort();
  }
  const std::string expected = model(text, first, last);
  const std::string actual = fuzz::contents(out);
  ::close(in);
  ::close(out);
  if (actual != expected) {
    fuzz::mismatch("copy of lines " + std::to_string(first) + ".." + std::to_string(last), text, expected, actual);
  }
  return 0;
}
