// End-to-end runs of the built program from a table: each case sets up a folder of its own, runs
// the program there with no terminal, and compares its exit status, its standard output, the
// output file and the input file (which must never change) with what the case expects.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace pelkavorsin::testing {

// What the output file must hold after the run.
enum class Holds {
  kExactly,  // exactly RunCase::file; nothing there: the file must not exist
  kPrefix,   // a prefix of RunCase::file, all or none of it included (a copy that failed)
  kPartWay,  // a prefix of RunCase::file that is neither empty nor all of it
};

// In an argument, stands for the path of the run's folder.
inline constexpr std::string_view kFolder = "<folder>";

struct RunCase {
  const char* name = "";
  std::vector<std::string> args = {};
  std::string input = {};                  // in.txt in the run's folder (unchanged by the run, or inputAfter)
  std::optional<std::string> before = {};  // the output file before the run, if there is one
  RunGiven given = {};                     // standard input and output, and the environment
  std::string out = {};                    // all of standard output
  std::optional<std::string> file = {};    // the output file after the run; nothing: it must not exist
  int status = 0;
  int signal = 0;  // the signal that ends the run instead of a status (its status is then -1)
  std::function<void(const TempDir&)> setup = nullptr;  // more of the folder, made last
  bool posixOnly = false;                               // skipped when testing the Windows build

  // How the run is started, beyond its arguments and what it is given (given.stdoutTo kFile,
  // kFileAppend and kFileAtStart write into the output file, or into stdoutFile).
  bool stderrIntoOutput = false;  // standard error into the output file as well
  bool stderrOnStdout = false;    // standard error on standard output's descriptor, as 2>&1
  bool stderrOverInput = false;   // standard error at the start of in.txt, not emptied, as 2<> in.txt
  bool faultShim = false;         // the dynamically linked program, with the fault shim preloaded

  // What else the run must leave behind.
  std::string output = "out.txt";              // the output file, relative to the folder
  std::string stdoutFile = {};                 // the file that given.stdoutTo's files write; empty: output
  std::optional<std::string> inputAfter = {};  // in.txt after the run; nothing: as before it
  Holds holds = Holds::kExactly;
  std::optional<std::string> errors = {};            // standard error, compared when given
  std::optional<std::set<std::string>> folder = {};  // the names in the folder, compared when given
};

// Runs each case in a folder of its own and checks all that it expects.
void runCases(const std::vector<RunCase>& cases);

}  // namespace pelkavorsin::testing
