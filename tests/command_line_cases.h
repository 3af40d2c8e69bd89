// The cases of the command-line splitting, shared by the native test and the Windows check.
#pragma once

#include <string>
#include <vector>

namespace pelkavorsin::testing {

// Pairs a raw command line with the exact words splitting must give; both test programs loop over
// the table, so a row added here runs in each.
struct CommandLineCase {
  const char* line;
  // Compared as a whole vector, so order, count and empty words all matter.
  std::vector<std::string> words;
};

// In the row that reads p a\\"b c" unescaped, the first backslash stays and the second makes the
// quote literal, so the blank still splits: a\"b, then c.
inline const std::vector<CommandLineCase> kCommandLineCases = {
    {"p a.txt b.txt 3 5", {"p", "a.txt", "b.txt", "3", "5"}},
    {"  p\ta.txt \t b.txt  ", {"p", "a.txt", "b.txt"}},
    {"p \"my file.txt\" out", {"p", "my file.txt", "out"}},
    {"p dir\\\"quoted part\"\\x.txt", {"p", "dir\"quoted", "part\\x.txt"}},
    {"p a\"b c\"d", {"p", "ab cd"}},
    {"p \"\" x", {"p", "", "x"}},
    {"p \"\"", {"p", ""}},
    {"p \"open quote runs on", {"p", "open quote runs on"}},
    {"p a\\\"b", {"p", "a\"b"}},
    {"p a\\\\\"b c\"", {"p", "a\\\"b", "c"}},
    {"p C:\\dir\\file.txt", {"p", "C:\\dir\\file.txt"}},
    {"p *.txt ?", {"p", "*.txt", "?"}},
    {"\"C:\\Program Files\\p.exe\" x", {"C:\\Program Files\\p.exe", "x"}},
    {"", {}},
    {"   ", {}},
};

}  // namespace pelkavorsin::testing
