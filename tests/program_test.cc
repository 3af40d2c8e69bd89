// End-to-end runs of the built program: exact bytes of standard output and of the output file,
// and the exit status, each run in a folder of its own with no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/copy_model.h"
#include "tests/expected_messages.h"
#include "tests/program_run.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

using expected::copied;
using expected::created;
using expected::dialogue;
using expected::kBanner;
using expected::result;
using testing::readFile;
using testing::RunCase;
using testing::runCases;
using testing::runPelkavorsin;
using testing::TempDir;
using testing::writeFile;

const std::string kTenLines =
    "line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\nline 7\r\nline 8\r\nline 9\r\nline 10\r\n";

// Standard output of a run that copied into out.txt.
const std::string kCopiedOut = kBanner + copied("out.txt");

// The longest name of the platform under test: bytes on POSIX, UTF-16 units on Windows.
const std::size_t kNameLimit = testing::testingWindowsBuild() ? 32000 : 4095;
const std::string kTooLong = expected::tooLong(testing::testingWindowsBuild() ? "32000 Zeichen" : "4095 Byte");

std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Show that the chosen lines, and only they, land in the output with CR LF line ends.
TEST(ProgramTest, CopiesTheLineRange) {
  const std::string longLine(5000, 'L');
  std::string manyLines;
  for (int i = 1; i <= 40000; ++i) manyLines += std::to_string(i) + "\n";
  // clang-format off
  runCases({
      {.name = "lines 3 to 5", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines, .out = kCopiedOut,
       .file = lines(3, 5)},
      {.name = "first line 0", .args = {"in.txt", "out.txt", "0", "2"}, .input = kTenLines, .out = kCopiedOut,
       .file = lines(1, 2)},
      {.name = "first line negative", .args = {"in.txt", "out.txt", "-5", "1"}, .input = kTenLines, .out = kCopiedOut,
       .file = lines(1, 1)},
      {.name = "first after last", .args = {"in.txt", "out.txt", "6", "5"}, .input = kTenLines, .out = kCopiedOut,
       .file = ""},
      {.name = "last line 0", .args = {"in.txt", "out.txt", "1", "0"}, .input = kTenLines, .out = kCopiedOut,
       .file = ""},
      {.name = "last line negative", .args = {"in.txt", "out.txt", "-3", "-1"}, .input = kTenLines, .out = kCopiedOut,
       .file = ""},
      {.name = "range past the end", .args = {"in.txt", "out.txt", "9", "20"}, .input = kTenLines, .out = kCopiedOut,
       .file = lines(9, 10)},
      {.name = "empty input", .args = {"in.txt", "out.txt", "1", "5"}, .out = kCopiedOut, .file = ""},
      {.name = "existing output emptied", .args = {"in.txt", "out.txt", "5", "4"}, .input = kTenLines,
       .before = "old\r\n", .out = kCopiedOut, .file = ""},
      {.name = "lf input, last line bare", .args = {"in.txt", "out.txt", "2", "3"}, .input = "a\nb\nc",
       .out = kCopiedOut, .file = "b\r\nc"},
      {.name = "cr dropped, ctrl-z ends", .args = {"in.txt", "out.txt", "1", "9"}, .input = "a\rb\r\r\nc\n\x1a" "d\n",
       .out = kCopiedOut, .file = "ab\r\nc\r\n"},
      {.name = "long lines count once", .args = {"in.txt", "out.txt", "2", "3"},
       .input = "a\n" + longLine + "\nb\nc\n", .out = kCopiedOut, .file = longLine + "\r\nb\r\n"},
      {.name = "zero bytes copied", .args = {"in.txt", "out.txt", "1", "2"}, .input = std::string("a\0b\n\0\nc\n", 8),
       .out = kCopiedOut, .file = std::string("a\0b\r\n\0\r\n", 8)},
      {.name = "numbers truncated", .args = {"in.txt", "out.txt", "3.7", "5.2"}, .input = kTenLines,
       .out = kCopiedOut, .file = lines(3, 5)},
      {.name = "text reads as 0", .args = {"in.txt", "out.txt", "x", "2"}, .input = kTenLines, .out = kCopiedOut,
       .file = lines(1, 2)},
      {.name = "beyond 32767", .args = {"in.txt", "out.txt", "39999", "1e12"}, .input = manyLines, .out = kCopiedOut,
       .file = "39999\r\n40000\r\n"},
      {.name = "last line 2147483647", .args = {"in.txt", "out.txt", "10", "2147483647"}, .input = kTenLines,
       .out = kCopiedOut, .file = lines(10, 10)},
      {.name = "+INF", .args = {"in.txt", "out.txt", "-INF", "+INF"}, .input = kTenLines, .out = kCopiedOut,
       .file = kTenLines},
      {.name = "standard input named /dev/stdin", .args = {"/dev/stdin", "out.txt", "2", "3"},
       .given = {.stdinBytes = "a\nb\nc\nd\n"}, .out = kCopiedOut, .file = "b\r\nc\r\n", .posixOnly = true},
      // On Windows both names designate one file, which is refused.
      {.name = "names differing in case", .args = {"in.txt", "IN.TXT", "1", "1"}, .input = "a\n",
       .out = kBanner + copied("IN.TXT"), .posixOnly = true},
  });
  // clang-format on
}

