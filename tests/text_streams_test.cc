// Tests of TextReader and TextWriter: the conversions, line counting, and failures kept.
#include "textfile/text_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cassert>
#include <cerrno>

#include "tests/copy_model.h"
#include "tests/test_support.h"
#include "textfile/scan/registry.h"

namespace pelkavorsin {
namespace {

using testing::KernelsInUse;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// What copyThrough() made: the new file, and the lines that skipLines() and copyLines() returned.
struct CopyResult {
  std::string output;
  std::uint64_t skipped = 0, copied = 0;
};

// Skips `skip` lines of input, copies the next `count` to a new file, and returns that file.
CopyResult copyThrough(const std::string& input, std::uint64_t skip, std::uint64_t count, std::size_t blockSize,
                       std::size_t bufferSize) {
  TempDir dir;
  writeFile(dir / "in", input);
  TextReader reader(blockSize);
  EXPECT_EQ(reader.open(dir / "in"), 0);
  TextWriter writer(bufferSize);
  EXPECT_EQ(writer.create(dir / "out"), 0);
  CopyResult result;
  result.skipped = reader.skipLines(skip);
  if (result.skipped == skip) result.copied = reader.copyLines(count, writer);
  EXPECT_EQ(writer.close(), 0);
  EXPECT_EQ(reader.readError(), 0);
  result.output = readFile(dir / "out").value_or("<missing>");
  return result;
}

struct ConversionCase {
  const char* name;
  std::string input;
  std::uint64_t skip, count;
  std::string expected;
};

const std::string kLong(2500, 'x');

// UTF-16 text: the mark, then the units in the byte order (the model's encoder).
std::string utf16(bool bigEndian, std::initializer_list<std::uint16_t> units, bool withMark = true) {
  std::u16string text;
  for (std::uint16_t u : units) text.push_back(static_cast<char16_t>(u));
  return model::utf16Bytes(text, bigEndian, withMark);
}
std::string le(std::initializer_list<std::uint16_t> units) { return utf16(false, units); }
std::string be(std::initializer_list<std::uint16_t> units) { return utf16(true, units); }
constexpr std::uint16_t kLf = 0x0A, kCr = 0x0D;
// c with caron, E with caron and C with dot: units that hold the bytes 0D, 1A and 0A.
constexpr std::uint16_t kCCaron = 0x010D, kECaron = 0x011A, kCDot = 0x010A;

// clang-format off
const ConversionCase kConversionCases[] = {
    {"crlf round trip", "a\r\nb\r\n", 0, 9, "a\r\nb\r\n"},
    {"lf becomes crlf, last line kept bare", "a\nb", 0, 9, "a\r\nb"},
    {"inner cr dropped", "x\ry\n", 0, 9, "xy\r\n"},
    {"several crs before lf", "a\r\r\r\nb\r", 0, 9, "a\r\nb"},
    {"crlf file with a cr inside a line", "a\r\nb\rc\r\n\r\n", 0, 9, "a\r\nbc\r\n\r\n"},
    {"crlf file with a bare lf line", "a\r\nb\nc\r\n", 0, 9, "a\r\nb\r\nc\r\n"},
    {"crlf file with a doubled cr", "a\r\nb\r\r\nc\r\n", 1, 1, "b\r\n"},
    {"crlf range inside a file", "1\r\n2\r\n3\r\n4\r\n", 1, 2, "2\r\n3\r\n"},
    {"ctrl-z ends the data", std::string("a\n\x1a" "b\n", 5), 0, 9, "a\r\n"},
    {"ctrl-z first reads as empty", std::string("\x1a" "abc\n"), 0, 9, ""},
    {"empty file", "", 0, 9, ""},
    {"zero bytes are data", std::string("a\0b\n\0\n", 6), 0, 9, std::string("a\0b\r\n\0\r\n", 8)},
    {"middle line", "l1\nl2\r\nl3\n", 1, 1, "l2\r\n"},
    {"range past the end", "l1\nl2\n", 1, 5, "l2\r\n"},
    {"skip past the end", "l1\nl2\n", 5, 1, ""},
    {"empty lines count", "\n\n\nd\n", 2, 2, "\r\nd\r\n"},
    {"long line is one line", "a\n" + kLong + "\r\nc\n", 1, 1, kLong + "\r\n"},
    {"line after a long line", "a\n" + kLong + "\nc\n", 2, 1, "c\r\n"},
    {"lines of 998 and 999 characters", std::string(998, 'p') + "\n" + std::string(999, 'q') + "\nr\n", 1, 2,
     std::string(999, 'q') + "\r\nr\r\n"},
    // UTF-16 text, after its mark.
    {"utf-16le crlf round trip", le({'a', kCr, kLf, 'b', kCr, kLf}), 0, 9, le({'a', kCr, kLf, 'b', kCr, kLf})},
    {"utf-16be lf becomes crlf", be({'a', kLf, 'b'}), 0, 9, be({'a', kCr, kLf, 'b'})},
    {"utf-16 range, mark before the first line copied", le({'1', kLf, '2', kCr, kLf, '3', kLf}), 1, 1,
     le({'2', kCr, kLf})},
    {"utf-16 units holding 0A, 0D and 1A bytes are data", le({kCCaron, kECaron, kCDot, kLf, 0xD83D, 0xDE00, 0, kLf}), 0,
     9, le({kCCaron, kECaron, kCDot, kCr, kLf, 0xD83D, 0xDE00, 0, kCr, kLf})},
    {"utf-16be the same units", be({kCCaron, kECaron, kCDot, kLf}), 0, 9, be({kCCaron, kECaron, kCDot, kCr, kLf})},
    {"utf-16 inner cr unit dropped", be({'x', kCr, 'y', kCr, kCr, kLf}), 0, 9, be({'x', 'y', kCr, kLf})},
    {"utf-16 crlf file with a bare lf line", le({'a', kCr, kLf, 'b', kLf, 'c', kCr, kLf}), 1, 2,
     le({'b', kCr, kLf, 'c', kCr, kLf})},
    {"utf-16 ctrl-z unit ends the text", le({'a', kLf, 0x1A, 'b', kLf}) + "z", 0, 9, le({'a', kCr, kLf})},
    {"utf-16 mark inside the text is data", le({'a', 0xFEFF, kLf}), 0, 9, le({'a', 0xFEFF, kCr, kLf})},
    {"utf-16 odd last byte ends the last line", le({'a', kLf, 'b'}) + "z", 1, 9, le({'b'}) + "z"},
    {"utf-16 odd last byte is a line of its own", le({'a', kLf}) + "z", 1, 9, le({}) + "z"},
    {"utf-16 odd last byte counts as a line", le({'a', kLf}) + "z", 2, 9, ""},
    {"utf-16 no line copied leaves no mark", le({'a', kLf, 'b', kLf}), 2, 9, ""},
    {"utf-16 only cr units in the range leave no mark", le({'a', kLf, kCr, kCr}), 1, 9, ""},
    // A tail of CRs delivers no character: it is no line, whether skipped or copied.
    {"a cr after the last lf is no line", "a\n\r", 0, 5, "a\r\n"},
    {"crs after the last lf are no line", "a\n\r\r", 0, 5, "a\r\n"},
    {"crs after the last lf, skipped", "a\n\r\r", 5, 1, ""},
    {"a cr before more data", "a\n\rb", 0, 5, "a\r\nb"},
    {"utf-16 cr units after the last lf are no line", le({'a', kLf, kCr, kCr}), 0, 5, le({'a', kCr, kLf})},
    {"utf-16be a cr unit after the last lf is no line", be({'a', kLf, kCr}), 0, 5, be({'a', kCr, kLf})},
    // With reads of 1 or 2 bytes the 1A unit begins a read after a block of LFs without CR.
    {"utf-16 ctrl-z unit where a read begins leaves no mark", le({'a', kLf, 0x1A, 'b', kLf}), 1, 9, ""},
    {"utf-16 mark alone", le({}), 0, 9, ""},
    {"utf-16 long line", le({'a', kLf}) + std::string(3000, 'x') + std::string("\x0a\x00" "c\x00", 4), 1, 1,
     std::string("\xff\xfe", 2) + std::string(3000, 'x') + std::string("\x0d\x00\x0a\x00", 4)},
    {"ff fe 00 ends: utf-16 with an odd byte", std::string("\xff\xfe\x00", 3), 0, 9, std::string("\xff\xfe\x00", 3)},
    // Marks that do not make UTF-16: bytes, as ever.
    {"utf-32 mark stays bytes", std::string("\xff\xfe\x00\x00" "a\n", 6), 0, 9, std::string("\xff\xfe\x00\x00" "a\r\n", 7)},
    {"utf-8 mark stays bytes, part of line 1", "\xef\xbb\xbf" "a\nb\n", 0, 1, "\xef\xbb\xbf" "a\r\n"},
    {"a lone fe is a byte", "\xfe", 0, 9, "\xfe"},
    {"ff without fe is bytes", "\xff\n\xfe\xff\n", 0, 9, "\xff\r\n\xfe\xff\r\n"},
};
// clang-format on

// Show that the reading and writing conversions and the line counting give the same bytes
// whichever block and buffer sizes cut the data, down to a single byte, and whichever kernel set
// scans it; and that skipLines() and copyLines() return the lines that the text holds. A buffer
// of 256 bytes or more expands LFs in place; smaller ones convert line by line, so 255 and 256
// are the two sides of that edge.
TEST(TextStreamsTest, ConvertsAndCountsAtEveryBlockBoundary) {
  const std::size_t blocks[] = {1, 2, 3, 7, TextReader::kBlockSize};
  const std::size_t buffers[] = {1, 2, 3, 255, 256, 257, TextWriter::kBufferSize};
  for (const scan::Kernels* kernels : scan::runnableKernelSets()) {
    const KernelsInUse inUse(*kernels);
    for (const auto& c : kConversionCases) {
      for (std::size_t block : blocks) {
        for (std::size_t buffer : buffers) {
          SCOPED_TRACE(::testing::Message()
                       << c.name << " block " << block << " buffer " << buffer << " kernels " << kernels->name);
          const CopyResult result = copyThrough(c.input, c.skip, c.count, block, buffer);
          EXPECT_EQ(result.output, c.expected);
          // The counts of the file's lines: those passed over, then those of the range.
          const std::vector<std::string> lines = model::linesOfFile(c.input);
          EXPECT_EQ(result.skipped, std::min<std::uint64_t>(c.skip, lines.size()));
          if (result.skipped == c.skip) {
            const auto first = static_cast<std::int64_t>(c.skip + 1);
            EXPECT_EQ(result.copied, model::countInRange(lines, first, first + static_cast<std::int64_t>(c.count) - 1));
          }
        }
      }
    }
  }
}

// Log-like text: lines of 0 to 150 characters from a fixed seed, ended as lineEnd says.
std::u16string logLines(std::size_t lines, const std::u16string& lineEnd, unsigned seed) {
  std::u16string text;
  unsigned state = seed;
  for (std::size_t i = 0; i < lines; ++i) {
    state = state * 1103515245u + 12345u;
    text.append((state >> 16) % 151, static_cast<char16_t>(u'a' + i % 26));
    text += lineEnd;
  }
  return text;
}

// Show that the one-pass conversion of the blocks of an LF file and the pairing check of the
// blocks of a CR LF file give exactly what the careful way gives: when a CR, a bare LF or a Ctrl-Z
// turns up after many plain blocks, one or many (a block of a CR LF file is written around a few
// and converted past many), when the range ends inside a block, when a long line follows,
// and when CR LF pairs are cut between blocks; for bytes and UTF-16 text in both orders, with
// every kernel set, blocks of many sizes and buffers that take the conversion in place.
TEST(TextStreamsTest, ConvertsInOnePassAsTheCarefulWayDoes) {
  const std::u16string lf = logLines(300, u"\n", 1), crLf = logLines(300, u"\r\n", 2);
  const std::u16string moreLf = logLines(100, u"\n", 3), moreCrLf = logLines(100, u"\r\n", 4);
  const struct {
    const char* name;
    std::u16string text;
  } texts[] = {
      {"lf file", lf},
      {"lf file, a cr in a late line", lf + u"x\ry\n" + moreLf},
      {"lf file, a crlf line, then lf again", lf + u"x\r\n" + moreLf},
      {"lf file, ctrl-z late", lf + u"end\n\x1A" + moreLf},
      {"lf file, a long line, then lf again", lf + std::u16string(5000, u'L') + u"\n" + moreLf},
      {"crlf file", crLf},
      {"crlf file, a bare lf line late", crLf + u"bare\n" + moreCrLf},
      {"crlf file, a lone cr late", crLf + u"lo\rne\r\n" + moreCrLf},
      {"crlf file, crs doubled late", crLf + u"two\r\r\n" + moreCrLf},
      // More stray CRs or bare LFs than a block of a CR LF file is written around: converted.
      {"crlf file, many crs doubled late", crLf + logLines(100, u"\r\r\n", 5) + moreCrLf},
      {"crlf file, many bare lfs late", crLf + logLines(100, u"\n", 6) + moreCrLf},
      {"crlf file, a lone cr and a bare lf in one block", crLf + u"lo\rne\r\nbare\n" + moreCrLf},
      {"crlf file, ctrl-z after a cr", crLf + u"end\r\x1A\n" + moreCrLf},
      {"crlf file ending in a cr", crLf + u"last\r"},
      {"lf file, crs after the last lf", lf + u"\r\r"},
      {"crlf file, a cr after the last lf", crLf + u"\r"},
      {"crlf file, ctrl-z, then crs", crLf + u"end\x1A" + std::u16string(300, u'\r') + u"\nafter\r\n"},
      {"lf file turning crlf", lf + crLf},
      {"crlf file turning lf", crLf + lf},
  };
  const std::uint64_t ranges[][2] = {{0, 1000}, {5, 40}, {150, 1}, {20, 370}, {399, 5}};
  const std::size_t kBlocks[] = {64, 100, 1001, 4096}, kBuffers[] = {256, 131072};
  for (const scan::Kernels* kernels : scan::runnableKernelSets()) {
    const KernelsInUse inUse(*kernels);
    for (const auto& t : texts) {
      for (const int kind : {0, 1, 2}) {  // bytes, UTF-16LE, UTF-16BE
        std::string input;
        if (kind == 0) {
          for (char16_t u : t.text) input.push_back(static_cast<char>(u));
        } else {
          input = model::utf16Bytes(t.text, kind == 2, true);
        }
        for (const auto& range : ranges) {
          const auto first = static_cast<std::int64_t>(range[0] + 1),
                     last = static_cast<std::int64_t>(range[0] + range[1]);
          const std::uint64_t expectedLines = model::countInRange(model::linesOf(t.text), first, last);
          const std::string expected = model::copyOfFile(input, first, last);
          for (const std::size_t block : kBlocks) {
            for (const std::size_t buffer : kBuffers) {
              SCOPED_TRACE(::testing::Message()
                           << t.name << " kind " << kind << " lines " << range[0] + 1 << "+" << range[1] << " block "
                           << block << " buffer " << buffer << " kernels " << kernels->name);
              const CopyResult result = copyThrough(input, range[0], range[1], block, buffer);
              EXPECT_EQ(result.copied, expectedLines);
              ASSERT_EQ(result.output, expected);
            }
          }
        }
      }
    }
  }
}

// Show that the line counts returned include a last line without LF and stop at the data's end.
TEST(TextStreamsTest, ReturnsLinesPassedAndCopied) {
  TempDir dir;
  writeFile(dir / "in", "a\nb\nc");
  TextReader reader(2);
  ASSERT_EQ(reader.open(dir / "in"), 0);
  TextWriter writer;
  ASSERT_EQ(writer.create(dir / "out"), 0);
  EXPECT_EQ(reader.skipLines(1), 1u);
  EXPECT_EQ(reader.copyLines(5, writer), 2u);
  EXPECT_EQ(reader.skipLines(1), 0u);
  EXPECT_EQ(writer.close(), 0);
  EXPECT_EQ(readFile(dir / "out"), "b\r\nc");
}

// Show that lines from a pipe are taken without waiting for more data than they need.
TEST(TextStreamsTest, NeverWaitsPastTheLinesNeeded) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "1\n2\n3\n", 6), 6);  // the write end stays open
  TempDir dir;
  TextReader reader;
  reader.attach(fds[0]);
  TextWriter writer;
  ASSERT_EQ(writer.create(dir / "out"), 0);
  EXPECT_EQ(reader.skipLines(1), 1u);
  EXPECT_EQ(reader.copyLines(2, writer), 2u);
  EXPECT_EQ(writer.close(), 0);
  EXPECT_EQ(readFile(dir / "out"), "2\r\n3\r\n");
  ::close(fds[0]);
  ::close(fds[1]);
}

