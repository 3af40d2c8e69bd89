// Robustness of the built program: injected read, write and close failures, interruption during
// a copy, files beyond 4 GiB and lines of 1 GiB, and hostile names and line numbers.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "tests/copy_model.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

using namespace std::chrono_literals;
using testing::kBannerBytes;
using testing::readFile;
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

std::string readFailed(const std::string& name) {
  return "\r\nFehler beim Lesen von Inputfile '" + name + "'.\r\nProgrammabbruch!\r\n\a\a";
}
std::string writeFailed(const std::string& name) {
  return "\r\nFehler beim Schreiben in Outputfile '" + name + "'.\r\nProgrammabbruch!\r\n\a\a";
}
const std::string kCreated = "Outpufile 'out.txt' angelegt.\r\n\r\n";

std::string notCreated(const std::string& name) {
  return "\r\nOutputfile '" + name + "' nicht angelegt.\r\nProgrammabbruch!\r\n\a\a";
}

// The preloaded fault shim and what it is to do, for a run of the dynamically linked program.
RunOptions withFaultShim(std::vector<std::string> env) {
  RunOptions options;
  options.program = PELKAVORSIN_DYNAMIC_BINARY;
  options.env = std::move(env);
  options.env.push_back(std::string("LD_PRELOAD=") + PELKAVORSIN_FAULT_SHIM);
  // In the sanitizer build the shim comes before the sanitizer's runtime; that is intended.
  options.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return options;
}

struct FaultCase {
  const char* name;
  std::string input;
  std::string fault;     // op:fd:nth:errno; the input is descriptor 3, the output 4
  std::string messages;  // standard output after the banner
  int status = 4;
  bool partWay = false;                 // some but not all of the output was written before the failure
  std::optional<std::string> before{};  // out.txt before the run; the run must leave exactly these bytes
};