// Show that each failure to open or create gives its message and status and touches nothing else.
TEST(ProgramTest, ReportsOpenAndCreateFailures) {
  const std::string notFound = expected::notFound("missing.txt");
  // clang-format off
  runCases({
      {.name = "missing input", .args = {"missing.txt", "out.txt", "1", "5"}, .input = kTenLines,
       .out = kBanner + notFound, .status = 2},
      {.name = "missing input leaves output", .args = {"missing.txt", "out.txt", "1", "5"}, .input = kTenLines,
       .before = "keep", .out = kBanner + notFound, .file = "keep", .status = 2},
      {.name = "input is a folder", .args = {".", "out.txt", "1", "5"}, .input = kTenLines,
       .out = kBanner + expected::notFound("."), .status = 2},
      {.name = "output folder missing", .args = {"in.txt", "no/out.txt", "1", "5"}, .input = kTenLines,
       .out = kBanner + expected::notCreated("no/out.txt"), .status = 3},
      {.name = "output is a folder", .args = {"in.txt", "..", "1", "5"}, .input = kTenLines,
       .out = kBanner + expected::notCreated(".."), .status = 3},
      {.name = "empty input name", .args = {"", "out.txt", "1", "5"}, .input = kTenLines,
       .out = kBanner + expected::notFound(""), .status = 2},
      {.name = "- is a file name, not standard input", .args = {"-", "out.txt", "1", "5"}, .input = kTenLines,
       .given = {.stdinBytes = kTenLines}, .out = kBanner + expected::notFound("-"), .status = 2},
  });
  // clang-format on
}

// Show that a read or write failing during the copy is reported, never passed off as success.
TEST(ProgramTest, ReportsFailuresDuringTheCopy) {
  // Under Wine, /dev/full is reached as Z:\dev\full and fails the same way.
  // clang-format off
  runCases({
      {.name = "full disk", .args = {"in.txt", "/dev/full", "1", "5"}, .input = kTenLines,
       .out = kBanner + created("/dev/full") + expected::writeFailed("/dev/full"), .status = 4},
      {.name = "read fails", .args = {"/proc/self/mem", "out.txt", "1", "5"}, .input = kTenLines,
       .out = kBanner + created("out.txt") + expected::readFailed("/proc/self/mem"), .file = "", .status = 4,
       .posixOnly = true},
  });
  // clang-format on
}

// Show that an output that refuses to be emptied (a memory file sealed against shrinking, named
// through /dev/fd) is reported as not created and keeps its bytes: nothing is copied in front of
// what it held.
TEST(ProgramTest, AnOutputThatCannotBeEmptiedIsNotCreated) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "Wine does not reach the memory file through /dev/fd";
  const std::string old = "old output\r\n";
  const int sealed = ::memfd_create("sealed", MFD_ALLOW_SEALING);
  ASSERT_GE(sealed, 0);
  ASSERT_EQ(::write(sealed, old.data(), old.size()), static_cast<ssize_t>(old.size()));
  ASSERT_EQ(::fcntl(sealed, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  TempDir dir;
  writeFile(dir / "in.txt", kTenLines);
  testing::RunOptions options;
  options.passedFd = sealed;
  auto run = runPelkavorsin(dir.path(), {"in.txt", "/dev/fd/3", "1", "5"}, options);
  EXPECT_EQ(run.out, kBanner + expected::notCreated("/dev/fd/3"));
  EXPECT_EQ(run.status, 3);
  std::string now(64, '\0');
  now.resize(static_cast<std::size_t>(std::max<ssize_t>(::pread(sealed, now.data(), now.size(), 0), 0)));
  EXPECT_EQ(now, old);
  EXPECT_EQ(readFile(dir / "in.txt"), kTenLines);
  ::close(sealed);
}

// Show that messages that cannot be written are reported on standard error with status 5 when
// the run would have ended with 0; the copy itself is complete, and a failure status says more.
// Where standard error would write over the input's bytes (2<>), its line is left out. Wine puts
// something of its own on a closed descriptor: those rows are for POSIX; Windows has no 2<>.
TEST(ProgramTest, ReportsALostStandardOutput) {
  using testing::OutputTo;
  const std::string lost = expected::kStandardOutputFailed;
  // clang-format off
  runCases({
      {.name = "full device", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kDevFull}, .file = lines(3, 5), .status = 5, .errors = lost},
      {.name = "closed", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kClosed}, .file = lines(3, 5), .status = 5, .posixOnly = true, .errors = lost},
      {.name = "input and output closed", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdinClosed = true, .stdoutTo = OutputTo::kClosed}, .file = lines(3, 5), .status = 5,
       .posixOnly = true, .errors = lost},
      {.name = "dialogue, full device", .input = kTenLines,
       .given = {.stdinBytes = "in.txt out.txt 2 2\n", .stdoutTo = OutputTo::kDevFull}, .file = lines(2, 2),
       .status = 5, .errors = lost},
      {.name = "input missing keeps 2", .args = {"missing.txt", "out.txt", "1", "2"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kDevFull}, .status = 2, .errors = lost},
      {.name = "same name keeps 1", .args = {"in.txt", "in.txt", "1", "2"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kDevFull}, .status = 1, .errors = lost},
      {.name = "2<> in.txt", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kDevFull}, .file = lines(3, 5), .status = 5, .posixOnly = true,
       .stderrOverInput = true},
      {.name = "same name, 2<> in.txt", .args = {"in.txt", "in.txt", "1", "2"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kDevFull}, .status = 1, .posixOnly = true, .stderrOverInput = true},
      {.name = "dialogue without input keeps 1", .input = kTenLines,
       .given = {.stdinClosed = true, .stdoutTo = OutputTo::kClosed}, .status = 1, .posixOnly = true, .errors = lost},
      {.name = "pipe without a reader, SIGPIPE ignored", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kBrokenPipe, .pipeSignalIgnored = true}, .file = lines(3, 5), .status = 5,
       .errors = lost},
  });
  // clang-format on
}