// Show that character by character reading drops CRs and ends at Ctrl-Z for good.
TEST(TextStreamsTest, CharactersDropCrAndEndAtCtrlZ) {
  TempDir dir;
  writeFile(dir / "in", std::string("a\r\rb\x1a"
                                    "c",
                                    6));
  TextReader reader(1);
  ASSERT_EQ(reader.open(dir / "in"), 0);
  std::string seen;
  for (int c; (c = reader.peekChar()) >= 0; reader.takeChar()) seen.push_back(static_cast<char>(c));
  EXPECT_EQ(seen, "ab");
  EXPECT_EQ(reader.peekChar(), -1);
}

// Show that opening reports the system's reason and that a directory is no input.
TEST(TextStreamsTest, OpenAndCreateReportFailures) {
  TempDir dir;
  TextReader reader;
  EXPECT_EQ(reader.open(dir / "missing"), ENOENT);
  EXPECT_EQ(reader.open(dir.path()), EISDIR);
  EXPECT_EQ(reader.open(std::string("a\0b", 3)), ENOENT);
  TextWriter writer;
  EXPECT_EQ(writer.create(dir / "no/such/folder"), ENOENT);
  EXPECT_EQ(writer.create(dir.path()), EISDIR);
}

// Show that an existing file is emptied by create, even when nothing is written.
TEST(TextStreamsTest, CreateEmptiesAnExistingFile) {
  TempDir dir;
  writeFile(dir / "out", "old contents\n");
  TextWriter writer;
  ASSERT_EQ(writer.create(dir / "out"), 0);
  EXPECT_EQ(writer.close(), 0);
  EXPECT_EQ(readFile(dir / "out"), "");
}

