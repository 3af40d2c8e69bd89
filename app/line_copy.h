// The line range copy: opens the input, creates the output, copies lines ersteZeile to
// letzteZeile (counted from 1, both inclusive) and reports each outcome on the console.
#pragma once

#include <cstdint>

#include "app/copy_request.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

// Passes lines ersteZeile to letzteZeile of input to output. Lines before the first are read and
// dropped, never past the last; a first line of 0 or below starts with line 1; nothing is read
// when the last is 0 or below. Stops early at the end of the data or a failure of either stream.
void transferLines(TextReader& input, TextWriter& output, std::int32_t ersteZeile, std::int32_t letzteZeile);

// Copies the requested lines and writes the creation and result messages, or the message of the
// failure, to console. The input is opened before the output is created and closed after it.
// The output is emptied only once it is known to be neither the input (refused as for equal
// names) nor the file that console writes (refused as not created); neither file then changes.
// When errors (standard error) writes the output file, errors is closed, so that nothing the
// caller writes there later can land in the copy. Ends the run with endRun() and returns its exit
// status.
int copyLineRange(const CopyRequest& request, TextWriter& console, TextWriter& errors);

}  // namespace pelkavorsin
