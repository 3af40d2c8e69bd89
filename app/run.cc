// The program's course: banner, command line or dialogue, checks, copy.
#include "app/run.h"

#include "app/copy_request.h"
#include "app/line_copy.h"
#include "app/messages.h"
#include "app/run_end.h"
#include "app/run_parameters.h"
#include "platform/file_system.h"

namespace pelkavorsin {

int runProgram(const std::vector<std::string>& args, TextReader& in, TextWriter& console, TextWriter& errors) {
  console.writeText(msg::kBanner);
  CopyRequest request;
  if (args.size() == 4) {
    request.inputfile = args[0];
    request.outputfile = args[1];
    request.ersteZeile = parseLineNumberArgument(args[2]);
    request.letzteZeile = parseLineNumberArgument(args[3]);
    if (exceedsNameLimits(request.inputfile) || exceedsNameLimits(request.outputfile)) {
      return endRun(Ending::kNameTooLong, request, console);
    }
  } else if (const auto ending = askForRequest(in, console, request)) {
    return endRun(*ending, request, console);
  }

  // Equal names, or two names of one file: creating the output would destroy the input.
  if (request.inputfile == request.outputfile || sys::sameFile(request.inputfile, request.outputfile)) {
    // Standard output or error over the bytes of that one file (1<> in.txt, 2<> in.txt) would
    // destroy it as well.
    const auto writesOverInput = [&](const TextWriter& stream) {
      return sys::writesOverBytes(stream.fd()) && sys::isFileNamed(stream.fd(), request.inputfile);
    };
    if (writesOverInput(errors)) errors.close();
    return endRun(Ending::kSameFile, request, writesOverInput(console) ? sayAside(console, errors) : console);
  }
  return copyLineRange(request, console, errors);
}

}  // namespace pelkavorsin