// Show that a failed read is kept and ends the data, and a failed write is kept and reported once
// at close, with nothing written after it.
TEST(TextStreamsTest, KeepsReadAndWriteFailures) {
  TextReader reader;
  ASSERT_EQ(reader.open("/proc/self/mem"), 0);  // reading address 0 fails with EIO
  EXPECT_EQ(reader.skipLines(1), 0u);
  EXPECT_EQ(reader.readError(), EIO);
  EXPECT_EQ(reader.peekChar(), -1);

  TextWriter full(4);
  ASSERT_EQ(full.create("/dev/full"), 0);
  full.writeText("abc\n");
  EXPECT_EQ(full.writeError(), ENOSPC);  // five bytes overflow the buffer of four
  EXPECT_EQ(full.close(), ENOSPC);

  TextWriter later;
  ASSERT_EQ(later.create("/dev/full"), 0);
  later.writeText("no line end yet");
  EXPECT_EQ(later.writeError(), 0);
  EXPECT_EQ(later.close(), ENOSPC);
}

// True where the program's assertions are compiled in (the sanitizer build).
bool assertionsOn() {
  bool on = false;
  assert((on = true));
  return on;
}

// Show that a byte order mark set between reserve() and commit(), which would land inside the
// text, stops a build with assertions.
TEST(TextStreamsDeathTest, LeadBetweenReserveAndCommitIsRefused) {
  if (!assertionsOn()) GTEST_SKIP() << "assertions are off in this build";
  TempDir dir;
  TextWriter writer;
  ASSERT_EQ(writer.create(dir / "out"), 0);
  ASSERT_TRUE(writer.takesConversions());
  writer.reserve();
  EXPECT_DEATH(writer.leadWith("\xff\xfe"), "reserved_");
}

