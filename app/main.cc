// Program entry: sets up the console streams and runs the program once.
#include <string>
#include <vector>

#include "app/run_parameters.h"
#include "console/console.h"
#include "console/file_system.h"
#include "textfile/text_streams.h"

int main(int argc, char** argv) {
  using namespace pelkavorsin;
  // Standard output is unbuffered on the console, so every prompt shows before the wait for its
  // answer; redirected, it goes out in blocks of 512 bytes.
  constexpr std::size_t kRedirectedBlock = 512;
  const int outFd = sys::standardOutputHandle();
  TextWriter console(kRedirectedBlock);
  console.attach(outFd, sys::isConsole(outFd) ? Buffering::kNone : Buffering::kBlock);

  const int inFd = sys::standardInputHandle();
  TextReader input(kRedirectedBlock);
  input.attach(inFd, sys::isConsole(inFd));

  const std::vector<std::string> args = sys::programArguments(argc, argv);
  const int status = runProgram(args, input, console);
  console.close();
  return status;
}
