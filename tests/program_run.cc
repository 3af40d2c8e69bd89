// End-to-end runs of the built program from a table.
#include "tests/program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pelkavorsin::testing {
namespace {

// The bytes of the file that the name designates, relative to dir; nothing when there is none.
// Read through dir's descriptor, since dir's own path would make a long name too long.
std::optional<std::string> readFileIn(const TempDir& dir, const std::string& name) {
  const int at = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the name does not exist, or a relative name meets a folder that could not be opened,
  // openat() gives -1, which becomes "nothing" below.
  const int fd = ::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC);
  ::close(at);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char block[4096];
  // A failing read ends the loop just as the end of the file does, so the bytes read up to then
  // are returned.
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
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

// Where several rows for standard error apply, the later assignment wins: stderrOverInput over
// stderrIntoOutput over errors.
RunOptions optionsFor(const RunCase& c, const TempDir& dir, const TempDir& aside) {
  RunOptions options;
  options.given = c.given;
  const OutputTo to = c.given.stdoutTo;
  if (to == OutputTo::kFile || to == OutputTo::kFileAppend || to == OutputTo::kFileAtStart) {
    options.stdoutPath = dir / (c.stdoutFile.empty() ? c.output : c.stdoutFile);
  }
  // Kept in aside, not in dir, so that this file does not show up in the folder listing that a
  // case may compare.
  if (c.errors) options.stderrPath = aside / "stderr";
  if (c.stderrIntoOutput) options.stderrPath = dir / c.output;
  options.stderrOnStdout = c.stderrOnStdout;
  if (c.stderrOverInput) {
    options.stderrPath = dir / "in.txt";
    options.stderrAtStart = true;
  }
  if (c.faultShim) {
    options.program = PELKAVORSIN_DYNAMIC_BINARY;
    options.given.env.push_back(std::string("LD_PRELOAD=") + PELKAVORSIN_FAULT_SHIM);
    // In the sanitizer build the shim comes before the sanitizer's runtime; that is intended.
    options.given.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  return options;
}

// Under kExactly two optionals are compared, so an empty output file and a missing one are
// different results. The ASSERTs return from this function only; runCases() goes on with its other
// checks.
void checkOutputFile(const RunCase& c, const std::optional<std::string>& written) {
  if (c.holds == Holds::kExactly) {
    EXPECT_EQ(written, c.file);
    return;
  }
  ASSERT_TRUE(c.file.has_value()) << "a prefix of nothing";
  ASSERT_TRUE(written.has_value()) << "no output file";
  // compare() cuts the length to the expected text, so extra bytes fail too: with "abc" expected,
  // "ab" gives 0, but "abcd" is compared with all of "abc" and does not.
  EXPECT_EQ(c.file->compare(0, written->size(), *written), 0) << "not a prefix of the expected bytes";
  if (c.holds == Holds::kPartWay) {
    EXPECT_GT(written->size(), 0u);
    EXPECT_LT(written->size(), c.file->size());
  }
}

}  // namespace

void runCases(const std::vector<RunCase>& cases) {
  for (const auto& c : cases) {
    if (c.posixOnly && testingWindowsBuild()) continue;
    SCOPED_TRACE(c.name);
    TempDir dir, aside;
    writeFile(dir / "in.txt", c.input);
    if (c.before) writeFile(dir / c.output, *c.before);
    // Runs after in.txt and the earlier output exist, so a set-up can link to them or replace
    // them.
    if (c.setup) c.setup(dir);
    std::vector<std::string> args = c.args;
    for (auto& arg : args) {
      // Replaces the first mark in an argument: "//?/Z:<folder>/x" in /tmp/a becomes
      // "//?/Z:/tmp/a/x".
      if (auto at = arg.find(kFolder); at != std::string::npos) arg.replace(at, kFolder.size(), dir.path());
    }
    auto run = runPelkavorsin(dir.path(), args, optionsFor(c, dir, aside));
    // A timeout returns from runCases(), so the rows after it are not run.
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.signal == 0 ? c.status : -1);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(readFile(dir / "in.txt"), c.inputAfter.value_or(c.input)) << "the input must never change";
    checkOutputFile(c, readFileIn(dir, c.output));
    if (c.errors) {
      EXPECT_EQ(readFile(aside / "stderr"), *c.errors);
    }
    if (c.folder) {
      // The expected set must name in.txt too, since each run's folder starts with it.
      EXPECT_EQ(listing(dir.path()), *c.folder);
    }
  }
}

}  // namespace pelkavorsin::testing
