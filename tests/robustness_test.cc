// Robustness of the built program: injected read, write and close failures, interruption during
// a copy, files beyond 4 GiB and lines of 1 GiB, and hostile names and line numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <set>
#include <thread>

#include "tests/copy_model.h"
#include "tests/expected_messages.h"
#include "tests/program_run.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

using namespace std::chrono_literals;
using expected::kBanner;
using testing::Holds;
using testing::readFile;
using testing::RunCase;
using testing::runCases;
using testing::RunOptions;
using testing::runPelkavorsin;
using testing::Started;
using testing::TempDir;
using testing::writeFile;

// Lines "line 00001 of the test input" with the given line end: 30 bytes each with CR LF.
std::string numberedLines(int count, const char* end) {
  std::string text;
  char line[64];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "line %05d of the test input%s", i, end);
    text += line;
  }
  return text;
}

// Show that a read or write failing part-way, a failing close and a failing final write-out each
// give their message and status 4, never the result message, and leave a correct prefix behind;
// and that an output that cannot be emptied is not created, and keeps its bytes.
TEST(RobustnessTest, InjectedFaults) {
  const std::string crlf = numberedLines(20000, "\r\n");  // 600 KB: several blocks
  const std::string lf = numberedLines(20000, "\n");
  const std::string small = "one\ntwo\n";
  const std::string eio = std::to_string(EIO), enospc = std::to_string(ENOSPC);
  const std::string created = kBanner + expected::created("out.txt");
  const std::string readFault = created + expected::readFailed("in.txt");
  const std::string writeFault = created + expected::writeFailed("out.txt");
  // A row whose fault (op:fd:nth:errno; the input is descriptor 3, the output 4) leaves a prefix of
  // the copy behind, or, partWay, some but not all of it.
  auto row = [](const char* name, const std::string& input, const std::string& fault, const std::string& out,
                bool partWay = false) -> RunCase {
    return {.name = name,
            .args = {"in.txt", "out.txt", "1", "99999"},
            .input = input,
            .given = {.env = {"PELKAVORSIN_FAULT=" + fault}},
            .out = out,
            .file = model::copyOfLines(model::linesOf(input), 1, 99999),
            .status = 4,
            .faultShim = true,
            .holds = partWay ? Holds::kPartWay : Holds::kPrefix};
  };
  // clang-format off
  runCases({
      row("read fails at once", crlf, "read:3:1:" + eio, readFault),
      row("read fails part-way", crlf, "read:3:3:" + eio, readFault, true),
      row("write fails part-way, CR LF", crlf, "write:4:2:" + enospc, writeFault, true),
      row("write fails part-way, LF", lf, "write:4:3:" + enospc, writeFault, true),
      row("final write-out fails", small, "write:4:1:" + enospc, writeFault),
      row("close fails", crlf, "close:4:1:" + eio, writeFault),
      row("read and close fail", crlf, "read:3:2:" + eio + ",close:4:1:" + eio, readFault, true),
      {.name = "truncation fails", .args = {"in.txt", "out.txt", "1", "99999"}, .input = small,
       .before = "old output\r\n", .given = {.env = {"PELKAVORSIN_FAULT=ftruncate:4:1:" + eio}},
       .out = kBanner + expected::notCreated("out.txt"), .file = "old output\r\n", .status = 3, .faultShim = true},
  });
  // clang-format on
}

// Show that with standard input and output closed (and no /dev/null on the system either), the
// input and output files never become descriptors 0 and 1: a read of descriptor 0 and a write to
// descriptor 1 fail here, and neither touches the copy.
TEST(RobustnessTest, NoFileOnAStandardDescriptorWithoutDevNull) {
  const std::string eio = std::to_string(EIO);
  runCases({{.name = "in.txt, lines 2 and 3",
             .args = {"in.txt", "out.txt", "2", "3"},
             .input = "a\nb\nc\n",
             .given = {.stdinClosed = true,
                       .stdoutTo = testing::OutputTo::kClosed,
                       .env = {"PELKAVORSIN_OPEN_FAILS=/dev/null:" + std::to_string(ENOENT),
                               "PELKAVORSIN_FAULT=read:0:1:" + eio + ",write:1:1:" + eio}},
             .file = "b\r\nc\r\n",
             .status = 5,
             .faultShim = true,
             .errors = expected::kStandardOutputFailed}});
}

// Show that the refusal of one file under two names holds even when the names cannot decide it:
// a name pointed at the input between the check and the open, or a name that cannot be looked up
// (as stat() of a file past 2 GiB fails without large-file support). Both files stay as they were.
TEST(RobustnessTest, SameFileRefusedByWhatIsOpen) {
  const std::string text = numberedLines(10, "\r\n");
  const std::string refused = kBanner + expected::kSameName;
  // The output name designates the untouched input afterwards: the output file holds its text.
  // clang-format off
  runCases({
      {.name = "output relinked to the input after the check", .args = {"in.txt", "out.txt", "1", "5"}, .input = text,
       .before = "old output\r\n", .given = {.env = {"PELKAVORSIN_RELINK=out.txt:in.txt"}}, .out = refused,
       .file = text, .status = 1, .faultShim = true},
      {.name = "output named by a link that stat() cannot look up", .args = {"in.txt", "link.txt", "1", "5"},
       .input = text, .given = {.env = {"PELKAVORSIN_STAT_FAILS=link.txt:75"}}, .out = refused, .file = text,
       .status = 1,
       .setup = [](const TempDir& dir) { ASSERT_EQ(::symlink("in.txt", (dir / "link.txt").c_str()), 0); },
       .faultShim = true, .output = "link.txt"},
  });
  // clang-format on
}