// One step of a writer's work, and the writes that have left the writer once it is done.
struct HandOnStep {
  std::string text;         // written with writeText(), or copied from a file when lines is set
  std::uint64_t lines = 0;  // this many lines of text, read from a file, copied with copyLines()
  std::vector<std::string> left;
};

struct HandOnCase {
  const char* name;
  Buffering buffering;
  std::size_t bufferSize;
  std::vector<HandOnStep> steps;
  std::vector<std::string> atClose;  // the writes that close() makes
};

// The writes that have arrived at fd so far, each a packet of its own, without waiting for more.
std::vector<std::string> arrived(int fd) {
  std::vector<std::string> writes;
  char packet[64];
  for (ssize_t n; (n = ::recv(fd, packet, sizeof packet, MSG_DONTWAIT)) > 0;) writes.emplace_back(packet, n);
  return writes;
}

// Show when each buffering hands its bytes on: a block when the buffer is full, a line as it ends,
// anything at once. A copy to a terminal (line buffering) hands on each line as it ends, byte or
// UTF-16 text, whatever its line ends, and the mark of UTF-16 text goes with the first line. Each
// write arrives as a packet of its own.
TEST(TextStreamsTest, EachBufferingHandsBytesOnWhenDue) {
  const std::size_t kDefault = TextWriter::kBufferSize;
  // clang-format off
  const HandOnCase cases[] = {
      {"block, when full", Buffering::kBlock, 8, {{"ab\ncd", 0, {}}, {"efg", 0, {"ab\r\ncd"}}}, {"efg"}},
      {"line, after each LF", Buffering::kLine, 64, {{"x\ny", 0, {"x\r\n"}}}, {"y"}},
      {"none, at once", Buffering::kNone, 64, {{"Name : ", 0, {"Name : "}}, {"x", 0, {"x"}}}, {}},
      {"line, a copy of crlf bytes", Buffering::kLine, kDefault,
       {{"a\r\nb\r\nc\r\n", 3, {"a\r\n", "b\r\n", "c\r\n"}}}, {}},
      {"line, a copy of lf bytes, a cr dropped", Buffering::kLine, kDefault,
       {{"a\nb\rb\nc\n", 3, {"a\r\n", "bb\r\n", "c\r\n"}}}, {}},
      {"line, a copy of utf-16 lf units", Buffering::kLine, kDefault,
       {{le({'a', kLf, 'b', kLf, 'c', kLf}), 3,
         {le({'a', kCr, kLf}), utf16(false, {'b', kCr, kLf}, false), utf16(false, {'c', kCr, kLf}, false)}}}, {}},
      {"line, a copy of utf-16 crlf units", Buffering::kLine, kDefault,
       {{be({'a', kCr, kLf, 'b', kCr, kLf, 'c', kCr, kLf}), 3,
         {be({'a', kCr, kLf}), utf16(true, {'b', kCr, kLf}, false), utf16(true, {'c', kCr, kLf}, false)}}}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    TextWriter writer(c.bufferSize);
    writer.attach(fds[1], c.buffering);
    for (const auto& step : c.steps) {
      if (step.lines == 0) {
        writer.writeText(step.text);
      } else {
        writeFile(dir / "in", step.text);
        TextReader reader;
        ASSERT_EQ(reader.open(dir / "in"), 0);
        EXPECT_EQ(reader.copyLines(step.lines, writer), step.lines);
      }
      EXPECT_EQ(arrived(fds[0]), step.left) << "after " << step.text;
    }
    writer.close();
    EXPECT_EQ(arrived(fds[0]), c.atClose);
    ::close(fds[1]);
    ::close(fds[0]);
  }
}

}  // namespace
}  // namespace pelkavorsin
