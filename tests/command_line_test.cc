// Tests of the command-line splitting of the Windows build (the same table runs there too).
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "tests/command_line_cases.h"

namespace pelkavorsin {
namespace {

// Show that quotes group and vanish, that "" counts, that an open quote runs to the end, and
// that only a backslash before a quote is special.
TEST(CommandLineTest, SplitsByTheConsoleRules) {
  for (const auto& c : testing::kCommandLineCases) {
    EXPECT_EQ(sys::splitCommandLine(c.line), c.words) << "line: " << c.line;
  }
}

}  // namespace
}  // namespace pelkavorsin