// Show that SIGINT during a copy ends the program at once, leaving only a prefix of the output.
TEST(RobustnessTest, InterruptDuringTheCopy) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in.txt").c_str(), 0600), 0);
  int writer = ::open((dir / "in.txt").c_str(), O_RDWR);  // the input never ends by itself
  ASSERT_GE(writer, 0);
  const std::string text = numberedLines(20000, "\r\n");
  Started program(dir.path(), {"in.txt", "out.txt", "1", "2147483647"}, RunOptions{});
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  struct stat st = {};
  for (int i = 0; i < 500 && (::stat((dir / "out.txt").c_str(), &st) != 0 || st.st_size < 200000); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(st.st_size, 200000) << "the copy never wrote its first blocks";
  ::kill(program.pid(), SIGINT);
  auto run = program.finish();
  ::close(writer);
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.out, "") << "no message is written when interrupted";
  const std::string written = readFile(dir / "out.txt").value_or("");
  EXPECT_GT(written.size(), 0u);
  EXPECT_EQ(text.compare(0, written.size(), written), 0);
}

// Makes path a sparse file of size bytes: head at its start, tail at offset, zero bytes between.
void writeSparse(const std::string& path, const std::string& head, off_t size, off_t offset, const std::string& tail) {
  writeFile(path, head);
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), offset), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// Show that lines past the first 4 GiB of a sparse file are found and copied.
TEST(RobustnessTest, LinesBeyondFourGiB) {
  TempDir dir;
  const off_t fourGiB = off_t{4} << 30;
  // Line 2 is the hole of zero bytes, ended by an LF just past the first 4 GiB.
  writeSparse(dir / "in.txt", "first\n", fourGiB + 4096, fourGiB + 100, "\nthird\r\nfourth\r\n");
  auto run = runPelkavorsin(dir.path(), {"in.txt", "out.txt", "3", "4"}, "", 120);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "third\r\nfourth\r\n");
}

// Show that a line of 1 GiB is copied whole, byte for byte.
TEST(RobustnessTest, OneGiBLineCopiesWhole) {
  TempDir dir;
  const off_t oneGiB = off_t{1} << 30;
  // Line 2: 1 GiB - 1 zero bytes and an LF.
  writeSparse(dir / "in.txt", "a\n", 2 + oneGiB, 2 + oneGiB - 1, "\nb\n");
  auto run = runPelkavorsin(dir.path(), {"in.txt", "out.txt", "2", "3"}, "", 120);
  EXPECT_EQ(run.status, 0);
  struct stat st = {};
  ASSERT_EQ(::stat((dir / "out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, oneGiB - 1 + 2 + 3);
  int fd = ::open((dir / "out.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> block(1 << 20);
  off_t at = 0;
  bool onlyZeros = true;
  for (ssize_t n; onlyZeros && at < oneGiB - 1 && (n = ::read(fd, block.data(), block.size())) > 0; at += n) {
    auto zeros = static_cast<std::size_t>(std::min<off_t>(n, oneGiB - 1 - at));
    onlyZeros =
        std::all_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(zeros), [](char c) { return c == 0; });
  }
  EXPECT_TRUE(onlyZeros);
  char tail[5] = {};
  ASSERT_EQ(::pread(fd, tail, 5, oneGiB - 1), 5);
  EXPECT_EQ(std::string(tail, 5), "\r\nb\r\n");
  ::close(fd);
}

// Show that unusual names and extreme line numbers behave as documented and touch no other file.
TEST(RobustnessTest, HostileNamesAndNumbers) {
  const std::string text = "a\nb\nc\n";
  const std::string all = "a\r\nb\r\nc\r\n";
  // A row that copies into args[1], the one file made beside in.txt; the messages show an LF of
  // its name as CR LF. posixOnly: a name that Windows does not allow.
  auto copied = [&](const char* name, std::vector<std::string> args, const std::string& file,
                    bool posixOnly = false) -> RunCase {
    const std::string output = args[1];
    return {.name = name,
            .args = std::move(args),
            .input = text,
            .out = kBanner + expected::copied(model::withCrLf(output)),
            .file = file,
            .posixOnly = posixOnly,
            .output = output,
            .folder = std::set<std::string>{"in.txt", output}};
  };
  // clang-format off
  runCases({
      copied("blank in name", {"in.txt", "my file.txt", "1", "2"}, "a\r\nb\r\n"),
      copied("newline in name", {"in.txt", "a\nb", "1", "1"}, "a\r\n", true),
      copied("not UTF-8", {"in.txt", "\xff\xfe.txt", "3", "3"}, "c\r\n", true),
      copied("leading dash", {"in.txt", "-o", "1", "1"}, "a\r\n"),
      copied("wildcard taken literally", {"in.txt", "*", "1", "1"}, "a\r\n", true),
      {.name = "empty output name", .args = {"in.txt", "", "1", "1"}, .input = text,
       .out = kBanner + expected::notCreated(""), .status = 3, .output = "",
       .folder = std::set<std::string>{"in.txt"}},
      copied("full 32-bit range", {"in.txt", "o", "-2147483648", "2147483647"}, all),
      copied("top of the range only", {"in.txt", "o", "2147483647", "2147483647"}, ""),
      copied("bottom of the range only", {"in.txt", "o", "-2147483648", "-2147483648"}, ""),
  });
  // clang-format on
}

}  // namespace
}  // namespace pelkavorsin