// Show that a standard stream closed at start, named as a file, is not there, as for cat: the
// input is not found (status 2), the output not created (status 3), nothing copied and nothing
// claimed; and that the null device named itself still works. Windows has no such names.
TEST(ProgramTest, AClosedStandardStreamNamedAsAFileIsNotThere) {
  using testing::OutputTo;
  std::vector<testing::RunCase> cases;
  for (const char* name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    cases.push_back({.name = name,
                     .args = {name, "out.txt", "1", "10"},
                     .input = kTenLines,
                     .given = {.stdinClosed = true},
                     .out = kBanner + expected::notFound(name),
                     .status = 2,
                     .posixOnly = true});
  }
  // clang-format off
  const std::string lost = expected::kStandardOutputFailed;
  cases.insert(cases.end(), {
      {.name = "/dev/stdout", .args = {"in.txt", "/dev/stdout", "1", "10"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kClosed}, .status = 3, .posixOnly = true, .errors = lost,
       .folder = std::set<std::string>{"in.txt"}},
      {.name = "/dev/null as the input", .args = {"/dev/null", "out.txt", "1", "10"}, .given = {.stdinClosed = true},
       .out = kCopiedOut, .file = "", .posixOnly = true},
      {.name = "/dev/null as the output", .args = {"in.txt", "/dev/null", "1", "10"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kClosed}, .status = 5, .posixOnly = true, .errors = lost},
  });
  // clang-format on
  runCases(cases);
}

// Show that a standard output whose reader has gone ends the program by SIGPIPE, as it ends cat,
// once the copy is complete (the messages wait for the end of the run); /dev/stdout named as the
// output on that pipe fails the copy's first write, and the message of that failure then meets the
// same pipe. With SIGPIPE ignored, the write failure and the lost messages are both reported.
// Windows has no SIGPIPE (a broken pipe fails the write: the ignored row above) and no /dev/stdout.
TEST(ProgramTest, AStandardOutputWithoutAReaderEndsBySigpipe) {
  using testing::OutputTo;
  // clang-format off
  runCases({
      {.name = "the copy complete", .args = {"in.txt", "out.txt", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kBrokenPipe}, .file = lines(3, 5), .signal = SIGPIPE, .posixOnly = true},
      {.name = "/dev/stdout as the output", .args = {"in.txt", "/dev/stdout", "3", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kBrokenPipe}, .signal = SIGPIPE, .posixOnly = true},
      {.name = "/dev/stdout as the output, SIGPIPE ignored", .args = {"in.txt", "/dev/stdout", "3", "5"},
       .input = kTenLines, .given = {.stdoutTo = OutputTo::kBrokenPipe, .pipeSignalIgnored = true}, .status = 4,
       .posixOnly = true, .errors = expected::kStandardOutputFailed},
  });
  // clang-format on
}

// Show that a FIFO as the output whose reader leaves part-way fails the copy like a full disk: the
// write-failed message after the others on standard output, and status 4, not death by SIGPIPE.
// The copy writes more than a pipe holds (64 KiB), so the reader is gone before it is done.
TEST(ProgramTest, AFifoOutputWhoseReaderLeavesFailsTheCopy) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "needs a FIFO";
  std::string big;
  for (int i = 1; i <= 300000; ++i) big += std::to_string(i) + "\n";
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
    TempDir dir;
    writeFile(dir / "in.txt", big);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::thread reader([&] {
      const int fd = ::open((dir / "fifo").c_str(), O_RDONLY);
      char first[10];
      EXPECT_GT(::read(fd, first, sizeof first), 0);
      ::close(fd);
    });
    testing::RunOptions options;
    options.given.pipeSignalIgnored = ignored;
    auto run = runPelkavorsin(dir.path(), {"in.txt", "fifo", "1", "300000"}, options);
    reader.join();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, kBanner + created("fifo") + expected::writeFailed("fifo"));
  }
}

// Show that an output file that standard output already writes (>, >>, 1<>, a second name of it,
// /dev/stdout) is refused with status 3 and nothing emptied: the messages follow what the file
// held, and where they would go over its bytes (1<>) the refusal goes to standard error alone, or
// nowhere when that writes the file too; and that standard error never writes its line into the
// output file. Windows has no /dev/stdout and no 1<>.
TEST(ProgramTest, RefusesTheFileThatStandardOutputWrites) {
  using expected::isStandardOutput;
  using testing::OutputTo;
  auto hardLink = [](const TempDir& dir) {
    ASSERT_EQ(::link((dir / "out.txt").c_str(), (dir / "link.txt").c_str()), 0);
  };
  // clang-format off
  runCases({
      {.name = "> out.txt", .args = {"in.txt", "out.txt", "2", "3"}, .input = kTenLines, .before = "old\r\n",
       .given = {.stdoutTo = OutputTo::kFile}, .file = kBanner + isStandardOutput("out.txt"), .status = 3},
      {.name = ">> log", .args = {"in.txt", "out.txt", "2", "3"}, .input = kTenLines, .before = "old log\n",
       .given = {.stdoutTo = OutputTo::kFileAppend}, .file = "old log\n" + kBanner + isStandardOutput("out.txt"),
       .status = 3},
      {.name = "1<> out.txt", .args = {"in.txt", "out.txt", "2", "3"}, .input = kTenLines, .before = "old\r\n",
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .file = "old\r\n", .status = 3, .posixOnly = true,
       .errors = isStandardOutput("out.txt")},
      {.name = "1<> out.txt 2>&1", .args = {"in.txt", "out.txt", "2", "3"}, .input = kTenLines, .before = "old\r\n",
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .file = "old\r\n", .status = 3, .posixOnly = true,
       .stderrOnStdout = true},
      {.name = "1<> an empty out.txt: no bytes to go over", .args = {"in.txt", "out.txt", "2", "3"},
       .input = kTenLines, .before = "", .given = {.stdoutTo = OutputTo::kFileAtStart},
       .file = kBanner + isStandardOutput("out.txt"), .status = 3, .posixOnly = true, .errors = ""},
      {.name = "a hard link of it", .args = {"in.txt", "link.txt", "2", "3"}, .input = kTenLines, .before = "old\r\n",
       .given = {.stdoutTo = OutputTo::kFileAppend}, .file = "old\r\n" + kBanner + isStandardOutput("link.txt"),
       .status = 3, .setup = hardLink},
      {.name = "/dev/stdout redirected to it", .args = {"in.txt", "/dev/stdout", "2", "3"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kFile}, .file = kBanner + isStandardOutput("/dev/stdout"), .status = 3,
       .posixOnly = true},
      {.name = "standard output lost, standard error into it", .args = {"in.txt", "out.txt", "2", "3"},
       .input = kTenLines, .before = "old\r\n", .given = {.stdoutTo = OutputTo::kDevFull}, .file = lines(2, 3),
       .status = 5, .stderrIntoOutput = true},
  });
  // clang-format on
}

