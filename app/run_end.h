// How a run ends: the lines copied, a refusal for one of its reasons, or a failure during the
// copy; each with its message, its exit status and whether it waits for a key, said in one place.
#pragma once

#include "app/copy_request.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

enum class Ending {
  kCopied,                  // the lines were copied
  kNameTooLong,             // a name longer than the file system takes, or with a part too long
  kNumberNotValid,          // a dialogue answer that is no whole number
  kInputEnded,              // standard input ended before the dialogue's four answers
  kSameFile,                // the two names are one, or lead to one file
  kInputNotFound,           // the input could not be opened
  kInputIsStandardOutput,   // the input is the file that standard output writes
  kOutputNotCreated,        // the output could not be created or emptied
  kOutputIsStandardOutput,  // the output is the file that standard output writes
  kReadFailed,              // a read of the input failed during the copy
  kWriteFailed,             // a write of the output failed during the copy
};

// Says on console how the run ended: the ending's message, with the name of the file it is about
// from request, or the longest name the system takes, where it has one; then, where the ending
// waits for a key, writes console out, so that the message shows even when redirected, and waits
// for one. Returns the ending's exit status. The caller closes its files around it in its order.
int endRun(Ending ending, const CopyRequest& request, TextWriter& console);

// Where a refusal is said when standard output (console) writes the input or the output file at a
// place that holds bytes (1<> in.txt), so that the messages would go over them: nothing reaches
// that file, not even what console's buffer holds (the banner, the dialogue's prompts), and the
// refusal goes to standard error (errors), as standard output would have had it; nowhere when
// errors writes over that file's bytes as well (1<> in.txt 2>&1). Returns the stream to say it on.
TextWriter& sayAside(TextWriter& console, TextWriter& errors);

}  // namespace pelkavorsin
