// The command-line splitting cases as a plain program, for the Windows build, which has no test
// framework: prints each case that fails and exits with 1 if any did.
#include <cstdio>

#include "platform/command_line.h"
#include "tests/command_line_cases.h"

int main() {
  int failed = 0;
  for (const auto& c : pelkavorsin::testing::kCommandLineCases) {
    if (pelkavorsin::sys::splitCommandLine(c.line) != c.words) {
      std::printf("FAILED: %s\n", c.line);
      ++failed;
    }
  }
  std::printf("%zu passed, %d failed\n",
              pelkavorsin::testing::kCommandLineCases.size() - static_cast<std::size_t>(failed), failed);
  return failed == 0 ? 0 : 1;
}