// Show that /dev/stdout on a pipe is no file to protect: the lines go into the pipe, ahead of the
// messages, which a redirected standard output holds back until the end.
TEST(ProgramTest, CopiesIntoStandardOutputOnAPipe) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "Windows has no /dev/stdout";
  runCases({{.name = "lines 2 and 3",
             .args = {"in.txt", "/dev/stdout", "2", "3"},
             .input = kTenLines,
             .out = lines(2, 3) + kBanner + copied("/dev/stdout")}});
}

// Show that a standard output that works leaves standard error empty.
TEST(ProgramTest, WritesNothingToStandardErrorWhenAllIsWell) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "Wine writes its own notes to standard error";
  runCases({{.name = "a refusal",
             .args = {"in.txt", "in.txt", "1", "2"},
             .input = kTenLines,
             .out = kBanner + expected::kSameName,
             .status = 1,
             .errors = ""}});
}

// Show that one file under two names is refused like equal names, and neither name is changed;
// and that where standard output writes over that file's bytes (1<>), the refusal goes to
// standard error alone, or nowhere when that writes the file too. Windows has no 1<>.
TEST(ProgramTest, RefusesTheSameFile) {
  using testing::OutputTo;
  auto link = [](const char* target, const char* name, bool symbolic) {
    return [=](const TempDir& dir) {
      int rc =
          symbolic ? ::symlink(target, (dir / name).c_str()) : ::link((dir / target).c_str(), (dir / name).c_str());
      ASSERT_EQ(rc, 0);
    };
  };
  auto mkdir = [](const TempDir& dir) { ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0777), 0); };
  const std::string refused = kBanner + expected::kSameName;
  // clang-format off
  runCases({
      {.name = "equal names", .args = {"in.txt", "in.txt", "1", "5"}, .input = kTenLines, .out = refused, .status = 1},
      {.name = "equal missing names", .args = {"x.txt", "x.txt", "1", "5"}, .input = kTenLines, .out = refused,
       .status = 1},
      {.name = "./ spelling", .args = {"in.txt", "./in.txt", "1", "5"}, .input = kTenLines, .out = refused,
       .status = 1},
      {.name = "dir/.. spelling", .args = {"in.txt", "sub/../in.txt", "1", "5"}, .input = kTenLines, .out = refused,
       .status = 1, .setup = mkdir},
      {.name = "hard link", .args = {"in.txt", "out.txt", "1", "5"}, .input = kTenLines, .out = refused,
       .file = kTenLines, .status = 1, .setup = link("in.txt", "out.txt", false)},
      {.name = "symbolic link", .args = {"out.txt", "in.txt", "1", "5"}, .input = kTenLines, .out = refused,
       .file = kTenLines, .status = 1, .setup = link("in.txt", "out.txt", true)},
      {.name = "equal names, 1<> in.txt", .args = {"in.txt", "in.txt", "1", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .status = 1, .posixOnly = true, .stdoutFile = "in.txt",
       .errors = expected::kSameName},
      {.name = "hard link, 1<> out.txt 2>&1", .args = {"in.txt", "out.txt", "1", "5"}, .input = kTenLines,
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .file = kTenLines, .status = 1, .setup = link("in.txt", "out.txt", false),
       .posixOnly = true, .stderrOnStdout = true},
      {.name = "equal names, 1<> another file", .args = {"in.txt", "in.txt", "1", "5"}, .input = kTenLines,
       .before = "other\r\n", .given = {.stdoutTo = OutputTo::kFileAtStart}, .file = refused, .status = 1,
       .posixOnly = true, .output = "other.txt", .errors = ""},
  });
  // clang-format on
}

// A relative name of exactly `bytes` bytes: folders of parts of at most 200 bytes, made of letter,
// and leaf in the last of them. makeFolders() creates the folders.
std::string deepName(std::size_t bytes, char letter, const std::string& leaf) {
  std::string name;
  std::size_t rest = bytes - leaf.size();  // for the folders, each with its slash
  for (; rest > 402; rest -= 201) name += std::string(200, letter) + "/";
  const std::size_t first = rest / 2 - 1;  // two more parts share the rest (4 bytes or more)
  name += std::string(first, letter) + "/" + std::string(rest - first - 2, letter) + "/";
  return name + leaf;
}

// Creates the folders of the relative name under dir, and the file it names when text is given.
// Relative to dir's descriptor, since dir's own path would make a long name too long.
void makeFolders(const TempDir& dir, const std::string& name, const std::optional<std::string>& text = {}) {
  const int at = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    ::mkdirat(at, name.substr(0, slash).c_str(), 0777);
  }
  if (text) {
    const int fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0) << "cannot create the long name";
    EXPECT_EQ(::write(fd, text->data(), text->size()), static_cast<ssize_t>(text->size()));
    ::close(fd);
  }
  ::close(at);
}

