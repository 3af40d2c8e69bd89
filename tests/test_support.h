// Helpers for the tests: temporary folders, file contents, the kernel set in use, and runs of the
// built program.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

#include "textfile/scan/registry.h"

namespace pelkavorsin::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Uses a kernel set while it lives, and the one in use before again when it ends, however the
// test leaves its scope (a failed ASSERT returns early). The set must be one this processor runs.
class KernelsInUse {
 public:
  explicit KernelsInUse(const scan::Kernels& kernels) : before_(scan::activeKernels()) {
    scan::chooseKernels(kernels.name);
  }
  ~KernelsInUse() { scan::chooseKernels(before_.name); }
  KernelsInUse(const KernelsInUse&) = delete;
  KernelsInUse& operator=(const KernelsInUse&) = delete;

 private:
  const scan::Kernels& before_;
};

void writeFile(const std::string& path, const std::string& bytes);
// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

// True when the runs go to the Windows build, named by the environment variable
// PELKAVORSIN_COMMAND (for instance "/usr/lib/wine/wine64 /path/pelkavorsin.exe"). Cases that
// only make sense on POSIX (devices, FIFOs, /proc, file names Windows forbids) are then skipped.
bool testingWindowsBuild();

// True when this is a cross build whose programs run under an emulator (qemu-user): a POSIX
// build, tested in full, only slower.
bool testingUnderEmulation();
// How many times longer a run may take under qemu-user before it counts as hung.
inline constexpr int kEmulationSlowdown = 4;

// The words that start the program under test: PELKAVORSIN_COMMAND's, or the program of this
// build, after its emulator's words if it has one.
std::vector<std::string> programCommand();

// A program's words followed by its arguments, and the argument vector for execv() pointing into
// them; made before fork(), so that the child only has to start it.
struct CommandLine {
  CommandLine(std::vector<std::string> command, const std::vector<std::string>& args);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  std::vector<std::string> words;
  std::vector<char*> argv;  // ends with a null pointer
};

// Where a run's standard output goes.
enum class OutputTo {
  kPipe,         // captured in RunResult::out
  kDevFull,      // /dev/full: every write fails with ENOSPC
  kClosed,       // descriptor 1 closed at start
  kFile,         // RunOptions::stdoutPath, emptied first, as the shell's >
  kFileAppend,   // RunOptions::stdoutPath, appended to, as the shell's >>
  kFileAtStart,  // RunOptions::stdoutPath, read and written from its start, not emptied: the shell's 1<>
  kBrokenPipe,   // a pipe whose read end is closed before the start: every write meets no reader
};

// What a run is given besides its arguments: its standard input and output, and its
// environment. The table rows (RunCase) and the options of a single run hold it alike.
struct RunGiven {
  std::string stdinBytes = {};          // standard input, closed after these bytes
  bool stdinClosed = false;             // descriptor 0 closed at start instead
  OutputTo stdoutTo = OutputTo::kPipe;  // kFile, kFileAppend, kFileAtStart: RunOptions::stdoutPath
  std::vector<std::string> env = {};    // NAME=value entries added to the environment
  bool pipeSignalIgnored = false;       // SIGPIPE ignored at start, as under nohup; else its default
};

struct RunOptions {
  RunGiven given;
  std::string stdoutPath;                    // for kFile, kFileAppend and kFileAtStart
  std::string stderrPath;                    // standard error goes to this file; empty: /dev/null
  bool stderrOnStdout = false;               // standard error on standard output's descriptor (2>&1)
  bool stderrAtStart = false;                // stderrPath read and written from its start, not emptied (2<>)
  int passedFd = -1;                         // handed to the program as descriptor 3, if set
  int timeoutSeconds = 20;                   // killed after this (times kEmulationSlowdown under qemu)
  std::string program = PELKAVORSIN_BINARY;  // replaced by PELKAVORSIN_COMMAND when that is set
  std::vector<std::string> command;          // when not empty, started instead of program
};

struct RunResult {
  std::string out;  // every byte the program wrote to standard output
  int status = -1;  // exit status; -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  bool timedOut = false;
};

// The built program started in folder cwd with args, standard output captured, no controlling
// terminal, and only descriptors 0 to 2 open (and 3 when a descriptor is passed), so its input
// is descriptor 3 and its output 4.
class Started {
 public:
  Started(const std::string& cwd, const std::vector<std::string>& args, const RunOptions& options);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  pid_t pid() const { return pid_; }
  // Reads standard output to its end and waits for the exit; kills the program on the timeout.
  RunResult finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int timeoutSeconds_;
  bool finished_ = false;
};

RunResult runPelkavorsin(const std::string& cwd, const std::vector<std::string>& args, const RunOptions& options);
inline RunResult runPelkavorsin(const std::string& cwd, const std::vector<std::string>& args,
                                const std::string& stdinBytes = "", int timeoutSeconds = 20) {
  RunOptions options;
  options.given.stdinBytes = stdinBytes;
  options.timeoutSeconds = timeoutSeconds;
  return runPelkavorsin(cwd, args, options);
}

}  // namespace pelkavorsin::testing