// Show that a read or write failing part-way, a failing close and a failing final write-out each
// give their message and status 4, never the result message, and leave a correct prefix behind;
// and that an output that cannot be emptied is not created, and keeps its bytes.
TEST(RobustnessTest, InjectedFaults) {
  const std::string crlf = numberedLines(20000, "\r\n");  // 600 KB: several blocks
  const std::string lf = numberedLines(20000, "\n");
  const std::string small = "one\ntwo\n";
  const std::string eio = std::to_string(EIO), enospc = std::to_string(ENOSPC);
  const std::string readFault = kCreated + readFailed("in.txt"), writeFault = kCreated + writeFailed("out.txt");
  // clang-format off
  const FaultCase cases[] = {
      {"read fails at once", crlf, "read:3:1:" + eio, readFault},
      {"read fails part-way", crlf, "read:3:3:" + eio, readFault, 4, true},
      {"write fails part-way, CR LF", crlf, "write:4:2:" + enospc, writeFault, 4, true},
      {"write fails part-way, LF", lf, "write:4:3:" + enospc, writeFault, 4, true},
      {"final write-out fails", small, "write:4:1:" + enospc, writeFault},
      {"close fails", crlf, "close:4:1:" + eio, writeFault},
      {"read and close fail", crlf, "read:3:2:" + eio + ",close:4:1:" + eio, readFault, 4, true},
      {"truncation fails", small, "ftruncate:4:1:" + eio, notCreated("out.txt"), 3, false, "old output\r\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "in.txt", c.input);
    if (c.before) writeFile(dir / "out.txt", *c.before);
    auto run = runPelkavorsin(dir.path(), {"in.txt", "out.txt", "1", "99999"},
                              withFaultShim({"PELKAVORSIN_FAULT=" + c.fault}));
    EXPECT_EQ(run.out, kBannerBytes + c.messages);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(readFile(dir / "in.txt"), c.input);
    const std::string written = readFile(dir / "out.txt").value_or("<missing>");
    if (c.before) {
      EXPECT_EQ(written, *c.before);
      continue;
    }
    const std::string expected = model::withCrLf(c.input.find('\r') == std::string::npos ? c.input : lf);
    EXPECT_EQ(expected.compare(0, written.size(), written), 0) << "not a prefix of the expected bytes";
    if (c.partWay) {
      EXPECT_GT(written.size(), 0u);
      EXPECT_LT(written.size(), expected.size());
    }
  }
}

// Show that with standard input and output closed and no /dev/null to stand in for them, the
// input and output files still never become descriptors 0 and 1: a read of descriptor 0 and a
// write to descriptor 1 fail here, and neither touches the copy.
TEST(RobustnessTest, NoFileOnAStandardDescriptorWithoutDevNull) {
  TempDir dir;
  writeFile(dir / "in.txt", "a\nb\nc\n");
  RunOptions options =
      withFaultShim({"PELKAVORSIN_OPEN_FAILS=/dev/null:" + std::to_string(ENOENT),
                     "PELKAVORSIN_FAULT=read:0:1:" + std::to_string(EIO) + ",write:1:1:" + std::to_string(EIO)});
  options.stdinClosed = true;
  options.stdoutTo = testing::OutputTo::kClosed;
  options.stderrPath = dir / "stderr";
  auto run = runPelkavorsin(dir.path(), {"in.txt", "out.txt", "2", "3"}, options);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(readFile(dir / "out.txt"), "b\r\nc\r\n");
  EXPECT_EQ(readFile(dir / "stderr"), "\r\nFehler beim Schreiben der Standardausgabe.\r\n");
}

struct SameFileCase {
  const char* name;
  std::string output;
  std::vector<std::string> env;  // what the shim does
  std::function<void(const TempDir&)> setup;
};

// Show that the refusal of one file under two names holds even when the names cannot decide it:
// a name pointed at the input between the check and the open, or a name that cannot be looked up
// (as stat() of a file past 2 GiB fails without large-file support). Both files stay as they were.
TEST(RobustnessTest, SameFileRefusedByWhatIsOpen) {
  const std::string text = numberedLines(10, "\r\n");
  // clang-format off
  const SameFileCase cases[] = {
      {"output relinked to the input after the check", "out.txt", {"PELKAVORSIN_RELINK=out.txt:in.txt"},
       [](const TempDir& dir) { writeFile(dir / "out.txt", "old output\r\n"); }},
      {"output named by a link that stat() cannot look up", "link.txt", {"PELKAVORSIN_STAT_FAILS=link.txt:75"},
       [](const TempDir& dir) { ASSERT_EQ(::symlink("in.txt", (dir / "link.txt").c_str()), 0); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "in.txt", text);
    c.setup(dir);
    auto run = runPelkavorsin(dir.path(), {"in.txt", c.output, "1", "5"}, withFaultShim(c.env));
    EXPECT_EQ(run.out, kBannerBytes + "\r\n\aInputfile = Outputfile !Programmabbruch\a\a\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(dir / "in.txt"), text);
    EXPECT_EQ(readFile(dir / c.output), text) << "the output name must designate the untouched input";
  }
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

// Writes bytes at offset into an existing file.
void writeAt(const std::string& path, off_t offset, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Show that lines past the first 4 GiB of a sparse file are found and copied.
TEST(RobustnessTest, LinesBeyondFourGiB) {
  TempDir dir;
  const off_t fourGiB = off_t{4} << 30;
  writeFile(dir / "in.txt", "first\n");
  ASSERT_EQ(::truncate((dir / "in.txt").c_str(), fourGiB + 4096), 0);
  // Line 2 is the hole of zero bytes, ended by an LF just past the first 4 GiB.
  writeAt(dir / "in.txt", fourGiB + 100, "\nthird\r\nfourth\r\n");
  auto run = runPelkavorsin(dir.path(), {"in.txt", "out.txt", "3", "4"}, "", 120);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "third\r\nfourth\r\n");
}

// Show that a line of 1 GiB is copied whole, byte for byte.
TEST(RobustnessTest, OneGiBLineCopiesWhole) {
  TempDir dir;
  const off_t oneGiB = off_t{1} << 30;
  writeFile(dir / "in.txt", "a\n");
  ASSERT_EQ(::truncate((dir / "in.txt").c_str(), 2 + oneGiB), 0);
  writeAt(dir / "in.txt", 2 + oneGiB - 1, "\nb\n");  // line 2: 1 GiB - 1 zero bytes and an LF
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

std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  while (auto* e = ::readdir(d)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  }
  ::closedir(d);
  return names;
}

struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;              // what standard output shows after the banner
  std::set<std::string> files;  // the folder afterwards
  std::string created;          // the bytes of the created file, if one is
  int status;
  bool posixOnly = false;  // a name that Windows does not allow
};

// Show that unusual names and extreme line numbers behave as documented and touch no other file.
TEST(RobustnessTest, HostileNamesAndNumbers) {
  const std::string text = "a\nb\nc\n";
  const std::string all = "a\r\nb\r\nc\r\n";
  auto ok = [](const std::string& name) {
    return "Outpufile '" + name + "' angelegt.\r\n\r\n\r\nErgebnisse in File " + name + " geschrieben.\r\n";
  };
  // clang-format off
  const HostileCase cases[] = {
      {"blank in name", {"in.txt", "my file.txt", "1", "2"}, ok("my file.txt"), {"in.txt", "my file.txt"}, "a\r\nb\r\n", 0},
      {"newline in name", {"in.txt", "a\nb", "1", "1"}, ok("a\r\nb"), {"in.txt", "a\nb"}, "a\r\n", 0, true},
      {"not UTF-8", {"in.txt", "\xff\xfe.txt", "3", "3"}, ok("\xff\xfe.txt"), {"in.txt", "\xff\xfe.txt"}, "c\r\n", 0,
       true},
      {"leading dash", {"in.txt", "-o", "1", "1"}, ok("-o"), {"in.txt", "-o"}, "a\r\n", 0},
      {"wildcard taken literally", {"in.txt", "*", "1", "1"}, ok("*"), {"in.txt", "*"}, "a\r\n", 0, true},
      {"empty output name", {"in.txt", "", "1", "1"}, "\r\nOutputfile '' nicht angelegt.\r\nProgrammabbruch!\r\n\a\a",
       {"in.txt"}, "", 3},
      {"full 32-bit range", {"in.txt", "o", "-2147483648", "2147483647"}, ok("o"), {"in.txt", "o"}, all, 0},
      {"top of the range only", {"in.txt", "o", "2147483647", "2147483647"}, ok("o"), {"in.txt", "o"}, "", 0},
      {"bottom of the range only", {"in.txt", "o", "-2147483648", "-2147483648"}, ok("o"), {"in.txt", "o"}, "", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    if (c.posixOnly && testing::testingWindowsBuild()) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "in.txt", text);
    auto run = runPelkavorsin(dir.path(), c.args);
    EXPECT_EQ(run.out, kBannerBytes + c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(listing(dir.path()), c.files);
    EXPECT_EQ(readFile(dir / "in.txt"), text);
    if (c.status == 0) {
      EXPECT_EQ(readFile(dir / c.args[1]), c.created);
    }
  }
}

}  // namespace
}  // namespace pelkavorsin