// Show that a name may be as long as the system takes (4095 bytes on POSIX, through folders),
// that one past that is refused before anything is opened, and that a name with a part of more
// than 255 bytes (Windows: UTF-16 units) gets the same refusal, status 1, and nothing is created:
// on POSIX because the file system refuses it, on Windows because the program does. Under Wine a
// name of 300 characters, beyond the 260 of MAX_PATH, is copied, also when it is given as a full
// name in the //?/ or //./ form, with slashes.
TEST(ProgramTest, NamesAsLongAsTheSystemTakes) {
  // A row that copies lines 3 and 4 from input to output, or is refused as too long. The input is
  // made through its folders where it can be (not past the limit, nor with a part of 256 bytes),
  // and so are the output's. given, if set, is what the run is told the input is.
  auto row = [](const char* name, const std::string& input, const std::string& output, bool copied,
                bool posixOnly = false, const std::string& given = {}) -> RunCase {
    auto folders = [input, output](const TempDir& dir) {
      if (input.size() <= kNameLimit && input.find(std::string(256, 'p')) == std::string::npos) {
        makeFolders(dir, input, kTenLines);
      }
      makeFolders(dir, output);
      ::mkdir((dir / "out").c_str(), 0777);
    };
    return {.name = name,
            .args = {given.empty() ? input : given, output, "3", "4"},
            .input = kTenLines,
            .out = kBanner + (copied ? expected::copied(output) : kTooLong),
            .file = copied ? std::optional(lines(3, 4)) : std::nullopt,
            .status = copied ? 0 : 1,
            .setup = folders,
            .posixOnly = posixOnly,
            .output = output};
  };
  // A Windows command line holds 32,767 characters at most, not two names past the limit.
  std::vector<RunCase> cases = {
      row("300 characters through folders", deepName(300, 'i', "in.txt"), deepName(300, 'o', "out.txt"), true),
      row("4000 bytes through folders", deepName(4000, 'i', "in.txt"), deepName(4000, 'o', "out.txt"), true, true),
      row("4095 bytes, the longest", deepName(4095, 'i', "in.txt"), deepName(4095, 'o', "out.txt"), true, true),
      row("one past the longest", "in.txt", std::string(kNameLimit + 1, 'o'), false),
      row("one past the longest, same name", std::string(kNameLimit + 1, 'i'), std::string(kNameLimit + 1, 'i'), false,
          true),
      row("output with a part of 256 bytes", "in.txt", "out/" + std::string(256, 'p'), false),
      row("input with a part of 256 bytes", std::string(256, 'p') + "/in.txt", "out.txt", false),
  };
  if (testing::testingWindowsBuild()) {
    // The input given as a full name in the //?/ or //./ form: Z: and the folder's path.
    const std::string input = deepName(300, 'i', "in.txt"), full = std::string(testing::kFolder) + "/" + input;
    cases.push_back(row("a long full name as //?/Z:/...", input, "out.txt", true, false, "//?/Z:" + full));
    cases.push_back(row("a long full name as //./Z:/...", input, "out.txt", true, false, "//./Z:" + full));
  }
  runCases(cases);
}

// Show that standard output into the input file (>>, >, 1<>) is refused with status 1 before the
// output is opened: the messages would otherwise be read back into the copy once they fill a block
// (a long output name). With >> the input keeps its bytes, followed by the messages; with 1<> it
// keeps them all, and the refusal alone goes to standard error (the dialogue's prompts dropped
// too), or nowhere when that writes the input as well. The output is neither created nor emptied.
TEST(ProgramTest, RefusesStandardOutputIntoTheInput) {
  using testing::OutputTo;
  const std::string text = "eins\nzwei\ndrei\n";
  const std::string longFolders = std::string(250, 'a') + "/" + std::string(250, 'b');
  const std::string refused = kBanner + expected::inputIsStandardOutput("in.txt");
  // clang-format off
  runCases({
      {.name = ">> in.txt", .args = {"in.txt", "out.txt", "1", "100"}, .input = text,
       .given = {.stdoutTo = OutputTo::kFileAppend}, .status = 1, .stdoutFile = "in.txt", .inputAfter = text + refused},
      {.name = ">> in.txt, a long output name", .args = {"in.txt", longFolders + "/out.txt", "1", "100"},
       .input = text, .given = {.stdoutTo = OutputTo::kFileAppend}, .status = 1,
       .setup = [&](const TempDir& dir) { makeFolders(dir, longFolders + "/"); },
       .output = longFolders + "/out.txt", .stdoutFile = "in.txt", .inputAfter = text + refused},
      {.name = ">> in.txt, an output that keeps its bytes", .args = {"in.txt", "out.txt", "1", "100"}, .input = text,
       .before = "old\r\n", .given = {.stdoutTo = OutputTo::kFileAppend}, .file = "old\r\n", .status = 1,
       .stdoutFile = "in.txt", .inputAfter = text + refused},
      {.name = "> in.txt", .args = {"in.txt", "out.txt", "1", "100"}, .input = text,
       .given = {.stdoutTo = OutputTo::kFile}, .status = 1, .stdoutFile = "in.txt", .inputAfter = refused},
      {.name = "1<> in.txt", .args = {"in.txt", "out.txt", "1", "100"}, .input = text,
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .status = 1, .posixOnly = true, .stdoutFile = "in.txt",
       .errors = expected::inputIsStandardOutput("in.txt")},
      {.name = "1<> in.txt, the dialogue", .input = text,
       .given = {.stdinBytes = "in.txt out.txt 1 100\n", .stdoutTo = OutputTo::kFileAtStart}, .status = 1,
       .posixOnly = true, .stdoutFile = "in.txt", .errors = expected::inputIsStandardOutput("in.txt")},
      {.name = "1<> in.txt 2>&1", .args = {"in.txt", "out.txt", "1", "100"}, .input = text,
       .given = {.stdoutTo = OutputTo::kFileAtStart}, .status = 1, .posixOnly = true, .stderrOnStdout = true,
       .stdoutFile = "in.txt"},
  });
  // clang-format on
}

