// The program's course, once the console streams are set up: banner, parameters from the command
// line or the dialogue, the name checks, and the copy.
#pragma once

#include <string>
#include <vector>

#include "textfile/text_streams.h"

namespace pelkavorsin {

// The whole run: banner, parameters from args (the words after the program name) or from the
// dialogue on in, the name checks, and the copy. Messages go to console; errors is standard error,
// which the copy closes when it is the output file (see copyLineRange). Returns the exit status.
int runProgram(const std::vector<std::string>& args, TextReader& in, TextWriter& console, TextWriter& errors);

}  // namespace pelkavorsin
