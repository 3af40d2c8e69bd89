// The line range copy: opens the input, creates the output, copies lines ersteZeile to
// letzteZeile (counted from 1, both inclusive) and reports each outcome on the console.
#pragma once

#include "app/copy_request.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

// Copies the requested lines and writes the creation and result messages, or the message of the
// failure, to console. The input is opened before the output is created and closed after it.
// Returns the exit status (kExitCopied, kExitInputNotFound, kExitOutputNotCreated, kExitCopyFailed).
int copyLineRange(const CopyRequest& request, TextWriter& console);

}  // namespace pelkavorsin