// Show the dialogue through piped standard input: answers split or joined across lines, CR LF,
// empty lines, and each way an answer can fail.
TEST(ProgramTest, Dialogue) {
  const std::string asked = dialogue(4);
  // clang-format off
  runCases({
      {.name = "one answer a line", .input = kTenLines, .given = {.stdinBytes = "in.txt\nout.txt\n3\n5\n"},
       .out = asked + copied("out.txt"), .file = lines(3, 5)},
      {.name = "two answers a line, CR LF, empty lines", .args = {"only", "two"}, .input = kTenLines,
       .given = {.stdinBytes = "\r\n\r\nin.txt out.txt\r\n\r\n3 5\r\n"}, .out = asked + copied("out.txt"),
       .file = lines(3, 5)},
      {.name = "five arguments ignored", .args = {"a", "b", "c", "d", "e"}, .input = kTenLines,
       .given = {.stdinBytes = "in.txt out.txt 2 2"}, .out = asked + copied("out.txt"), .file = lines(2, 2)},
      {.name = "same name", .input = kTenLines, .given = {.stdinBytes = "in.txt in.txt 1 5\n"},
       .out = asked + expected::kSameName, .status = 1},
      {.name = "bad first number", .input = kTenLines, .given = {.stdinBytes = "in.txt out.txt x 5\n"},
       .out = dialogue(3) + expected::kBadNumber, .status = 1},
      {.name = "number then text", .input = kTenLines, .given = {.stdinBytes = "in.txt out.txt 3x 5\n"},
       .out = asked + expected::kBadNumber, .status = 1},
      {.name = "input ends early", .input = kTenLines, .given = {.stdinBytes = "in.txt out.txt 3\n"},
       .out = asked + expected::kInputEnded, .status = 1},
      {.name = "ctrl-z ends input", .input = kTenLines, .given = {.stdinBytes = "in.txt\n\x1a\nout.txt 1 2\n"},
       .out = dialogue(2) + expected::kInputEnded, .status = 1},
      {.name = "no input at all", .input = kTenLines, .out = dialogue(1) + expected::kInputEnded, .status = 1},
      {.name = "a name of 100,000 bytes", .input = kTenLines,
       .given = {.stdinBytes = std::string(100000, 'n') + " out.txt 1 2\n"}, .out = dialogue(1) + kTooLong,
       .status = 1},
      {.name = "a name of 4000 bytes", .input = kTenLines,
       .given = {.stdinBytes = deepName(4000, 'd', "in.txt") + " out.txt 3 4\n"}, .out = asked + copied("out.txt"),
       .file = lines(3, 4),
       .setup = [](const TempDir& dir) { makeFolders(dir, deepName(4000, 'd', "in.txt"), kTenLines); },
       .posixOnly = true},
      {.name = "piped answers led by a UTF-8 mark", .input = kTenLines,
       .given = {.stdinBytes = "\xEF\xBB\xBFin.txt out.txt 3 4\r\n"}, .out = asked + copied("out.txt"),
       .file = lines(3, 4)},
      {.name = "a UTF-8 mark alone on the first line", .input = kTenLines,
       .given = {.stdinBytes = "\xEF\xBB\xBF\r\nin.txt\r\nout.txt\r\n2\r\n2\r\n"}, .out = asked + copied("out.txt"),
       .file = lines(2, 2)},
  });
  // clang-format on
}

// A table of its own, not RunCase rows: it starts the launcher, not the program, and compares a
// second form of standard output for the build without its manifest.
struct RawLineCase {
  const char* name;
  std::string arguments;  // the command line after the program's name, exactly as typed
  std::string out;        // standard output after the banner
  int status;
  const char* created = nullptr;  // a file the run must have created, with lines 1 and 2
  const char* absent = nullptr;   // a file or folder entry the run must not have made
  // Standard output after the banner where messages are in code page 1252 (an older Windows): a
  // character the page lacks shows as ?. Nothing: only the files are compared there.
  std::optional<std::string> outIn1252 = std::nullopt;
};

// Show, through what the .exe itself does with them, that raw Windows command lines are split by
// the console rules: quotes group and vanish, "" is an empty argument, \" is a quote, tabs
// separate, an open quote runs to the end, and wildcards are passed on unexpanded; and that every
// name reaches the file system exactly as typed, never as a look-alike of the ANSI code page: the
// file beside it that the look-alike would name stays unread and unmade.
TEST(ProgramTest, WindowsCommandLineAsTheConsoleHandsItOver) {
  const char* launcher = std::getenv("PELKAVORSIN_LAUNCHER");
  const char* exe = std::getenv("PELKAVORSIN_EXE");
  if (launcher == nullptr || exe == nullptr) GTEST_SKIP() << "runs the Windows build (tests/windows_check.sh)";
  // clang-format off
  const RawLineCase cases[] = {
      {"quoted blank", "\"my in.txt\" out.txt 1 2", copied("out.txt"), 0, "out.txt"},
      {"quotes inside a word", "in.txt o\"u t\".txt 1 2", copied("ou t.txt"), 0, "ou t.txt"},
      {"tabs separate", "in.txt\tout.txt\t1\t2", copied("out.txt"), 0, "out.txt"},
      {"empty argument counts", "in.txt \"\" 1 2", expected::notCreated(""), 3},
      {"backslash before a quote", "in.txt a\\\"b.txt 1 2", expected::notCreated("a\"b.txt"), 3},
      {"wildcards unexpanded", "* ? 1 2", expected::notFound("*"), 2},
      {"open quote runs to the end", "in.txt \"out.txt 1 2",
       dialogue(1).substr(kBanner.size()) + expected::kInputEnded, 1},
      {"letters outside the code page", "Prüfung_č.txt Ergebnis_č.txt 1 2",
       copied("Ergebnis_č.txt"), 0, "Ergebnis_č.txt", "Ergebnis_c.txt",
       copied("Ergebnis_?.txt")},
      {"fullwidth solidus", "in.txt sub／x.txt 1 2", copied("sub／x.txt"), 0, "sub／x.txt",
       "sub/x.txt", copied("sub?x.txt")},
      {"fullwidth quotation mark", "in.txt \"o＂ 2 3.txt\" 1 2", copied("o＂ 2 3.txt"), 0,
       "o＂ 2 3.txt", "o", copied("o? 2 3.txt")},
      {"beyond the Basic Multilingual Plane", "in.txt Ausgabe_😀.txt 1 2",
       copied("Ausgabe_😀.txt"), 0, "Ausgabe_😀.txt"},
  };
  // clang-format on
  // The .exe without its manifest, as an older Windows runs it: messages in code page 1252.
  const bool codePage1252 = std::getenv("PELKAVORSIN_MESSAGES_IN_1252") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "in.txt", kTenLines);
    writeFile(dir / "my in.txt", kTenLines);
    writeFile(dir / "*.txt", kTenLines);  // what a shell would have expanded * to
    writeFile(dir / "Prüfung_č.txt", kTenLines);
    writeFile(dir / "Prüfung_c.txt", "the look-alike\r\n");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0777), 0);
    testing::RunOptions options;
    options.command = testing::programCommand();
    options.command.back() = launcher;
    options.command.push_back(exe);
    options.given.env = {"PELKAVORSIN_RAW_COMMAND_LINE=pelkavorsin.exe " + c.arguments};
    auto run = runPelkavorsin(dir.path(), {}, options);
    const bool ascii = std::all_of(c.out.begin(), c.out.end(), [](char b) { return (b & 0x80) == 0; });
    if (!codePage1252 || ascii) {
      EXPECT_EQ(run.out, kBanner + c.out);
    } else if (c.outIn1252) {
      EXPECT_EQ(run.out, kBanner + *c.outIn1252);
    }
    EXPECT_EQ(run.status, c.status);
    if (c.created != nullptr) {
      EXPECT_EQ(readFile(dir / c.created), lines(1, 2));
    }
    if (c.absent != nullptr) {
      struct stat st;
      EXPECT_NE(::stat((dir / c.absent).c_str(), &st), 0) << c.absent << " was made";
    }
  }
}

