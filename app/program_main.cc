// The program from its start: sets up the console streams and runs the program once.
#include "app/program_main.h"

#include <string>
#include <vector>

#include "app/copy_request.h"
#include "app/messages.h"
#include "app/run.h"
#include "platform/console.h"
#include "textfile/text_streams.h"

namespace pelkavorsin {

int programMain(int argc, char** argv) {
  // First of all: on Windows a standard stream closed at start is filled, and text mode is off.
  sys::prepareStandardStreams();

  // Standard output is unbuffered on the console, so every prompt shows before the wait for its
  // answer; redirected, it goes out in blocks of 512 bytes.
  constexpr std::size_t kRedirectedBlock = 512;
  const int outFd = sys::standardOutputHandle();
  TextWriter console(kRedirectedBlock);
  console.attach(outFd, sys::isConsole(outFd) ? Buffering::kNone : Buffering::kBlock, sys::writeConsoleText);

  // The dialogue typed on the console is read the console's way; redirected, as bytes.
  const int inFd = sys::standardInputHandle();
  TextReader input(kRedirectedBlock);
  const bool typed = sys::isConsole(inFd);
  input.attach(inFd, Reading{.read = typed ? sys::readConsoleText : sys::readSome, .terminal = typed, .typed = typed});

  // Standard error carries one line, and only when standard output failed.
  TextWriter errors(msg::kStandardOutputFailed.size());
  errors.attach(sys::standardErrorHandle(), Buffering::kNone, sys::writeConsoleText);

  const std::vector<std::string> args = sys::programArguments(argc, argv);
  int status = runProgram(args, input, console, errors);

  // Messages that never arrived are a failure of their own; a failed copy or refusal says more.
  if (console.close() != 0) {
    errors.writeText(msg::kStandardOutputFailed);
    if (status == kExitCopied) status = kExitStandardOutputLost;
  }
  errors.close();
  return status;
}

}  // namespace pelkavorsin
