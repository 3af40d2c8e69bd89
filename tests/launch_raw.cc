// A Windows helper for the tests: starts the program named by its first argument with exactly
// the command line in the environment variable PELKAVORSIN_RAW_COMMAND_LINE, as a console would,
// sharing this process's standard handles, and exits with the program's exit status. This is how
// the tests hand the .exe a command line that no shell has split or quoted.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* line = std::getenv("PELKAVORSIN_RAW_COMMAND_LINE");
  if (argc != 2 || line == nullptr) {
    std::fprintf(stderr, "usage: PELKAVORSIN_RAW_COMMAND_LINE=... launch_raw PROGRAM.exe\n");
    return 125;
  }
  std::string commandLine(line);  // CreateProcessA may write into it
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "launch_raw: cannot start %s (error %lu)\n", argv[1], GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
