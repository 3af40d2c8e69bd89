// The line range copy.
#include "app/line_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "app/messages.h"
#include "app/run_end.h"
#include "platform/file_system.h"

namespace pelkavorsin {

namespace {

// True when output writes the file that input reads (compared by what is open, not by name).
// Only meaningful while both are open. Doubt answers true.
bool writesFileOf(const TextWriter& output, const TextReader& input) {
  return output.fd() >= 0 && input.fd() >= 0 && sys::sameOpenFile(output.fd(), input.fd());
}

// True when console (standard output) writes the regular file that input reads (>> in.txt),
// compared by what is open. Doubt answers false, as for shareFile(); a pipe or terminal is never
// read back.
bool readsFileOf(const TextReader& input, const TextWriter& console) {
  return input.fd() >= 0 && console.fd() >= 0 && sys::sameRegularFile(input.fd(), console.fd());
}

// True when the two streams write one regular file (compared by what is open, as for standard
// output redirected into the output file). Doubt answers false: a stream that cannot be examined
// writes into no file.
bool shareFile(const TextWriter& a, const TextWriter& b) {
  return a.fd() >= 0 && b.fd() >= 0 && sys::sameRegularFile(a.fd(), b.fd());
}

// Opens the output and empties it for the copy of input, or says how the run ends instead: the
// output stream may then be open, and is to be closed.
std::optional<Ending> prepareOutput(TextWriter& output, const std::string& name, const TextReader& input,
                                    const TextWriter& console, TextWriter& errors) {
  // Standard output into the input (>> in.txt): the messages would become part of what is read,
  // and be copied whenever more than a block of them is written before the copy reads its end.
  // Refused before the output is opened, so that nothing is created or emptied and nothing read.
  if (readsFileOf(input, console)) return Ending::kInputIsStandardOutput;
  // Standard error over the input's bytes (2<> in.txt): its one line would go over them.
  if (sys::writesOverBytes(errors.fd()) && sys::sameRegularFile(errors.fd(), input.fd())) errors.close();
  if (const int error = output.open(name); error != 0) {
    // Too long for the file system, as a whole or in one of its parts: refused as too long, not
    // as not creatable.
    return error == ENAMETOOLONG ? Ending::kNameTooLong : Ending::kOutputNotCreated;
  }
  // The names were compared before anything was opened; what decides is whether the files now
  // open are one, so that a name changed in between, or one that could not be looked up, never
  // lets the input be emptied.
  if (writesFileOf(output, input)) return Ending::kSameFile;
  // Standard output redirected into the output file (> out.txt, >> log.txt, /dev/stdout): the
  // messages would go over the copy, and emptying the file would lose what the shell appends to.
  if (shareFile(output, console)) return Ending::kOutputIsStandardOutput;
  // Standard error only ever says that standard output failed; in the output file that line
  // would stand over the copied lines, so it is left out.
  if (shareFile(output, errors)) errors.close();
  if (output.truncate() != 0) return Ending::kOutputNotCreated;
  return std::nullopt;
}

}  // namespace

void transferLines(TextReader& input, TextWriter& output, std::int32_t ersteZeile, std::int32_t letzteZeile) {
  const std::int64_t last = letzteZeile;
  if (last <= 0) return;
  const std::int64_t first = std::max<std::int64_t>(ersteZeile, 1);
  const auto toSkip = static_cast<std::uint64_t>(std::min(first - 1, last));
  if (input.skipLines(toSkip) == toSkip && first <= last) {
    input.copyLines(static_cast<std::uint64_t>(last - first + 1), output);
  }
}

int copyLineRange(const CopyRequest& request, TextWriter& console, TextWriter& errors) {
  TextReader input;
  if (const int error = input.open(request.inputfile); error != 0) {
    // A name the file system refuses as too long (one of its parts is) is refused as too long,
    // not as missing.
    return endRun(error == ENAMETOOLONG ? Ending::kNameTooLong : Ending::kInputNotFound, request, console);
  }
  TextWriter output;
  if (const auto refusal = prepareOutput(output, request.outputfile, input, console, errors)) {
    // The output is released first, then the refusal is said (for the same file, with the key
    // wait), and the input is released last.
    output.close();
    // Standard output that writes the input or the output file over its bytes (1<> in.txt) is
    // no place for the messages.
    const bool aboutStandardOutput =
        *refusal == Ending::kInputIsStandardOutput || *refusal == Ending::kOutputIsStandardOutput;
    TextWriter& says = aboutStandardOutput && sys::writesOverBytes(console.fd()) ? sayAside(console, errors) : console;
    const int status = endRun(*refusal, request, says);
    input.close();
    return status;
  }
  console.writeText(msg::withName(msg::kOutputCreated, request.outputfile));

  transferLines(input, output, request.ersteZeile, request.letzteZeile);

  // A read failure ends the copy first, so it is the one reported when both happen.
  const int writeError = output.close();
  Ending ending = Ending::kCopied;
  if (input.readError() != 0) {
    ending = Ending::kReadFailed;
  } else if (writeError != 0) {
    ending = Ending::kWriteFailed;
  }
  const int status = endRun(ending, request, console);
  input.close();
  return status;
}

}  // namespace pelkavorsin
