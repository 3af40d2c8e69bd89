// A Windows helper for the tests: starts the program named by its first argument with exactly
// the command line in the environment variable PELKAVORSIN_RAW_COMMAND_LINE, as a console would,
// sharing this process's standard handles, and exits with the program's exit status. This is how
// the tests hand the .exe a command line that no shell has split or quoted. The line is read and
// passed on in UTF-16, so no code page changes a character of it on the way.
#include <windows.h>
#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const wchar_t* variable = L"PELKAVORSIN_RAW_COMMAND_LINE";
  const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
  if (argv == nullptr || argc != 2 || size == 0) {
    std::fprintf(stderr, "usage: PELKAVORSIN_RAW_COMMAND_LINE=... launch_raw PROGRAM.exe\n");
    return 125;
  }
  std::wstring commandLine(size, L'\0');  // CreateProcessW may write into it
  commandLine.resize(GetEnvironmentVariableW(variable, commandLine.data(), size));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "launch_raw: cannot start the program (error %lu)\n", GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
