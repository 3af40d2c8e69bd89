// The four run parameters, filled from the command line or the dialogue and read by the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelkavorsin {

// The longest file name the program takes is the system's, sys::kMaxNameLength.
struct CopyRequest {
  std::string inputfile;         // byte for byte as given, at most sys::kMaxNameLength long
  std::string outputfile;        // likewise
  std::int32_t ersteZeile = 0;   // first line to copy, counted from 1
  std::int32_t letzteZeile = 0;  // last line to copy, inclusive
};

// The process's exit status: each ending's (app/run_end.cc gives them), and one for lost messages.
enum ExitStatus : int {
  kExitCopied = 0,         // the result message was written
  kExitRefused = 1,        // same name or file, input is standard output's file, name too long, bad
                           // number, input ended early
  kExitInputNotFound = 2,  // the input could not be opened
  kExitOutputNotCreated = 3,
  kExitCopyFailed = 4,          // a read or write failed during the copy
  kExitStandardOutputLost = 5,  // the run would have ended with 0, but standard output failed
};

}  // namespace pelkavorsin
