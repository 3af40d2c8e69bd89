// Tests of the benchmark's program, pelkavorsin_with_kernels: with any set this processor runs it
// is the program itself, and it refuses a set it cannot run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/copy_model.h"
#include "tests/test_support.h"
#include "textfile/scan/registry.h"

namespace pelkavorsin {
namespace {

using testing::readFile;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

struct Outcome {
  RunResult run;
  std::optional<std::string> file, errors;
};

// A run of program in a fresh folder holding in.txt, with args after the program's own words.
Outcome runIn(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
  TempDir dir;
  testing::writeFile(dir / "in.txt", input);
  RunOptions options;
  options.program = program;
  options.stderrPath = dir / "stderr";
  Outcome outcome{testing::runPelkavorsin(dir.path(), args, options), {}, {}};
  outcome.file = readFile(dir / "out.txt");
  outcome.errors = readFile(dir / "stderr");
  return outcome;
}

// Lines of every length up to 300 bytes, enough for several of the reader's blocks, in one of
// three kinds of text.
std::string linesOf(const std::string& lineEnd, bool utf16) {
  std::string text;
  for (int i = 0; text.size() < 400000; ++i) text += std::string(static_cast<std::size_t>(i * 7 % 301), 'x') + lineEnd;
  if (!utf16) return text;
  std::u16string units(text.begin(), text.end());
  return model::utf16Bytes(units, false, true);
}

// Show that with every set this processor runs, the program with that set writes the same output
// file, standard output and status as pelkavorsin, and names the set on standard error alone.
TEST(WithKernelsTest, IsTheProgramWithEverySetThisProcessorRuns) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "the benchmark's program is built for POSIX systems";
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> range;
  } cases[] = {
      {"lf, a late range", linesOf("\n", false), {"2500", "2600"}},
      {"lf, the whole file", linesOf("\n", false), {"1", "2147483647"}},
      {"cr lf, the whole file", linesOf("\r\n", false), {"1", "2147483647"}},
      {"utf-16le cr lf, the middle", linesOf("\r\n", true), {"1000", "2000"}},
      {"input not found", "", {"1", "2"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.input.empty() ? "missing.txt" : "in.txt", "out.txt"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const Outcome plain = runIn(PELKAVORSIN_BINARY, args, c.input);
    ASSERT_FALSE(plain.run.timedOut) << c.name;
    for (const scan::Kernels* kernels : scan::runnableKernelSets()) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << kernels->name);
      std::vector<std::string> withName = {kernels->name};
      withName.insert(withName.end(), args.begin(), args.end());
      const Outcome with = runIn(PELKAVORSIN_WITH_KERNELS_BINARY, withName, c.input);
      EXPECT_EQ(with.run.status, plain.run.status);
      EXPECT_EQ(with.run.out, plain.run.out);
      EXPECT_EQ(with.file, plain.file);
      EXPECT_EQ(with.errors, "pelkavorsin_with_kernels: kernel set " + std::string(kernels->name) + "\n");
    }
  }
}

// Show that a name of no set, and a set compiled in that this processor cannot run, are refused
// with status 2, and no file is touched.
TEST(WithKernelsTest, RefusesASetThisProcessorCannotRun) {
  if (testing::testingWindowsBuild()) GTEST_SKIP() << "the benchmark's program is built for POSIX systems";
  std::vector<std::string> refused = {"no-such-set", "", "PORTABLE"};
  for (const scan::KernelSet& set : scan::compiledKernelSets()) {
    if (!set.runsHere()) refused.push_back(set.kernels().name);
  }
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    const Outcome run = runIn(PELKAVORSIN_WITH_KERNELS_BINARY, {name, "in.txt", "out.txt", "1", "2"}, "a\n");
    EXPECT_EQ(run.run.status, 2);
    EXPECT_EQ(run.run.out, "");
    EXPECT_EQ(run.file, std::nullopt);
    ASSERT_TRUE(run.errors.has_value());
    EXPECT_NE(run.errors->find("no kernel set '" + name + "'"), std::string::npos) << *run.errors;
  }
}

}  // namespace
}  // namespace pelkavorsin