// Show that the name limit counts as the file system does: bytes on POSIX, UTF-16 code units on
// Windows (ä is two bytes of UTF-8, one unit): a name of 2,100 ä in parts of 100 is 4,224 bytes,
// refused on POSIX, and 2,124 units, within the limit on Windows.
TEST(ProgramTest, NameLimitCountsAsTheFileSystemDoes) {
  std::string umlauts;
  for (int i = 0; i < 2100; ++i) umlauts += i > 0 && i % 100 == 0 ? "/ä" : "ä";
  const std::string missing = umlauts + ".txt";
  const std::string notFound = expected::notFound(missing);
  // On Windows the name is that of a missing input: the input's refusal as not found shows that the
  // limit let it pass.
  const bool windows = testing::testingWindowsBuild();
  // clang-format off
  runCases({
      {.name = "2,100 characters in 4,224 bytes", .args = {missing, "out.txt", "1", "1"}, .input = "a\n",
       .out = kBanner + (windows ? notFound : kTooLong), .status = windows ? 2 : 1},
      {.name = "in the dialogue", .input = "a\n", .given = {.stdinBytes = missing + " out.txt 1 1\n"},
       .out = windows ? dialogue(4) + notFound : dialogue(1) + kTooLong, .status = windows ? 2 : 1},
  });
  // clang-format on
}

// Show that a name piped into the dialogue in the legacy ANSI code page (as older scripts write
// names) still names its file on Windows, where names are now UTF-8; on POSIX it stays bytes.
// The code page is the system's, also when the user's format locale has another one.
TEST(ProgramTest, PipedNamesInTheLegacyCodePage) {
  if (!testing::testingWindowsBuild()) GTEST_SKIP() << "a Windows conversion; POSIX names are bytes";
  // The limit counts the converted name's units: ñ (F1 in 1252) is one unit, though F1 would begin
  // a four-byte sequence of UTF-8, and ° (B0) one, though B0 would continue one. A name of 134
  // units is taken (and is missing), one of 32,001 is refused.
  // The message shows the name in the code page of messages: UTF-8, or 1252 without the manifest.
  std::string enyes;
  for (int i = 0; i < 130; ++i) enyes += std::getenv("PELKAVORSIN_MESSAGES_IN_1252") != nullptr ? "\xf1" : "ñ";
  const std::string missing = dialogue(4) + expected::notFound(enyes + ".txt");
  // clang-format off
  runCases({
      {.name = "a Windows-1252 name", .given = {.stdinBytes = "Pr\xfc" "fung.txt out.txt 3 4\n"},
       .out = dialogue(4) + copied("out.txt"), .file = lines(3, 4),
       .setup = [](const TempDir& dir) { writeFile(dir / "Prüfung.txt", kTenLines); }},
      {.name = "130 letters that UTF-8 would count twice",
       .given = {.stdinBytes = std::string(130, '\xf1') + ".txt out.txt 3 4\n"}, .out = missing, .status = 2},
      {.name = "32,001 letters that UTF-8 would not count",
       .given = {.stdinBytes = std::string(kNameLimit + 1, '\xb0') + " out.txt 3 4\n"}, .out = dialogue(1) + kTooLong,
       .status = 1},
  });
  // clang-format on
  // A Polish format locale for Wine (LC_MESSAGES, built with localedef by tests/windows_check.sh)
  // beside a system locale with code page 1252: F3 E3 is "óã" there, "óă" in Polish 1250.
  const char* polish = std::getenv("PELKAVORSIN_POLISH_LOCPATH");
  if (polish == nullptr) GTEST_SKIP() << "needs PELKAVORSIN_POLISH_LOCPATH (tests/windows_check.sh)";
  auto names = [](const TempDir& dir) {
    writeFile(dir / "Relatório_ã.txt", kTenLines);
    writeFile(dir / "Relatório_ă.txt", "the look-alike\r\n");
  };
  runCases({{.name = "a Windows-1252 name beside a Polish format locale",
             .given = {.stdinBytes = "Relat\xf3rio_\xe3.txt out.txt 3 4\n",
                       .env = {std::string("LOCPATH=") + polish, "LC_MESSAGES=pl_PL.UTF-8"}},
             .out = dialogue(4) + copied("out.txt"),
             .file = lines(3, 4),
             .setup = names}});
}

