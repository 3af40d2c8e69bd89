// Differential fuzzing of the line range copy: arbitrary bytes and a range, read in blocks of
// every size, written through buffers of every size and scanned by every kernel set this
// processor can run, must give exactly the model's bytes. The header may put a UTF-16 byte order
// mark of either order before the bytes, so that UTF-16 text is driven as often as bytes.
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
std::string byteModel(std::string_view input, std::int64_t first, std::int64_t last) {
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

// The same for UTF-16 text after its mark (big-endian or not), unit by unit: a unit is two bytes
// in that order, and a last odd byte is one more character of text.
std::string unitModel(std::string_view text, bool bigEndian, std::int64_t first, std::int64_t last) {
  auto unitAt = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
    return bigEndian ? a << 8 | b : b << 8 | a;
  };
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  bool ctrlZ = false;
  for (; i + 1 < text.size(); i += 2) {
    const int unit = unitAt(i);
    if (unit == 0x1A) {
      ctrlZ = true;
      break;
    }
    if (unit == 0x0D) continue;
    if (unit == 0x0A) line += bigEndian ? std::string("\0\r", 2) : std::string("\r\0", 2);
    line += text.substr(i, 2);
    if (unit == 0x0A) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!ctrlZ && i < text.size()) line += text[i];
  if (!line.empty()) lines.push_back(line);
  std::string out;
  for (std::int64_t number = 1; number <= static_cast<std::int64_t>(lines.size()); ++number) {
    if (number >= first && number <= last) out += lines[static_cast<std::size_t>(number - 1)];
  }
  if (out.empty()) return out;
  return (bigEndian ? std::string("\xfe\xff") : std::string("\xff\xfe")) + out;
}

std::string model(std::string_view input, std::int64_t first, std::int64_t last) {
  const auto at = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(0) == 0xFE && at(1) == 0xFF) return unitModel(input.substr(2), true, first, last);
  if (at(0) == 0xFF && at(1) == 0xFE && !(at(2) == 0 && at(3) == 0)) {
    return unitModel(input.substr(2), false, first, last);
  }
  return byteModel(input, first, last);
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

// A size from a header byte: tiny ones, ones around the kernels' 64-byte steps (blocks that the
// one-pass conversion takes in several steps), ones just above the writer's in-place expansion
// minimum (256), or the largest.
std::size_t size(std::uint8_t b, std::size_t largest) {
  if (b >= 240) return largest;
  if (b >= 200) return 256 + b % 40;
  return b >= 160 ? 64 + b % 64 : 1 + b % 17;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
  using namespace pelkavorsin;
  constexpr std::size_t kHeader = 11;  // first line, last line, block size, buffer size, kernel set
  if (length < kHeader) return 0;
  const std::int32_t first = lineNumber(data);
  const std::int32_t last = lineNumber(data + 4);
  // The kernel set from the low bits of the last header byte; from its high bits, a mark put
  // before the bytes: none, little-endian or big-endian.
  static const char* const kMarks[] = {"", "\xff\xfe", "\xfe\xff"};
  const std::string text =
      kMarks[(data[10] >> 4) % 3] + std::string(reinterpret_cast<const char*>(data) + kHeader, length - kHeader);

  static const auto kernelSets = scan::kernelsForThisMachine();
  scan::chooseKernels(*kernelSets[(data[10] & 0x0F) % kernelSets.size()]);

  const int in = fuzz::memoryFile(text);
  const int out = fuzz::memoryFile("");
  {
    TextReader reader(size(data[8], TextReader::kBlockSize));
    reader.attach(in, false);
    reader.recogniseTextKind();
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
