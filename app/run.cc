// The program's course: banner, command line or dialogue, checks, copy.
#include "app/run.h"

#include <utility>

#include "app/copy_request.h"
#include "app/line_copy.h"
#include "app/messages.h"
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
    if (nameTooLong(request.inputfile) || nameTooLong(request.outputfile)) {
      return refuseAnswer(AnswerResult::kTooLong, console);
    }
  } else if (auto answers = askForRequest(in, console)) {
    request = std::move(*answers);
  } else {
    return kExitRefused;
  }

  // Equal names, or two names of one file: creating the output would destroy the input.
  if (request.inputfile == request.outputfile || sys::sameFile(request.inputfile, request.outputfile)) {
    return refuseSameFile(console);
  }
  return copyLineRange(request, console, errors);
}

}  // namespace pelkavorsin