// UTF-16 text as Windows PowerShell writes it: the mark, then CR LF lines with letters whose
// units hold the bytes 0D, 1A and 0A (c and E with caron, C with dot) and an emoji.
std::string powerShellText(bool bigEndian, int fromLine, int toLine) {
  const std::u16string lines[] = {
      u"Kopf", u"\u00e4rger", u"\u010dist\u011a", u"Zeile \u010a vier", u"f\u00fcnf \U0001F600", u"sechs", u"sieben",
      u"acht", u"neun"};
  std::u16string text;
  for (int i = fromLine; i <= toLine; ++i) text += lines[i - 1] + u"\r\n";
  return model::utf16Bytes(text, bigEndian, true);
}

// Show that a UTF-16 file, as Windows writes it, is copied as UTF-16 text: the mark first, then
// exactly the lines asked for, in its byte order, also when a FIFO hands it over three bytes at a
// time; a copy of no text is empty, also when the range holds nothing but CR units.
TEST(ProgramTest, CopiesUtf16Text) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const std::string whole = powerShellText(big, 1, 9);
    const auto units = [big](std::string_view le) {
      std::string bytes(le);
      for (std::size_t i = 0; big && i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
      return bytes;
    };
    // clang-format off
    runCases({
        {.name = "lines 3 to 7", .args = {"in.txt", "out.txt", "3", "7"}, .input = whole, .out = kCopiedOut,
         .file = powerShellText(big, 3, 7)},
        {.name = "no line", .args = {"in.txt", "out.txt", "7", "3"}, .input = whole, .before = "old",
         .out = kCopiedOut, .file = ""},
        {.name = "past the end", .args = {"in.txt", "out.txt", "9", "20"}, .input = whole, .out = kCopiedOut,
         .file = powerShellText(big, 9, 9)},
        {.name = "a last line of a cr unit", .args = {"in.txt", "out.txt", "2", "2"},
         .input = units(std::string("\xff\xfe" "a\0\n\0\r\0", 8)), .before = "old", .out = kCopiedOut, .file = ""},
        {.name = "a cr unit alone", .args = {"in.txt", "out.txt", "1", "1"},
         .input = units(std::string("\xff\xfe\r\0", 4)), .out = kCopiedOut, .file = ""},
    });
    // clang-format on
  }
  if (testing::testingWindowsBuild()) return;  // the FIFO needs POSIX
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string whole = powerShellText(false, 1, 9);
  // The program stops reading after line 7: the writer then meets a closed FIFO.
  auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    int fd = ::open((dir / "fifo").c_str(), O_WRONLY);
    for (std::size_t at = 0; fd >= 0 && at < whole.size(); at += 3) {
      if (::write(fd, whole.data() + at, std::min<std::size_t>(3, whole.size() - at)) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  });
  auto run = runPelkavorsin(dir.path(), {"fifo", "out.txt", "3", "7"});
  writer.join();
  ::signal(SIGPIPE, oldPipe);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), powerShellText(false, 3, 7));
}

// Show that a file whose reported size is 0 but which holds text (as under /proc) is read to its end.
TEST(ProgramTest, ReadsPastAReportedSizeOfZero) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "needs /proc";
  auto text = readFile("/proc/filesystems");
  ASSERT_TRUE(text && !text->empty());
  const std::string expected = model::withCrLf(*text);
  TempDir dir;
  auto run = runPelkavorsin(dir.path(), {"/proc/filesystems", "out.txt", "1", "100000"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), expected);
}

// A table of its own, not RunCase rows: a writer keeps the FIFO open through the whole run and
// writes again part-way, from a thread of its own, which no folder set-up can do.
struct FifoCase {
  const char* name;
  std::string written;  // what the writer, which never finishes, has written
  std::vector<std::string> args;
  std::string expected;
  std::string later = {};  // written once the program has read what was written first
};

// Show that a FIFO as input is never waited on for more than the range needs: not for lines past
// it, not for a byte order mark that the first bytes already rule out, and not at all for no line.
TEST(ProgramTest, StopsReadingAfterTheRange) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "needs a FIFO";
  // clang-format off
  const FifoCase cases[] = {
      {"lines past the range", "a\nb\nc\n", {"fifo", "out.txt", "2", "3"}, "b\r\nc\r\n"},
      {"a first byte that begins no mark", "a\n", {"fifo", "out.txt", "1", "1"}, "a\r\n"},
      {"ff followed by no fe", "\xff\n", {"fifo", "out.txt", "1", "1"}, "\xff\r\n"},
      {"utf-16 lines past the range", std::string("\xff\xfe" "a\0\n\0" "b\0", 8), {"fifo", "out.txt", "1", "1"},
       std::string("\xff\xfe" "a\0\r\0\n\0", 8)},
      {"no line to copy: nothing read", "", {"fifo", "out.txt", "1", "0"}, ""},
      {"utf-16 ctrl-z unit in a later write: no mark", std::string("\xff\xfe" "a\0\n\0", 6),
       {"fifo", "out.txt", "2", "2"}, "", std::string("\x1a\0" "b\0", 4)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    int keepOpen = ::open((dir / "fifo").c_str(), O_RDWR);  // a writer that never finishes
    ASSERT_GE(keepOpen, 0);
    ASSERT_EQ(::write(keepOpen, c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    std::thread writer([&] {
      if (c.later.empty()) return;
      // Time enough for the program to start and read the first write, which it takes whole.
      std::this_thread::sleep_for(std::chrono::milliseconds(testing::testingUnderEmulation() ? 1500 : 300));
      EXPECT_EQ(::write(keepOpen, c.later.data(), c.later.size()), static_cast<ssize_t>(c.later.size()));
    });
    auto run = runPelkavorsin(dir.path(), c.args, "", 10);
    writer.join();
    ::close(keepOpen);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(dir / "out.txt"), c.expected);
  }
}

}  // namespace
}  // namespace pelkavorsin
