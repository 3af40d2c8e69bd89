// Helpers for the tests.
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace pelkavorsin::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelkavorsin-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

std::vector<std::string> words(const char* text) {
  std::vector<std::string> all;
  std::istringstream split(text);
  for (std::string word; split >> word;) all.push_back(word);
  return all;
}

// A program of this build, started through the build's emulator if it has one.
std::vector<std::string> emulated(const std::string& program) {
  std::vector<std::string> command = words(PELKAVORSIN_EMULATOR);
  command.push_back(program);
  return command;
}

}  // namespace

bool testingWindowsBuild() { return std::getenv("PELKAVORSIN_COMMAND") != nullptr; }

bool testingUnderEmulation() { return !testingWindowsBuild() && !words(PELKAVORSIN_EMULATOR).empty(); }

std::vector<std::string> programCommand() {
  const char* command = std::getenv("PELKAVORSIN_COMMAND");
  return command != nullptr ? words(command) : emulated(PELKAVORSIN_BINARY);
}

CommandLine::CommandLine(std::vector<std::string> command, const std::vector<std::string>& args)
    : words(std::move(command)) {
  words.insert(words.end(), args.begin(), args.end());
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
}

namespace {

// The words that start the program of options: the program under test, or another one named.
std::vector<std::string> commandFor(const RunOptions& options) {
  if (!options.command.empty()) return options.command;
  if (options.program != PELKAVORSIN_BINARY) return emulated(options.program);
  return programCommand();
}

}  // namespace

Started::Started(const std::string& cwd, const std::vector<std::string>& args, const RunOptions& options)
    // qemu-user runs the program several times slower; its time limits grow by the same measure.
    : timeoutSeconds_(options.timeoutSeconds * (testingUnderEmulation() ? kEmulationSlowdown : 1)) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
  const CommandLine line(commandFor(options), args);
  std::vector<std::string> env(options.given.env);
  // A library to preload belongs to the emulated program, not to the emulator itself.
  if (testingUnderEmulation()) {
    for (auto& e : env) {
      if (e.rfind("LD_PRELOAD=", 0) == 0) e = "QEMU_SET_ENV=" + e;
    }
  }

  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();  // no controlling terminal: the key wait must not wait
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    if (options.given.stdoutTo == OutputTo::kDevFull) ::dup2(::open("/dev/full", O_WRONLY), 1);
    if (options.given.stdoutTo == OutputTo::kBrokenPipe) {
      int noReader[2];
      if (::pipe(noReader) != 0) ::_exit(125);
      ::close(noReader[0]);
      ::dup2(noReader[1], 1);
    }
    if (options.given.stdoutTo == OutputTo::kFile || options.given.stdoutTo == OutputTo::kFileAppend) {
      const int mode = options.given.stdoutTo == OutputTo::kFile ? O_TRUNC : O_APPEND;
      ::dup2(::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | mode, 0600), 1);
    }
    if (options.given.stdoutTo == OutputTo::kFileAtStart) {
      ::dup2(::open(options.stdoutPath.c_str(), O_RDWR | O_CREAT, 0600), 1);
    }
    const char* errors = options.stderrPath.empty() ? "/dev/null" : options.stderrPath.c_str();
    ::dup2(::open(errors, options.stderrAtStart ? O_RDWR | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (options.stderrOnStdout) ::dup2(1, 2);
    if (options.passedFd >= 0) ::dup2(options.passedFd, 3);
    ::closefrom(options.passedFd >= 0 ? 4 : 3);
    if (options.given.stdinClosed) ::close(0);
    if (options.given.stdoutTo == OutputTo::kClosed) ::close(1);
    ::signal(SIGPIPE, options.given.pipeSignalIgnored ? SIG_IGN : SIG_DFL);
    for (auto& e : env) ::putenv(e.data());
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(line.argv[0], line.argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  out_ = fromChild[0];
  // A program that stops reading makes the write fail; that is its business, not the test's.
  auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
  const char* data = options.given.stdinBytes.data();
  std::size_t left = options.given.stdinBytes.size();
  while (left > 0) {
    ssize_t n = ::write(toChild[1], data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(toChild[1]);
  ::signal(SIGPIPE, oldPipe);
}

Started::~Started() {
  if (!finished_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

RunResult Started::finish() {
  finished_ = true;
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  char buffer[4096];
  for (;;) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd p = {out_, POLLIN, 0};
    if (remaining.count() <= 0 || ::poll(&p, 1, static_cast<int>(remaining.count())) == 0) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
      break;
    }
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out_);
  int wstatus = 0;
  ::waitpid(pid_, &wstatus, 0);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

RunResult runPelkavorsin(const std::string& cwd, const std::vector<std::string>& args, const RunOptions& options) {
  RunResult result = Started(cwd, args, options).finish();
  // Under Wine about one start in a hundred dies inside Wine itself ("wine client error: recvmsg:
  // Connection reset by peer") before the program runs. The program always writes its banner
  // first, so a failed run without a single byte of output never reached it: start it again.
  // Only output into the pipe tells that.
  for (int retry = 0; retry < 2 && testingWindowsBuild() && options.given.stdoutTo == OutputTo::kPipe &&
                      result.out.empty() && result.status != 0 && !result.timedOut;
       ++retry) {
    std::fprintf(stderr, "the program did not start (status %d); starting it again\n", result.status);
    result = Started(cwd, args, options).finish();
  }
  return result;
}

}  // namespace pelkavorsin::testing
