// Runs of the built program under a pseudo-terminal: prompts shown before input, and the key
// wait on the refusal path with its terminal settings put back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/expected_messages.h"
#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

using namespace std::chrono_literals;
using expected::kPrompts;
using expected::onScreen;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct TerminalOptions {
  bool sigintIgnored = false;  // started with SIGINT ignored, as by nohup or for a background job
  bool stdoutToPipe = false;   // standard output redirected to a pipe; read it with waitForPiped()
  // kNone: the program leads the session itself, and its process group is orphaned: Linux then
  // discards the stop of SIGTSTP, SIGTTIN and SIGTTOU. Otherwise it is started as a shell with
  // job control starts a command: in a process group of its own, in the terminal's foreground or
  // in the background (&), by a session leader that waits for it and reports each stop (see
  // nextStop() and continueInForeground()).
  enum class Job { kNone, kForeground, kBackground } job = Job::kNone;
};

// What the session leader of a job run reports, written whole to a pipe.
struct JobReport {
  enum Kind : int { kStarted, kStopped } kind;
  int value;  // kStarted: the program's process id; kStopped: the signal that stopped it
};

// The session leader of a job run, as a shell: once a byte comes on commands, starts the program
// as a job, in the foreground or not, and reports its process id and each stop to reports. After
// a stop it waits for a byte on commands and then, as fg does, gives the job the foreground and
// continues it. Ends with the program's status as a shell gives it.
[[noreturn]] void leadJob(char* const* argv, bool foreground, int reports, int commands) {
  char command;
  if (::read(commands, &command, 1) != 1) ::_exit(125);
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  // Handing the foreground on from a process group that is not in it raises SIGTTOU.
  ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    if (foreground) ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  // Both set the group and the foreground, so that neither depends on which runs first.
  ::setpgid(job, job);
  if (foreground) ::tcsetpgrp(STDIN_FILENO, job);
  auto send = [reports](JobReport report) {
    if (::write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(124);
  };
  send({JobReport::kStarted, job});
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(125);
    if (WIFSTOPPED(status)) {
      send({JobReport::kStopped, WSTOPSIG(status)});
      if (::read(commands, &command, 1) != 1) ::kill(job, SIGKILL);
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
      continue;
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

// The program running on the slave side of a pseudo-terminal, seen from the master side.
class TerminalRun {
 public:
  TerminalRun(const std::string& cwd, std::vector<std::string> args, TerminalOptions options = {}) {
    int piped[2] = {-1, -1};
    if (options.stdoutToPipe && ::pipe(piped) != 0) throw std::runtime_error("pipe failed");
    const bool asJob = options.job != TerminalOptions::Job::kNone;
    int reports[2] = {-1, -1};
    int commands[2] = {-1, -1};
    if (asJob && (::pipe(reports) != 0 || ::pipe(commands) != 0)) throw std::runtime_error("pipe failed");
    const testing::CommandLine line(testing::programCommand(), args);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      const struct rlimit noCore = {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT leaves no core file behind
      // The dispositions the program starts with are the test's, not whatever this test run
      // inherited (a shell without job control starts background commands with SIGINT and
      // SIGQUIT ignored).
      for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) ::signal(sig, SIG_DFL);
      ::signal(SIGINT, options.sigintIgnored ? SIG_IGN : SIG_DFL);
      if (options.stdoutToPipe) ::dup2(piped[1], 1);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      if (asJob) {
        ::close(reports[0]);
        ::close(commands[1]);
        leadJob(line.argv.data(), options.job == TerminalOptions::Job::kForeground, reports[1], commands[0]);
      }
      ::execv(line.argv[0], line.argv.data());
      ::_exit(127);
    }
    // A second handle on the slave, to read its settings and what is left in its input queue.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    atStart_ = settings();
    if (options.stdoutToPipe) {
      ::close(piped[1]);
      piped_ = piped[0];
    }
    if (asJob) {
      ::close(reports[1]);
      ::close(commands[0]);
      reports_ = reports[0];
      commands_ = commands[1];
      // The program starts once the settings it starts with are known.
      if (::write(commands_, "s", 1) != 1) throw std::runtime_error("the session leader is gone");
      const auto started = nextReport(10s);
      if (started && started->kind == JobReport::kStarted) job_ = started->value;
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (job_ > 0) ::kill(job_, SIGKILL);
    ::close(slave_);
    ::close(master_);
    if (piped_ >= 0) ::close(piped_);
    if (reports_ >= 0) ::close(reports_);
    if (commands_ >= 0) ::close(commands_);
  }

  // Reads the screen until it shows text (as onScreen() gives it: the CRs and bells left out);
  // false when that does not show within the timeout.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    return readUntil(master_, screen_, text, timeout);
  }
  // The same for the pipe that standard output was redirected to.
  bool waitForPiped(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    return readUntil(piped_, piped_text_, text, timeout);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // True while the program runs, checked for a while.
  bool stillRunning(std::chrono::milliseconds during = 300ms) {
    auto deadline = std::chrono::steady_clock::now() + during;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // The wait status once the program ends; kills it after the timeout.
  int finish(std::chrono::milliseconds timeout = 10s) {
    if (!exited_ && stillRunning(timeout)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    exited_ = true;
    return status_;
  }

  // The exit status once the program ends, or 128 and the number of the signal that ended it,
  // as a shell gives it (SIGKILL's after the timeout).
  int exitStatus(std::chrono::milliseconds timeout = 10s) {
    const int status = finish(timeout);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  struct termios settings() const {
    struct termios t = {};
    ::tcgetattr(slave_, &t);
    return t;
  }
  // The terminal's settings before the program ran (in a job run, before it was started; else as
  // soon as the terminal was there).
  const struct termios& settingsAtStart() const { return atStart_; }
  int pendingInput() const {
    int n = -1;
    ::ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // The program's process id (in a job run, not its session leader's).
  pid_t pid() const { return job_ > 0 ? job_ : pid_; }

  // In a job run: the signal of the program's next stop, or 0 when it does not stop within the
  // timeout.
  int nextStop(std::chrono::milliseconds timeout = 10s) {
    const auto report = nextReport(timeout);
    return report && report->kind == JobReport::kStopped ? report->value : 0;
  }
  // In a job run, after a stop: the session leader gives the program the terminal's foreground
  // and continues it with SIGCONT, as fg does.
  void continueInForeground() { ASSERT_EQ(::write(commands_, "f", 1), 1); }

  void setSettings(const struct termios& t) { ::tcsetattr(slave_, TCSANOW, &t); }
  // Everything the program has written to the terminal so far, as it came.
  const std::string& screen() const { return screen_; }

 private:
  static bool readUntil(int fd, std::string& seen, const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (onScreen(seen).find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p = {fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[512];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  std::optional<JobReport> nextReport(std::chrono::milliseconds timeout) {
    struct pollfd p = {reports_, POLLIN, 0};
    JobReport report;
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0 ||
        ::read(reports_, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      return std::nullopt;
    }
    return report;
  }

  pid_t pid_ = -1;
  pid_t job_ = -1;
  int reports_ = -1;
  int commands_ = -1;
  struct termios atStart_ = {};
  int master_ = -1;
  int slave_ = -1;
  int piped_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string screen_;
  std::string piped_text_;
};

const std::string kSameNameOnScreen = onScreen(expected::kSameName);

// The terminal behaviour is the POSIX console layer's. Wine's terminal-backed console is no
// stand-in for the Windows console: it redraws the screen with escape sequences, turns Ctrl-C
// into a signal and does not decode every function key.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::testingWindowsBuild()) GTEST_SKIP() << "the terminal tests are for the POSIX build";
  }
};

bool sameSettings(const struct termios& a, const struct termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Show that every prompt is on the screen before the program waits for its answer.
TEST_F(TerminalTest, PromptsShowBeforeTheAnswers) {
  TempDir dir;
  writeFile(dir / "in.txt", "a\nb\nc\n");
  TerminalRun run(dir.path(), {});
  const char* answers[] = {"in.txt\n", "out.txt\n", "2\n", "3\n"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(run.waitFor(kPrompts[i]));
    run.type(answers[i]);
  }
  ASSERT_TRUE(run.waitFor(onScreen(expected::result("out.txt"))));
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "b\r\nc\r\n");
}

struct KeyCase {
  const char* name;
  std::string keys;
};

// Show that the key wait waits, ends on one key press of any kind (Ctrl-C included, without
// killing the program), leaves none of the key's bytes behind, and puts the terminal back.
TEST_F(TerminalTest, KeyWaitEndsOnOneKey) {
  // clang-format off
  const KeyCase cases[] = {
      {"letter", "x"},
      {"Ctrl-C", "\x03"},
      {"Ctrl-Z", "\x1a"},
      {"cursor up", "\x1b[A"},
      {"F5", "\x1b[15~"},
      {"Alt+a", "\x1b" "a"},
      {"a multi-byte character (UTF-8 a-umlaut)", "\xc3\xa4"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "a.txt", "keep\n");
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"});
    const struct termios before = run.settings();
    ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
    EXPECT_TRUE(run.stillRunning()) << "the program must wait for a key";
    run.type(c.keys);
    EXPECT_EQ(run.exitStatus(), 1);
    EXPECT_TRUE(sameSettings(run.settings(), before));
    EXPECT_EQ(run.pendingInput(), 0) << "bytes of the key left behind";
    EXPECT_EQ(readFile(dir / "a.txt"), "keep\n");
  }
}

// Show that the line end left over from the last dialogue answer does not end the key wait.
TEST_F(TerminalTest, LeftoverLineEndIsNoKey) {
  TempDir dir;
  TerminalRun run(dir.path(), {});
  ASSERT_TRUE(run.waitFor(kPrompts[0]));
  run.type("a.txt a.txt 1 5\n");
  ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
  EXPECT_TRUE(run.stillRunning());
  run.type("q");
  EXPECT_EQ(run.exitStatus(), 1);
}

// Show that each of these signals during the key wait ends the program with the terminal put back,
// and that a SIGINT the caller ignores stays ignored: the program goes on waiting, a key ends it
// as usual, and the terminal is put back.
TEST_F(TerminalTest, SignalsDuringTheWaitRestoreTheTerminal) {
  const struct {
    int sig;
    bool ignored = false;  // the program started with the signal ignored
  } cases[] = {{SIGTERM}, {SIGHUP}, {SIGINT}, {SIGQUIT}, {SIGUSR1}, {SIGALRM}, {SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.sig << (c.ignored ? ", ignored" : ""));
    TempDir dir;
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"}, {.sigintIgnored = c.ignored});
    const struct termios before = run.settings();
    ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
    ASSERT_TRUE(run.stillRunning());
    ::kill(run.pid(), c.sig);
    if (c.ignored) {
      EXPECT_TRUE(run.stillRunning()) << "an ignored signal ended the wait";
      run.type("x");
    }
    EXPECT_EQ(run.exitStatus(), c.ignored ? 1 : 128 + c.sig);
    EXPECT_TRUE(sameSettings(run.settings(), before));
  }
}

// True once the terminal reads raw and without echo, as the key wait sets it, within the timeout.
bool becomesRaw(const TerminalRun& run, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while ((run.settings().c_lflag & (ICANON | ECHO | ISIG)) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Show that a job stopped during the key wait gives the terminal back as it was before the run,
// and that brought to the foreground again it takes the terminal's settings of that moment (the
// shell may have set its own) as the ones to give back, reads raw again, and ends on one key.
TEST_F(TerminalTest, StopDuringTheWaitGivesTheTerminalBack) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(::testing::Message() << "signal " << sig);
    TempDir dir;
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"}, {.job = TerminalOptions::Job::kForeground});
    const struct termios before = run.settingsAtStart();
    ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
    ASSERT_TRUE(becomesRaw(run));
    ::kill(run.pid(), sig);
    ASSERT_EQ(run.nextStop(), sig);
    EXPECT_TRUE(sameSettings(run.settings(), before)) << "stopped with the terminal raw";
    struct termios shells = before;
    shells.c_lflag ^= ECHOK;
    run.setSettings(shells);
    run.continueInForeground();
    EXPECT_TRUE(becomesRaw(run)) << "continued with the terminal as the shell left it";
    run.type("x");
    EXPECT_EQ(run.exitStatus(), 1);
    EXPECT_TRUE(sameSettings(run.settings(), shells));
  }
}

// Show that where the system discards the stop (the program leads its session, so its process
// group is orphaned), the wait goes on raw and one key ends it.
TEST_F(TerminalTest, DiscardedStopLeavesTheWaitRaw) {
  TempDir dir;
  TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"});
  const struct termios before = run.settingsAtStart();
  ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
  ASSERT_TRUE(becomesRaw(run));
  ::kill(run.pid(), SIGTSTP);
  EXPECT_TRUE(run.stillRunning());
  EXPECT_TRUE(becomesRaw(run));
  run.type("x");
  EXPECT_EQ(run.exitStatus(), 1);
  EXPECT_TRUE(sameSettings(run.settings(), before));
}

// Show that a job started in the background leaves the terminal alone (it stops on SIGTTOU when
// it would make it raw) and waits for its key once brought to the foreground.
TEST_F(TerminalTest, BackgroundJobWaitsOnceInTheForeground) {
  TempDir dir;
  TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"}, {.job = TerminalOptions::Job::kBackground});
  const struct termios before = run.settingsAtStart();
  ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
  ASSERT_EQ(run.nextStop(), SIGTTOU);
  EXPECT_TRUE(sameSettings(run.settings(), before));
  run.continueInForeground();
  ASSERT_TRUE(becomesRaw(run));
  EXPECT_TRUE(run.stillRunning()) << "the program must wait for a key";
  run.type("x");
  EXPECT_EQ(run.exitStatus(), 1);
  EXPECT_TRUE(sameSettings(run.settings(), before));
}

// Show that with standard output redirected (as into a pipe to tee) the refusal arrives there
// before the program waits for the key.
TEST_F(TerminalTest, RedirectedRefusalArrivesBeforeTheWait) {
  TempDir dir;
  TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "2"}, {.stdoutToPipe = true});
  ASSERT_TRUE(run.waitForPiped(kSameNameOnScreen)) << "the refusal was held back during the wait";
  EXPECT_TRUE(run.stillRunning()) << "the program must still wait for a key";
  run.type("x");
  EXPECT_EQ(run.exitStatus(), 1);
}

// Waits until the file holds exactly bytes; false when it does not within the timeout.
bool fileBecomes(const std::string& path, const std::string& bytes, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (readFile(path).value_or("") != bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Show that with the terminal named as the input file, each line typed is in the output file
// before the program waits for the next one, and that it stops after the last line of the range.
TEST_F(TerminalTest, TerminalAsInputWritesEachLineAtOnce) {
  TempDir dir;
  TerminalRun run(dir.path(), {"/dev/tty", "out.txt", "2", "3"});
  ASSERT_TRUE(run.waitFor(onScreen(expected::created("out.txt"))));
  run.type("one\n");
  run.type("two\n");
  EXPECT_TRUE(fileBecomes(dir / "out.txt", "two\r\n")) << "line 2 was held back";
  EXPECT_TRUE(run.stillRunning());
  run.type("three\n");
  ASSERT_TRUE(run.waitFor(onScreen(expected::result("out.txt"))));
  EXPECT_EQ(run.exitStatus(), 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "two\r\nthree\r\n");
}

// The text a person sees of what Wine's console wrote to the terminal: its cursor-forward moves
// as blanks, its other escape sequences (cursor shown and hidden, line erased) dropped, and its
// line ends as LF.
std::string visibleText(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') continue;
    if (raw[i] != '\x1b') {
      text += raw[i];
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < raw.size() && (raw[end] < 0x40 || raw[end] > 0x7e)) ++end;
      if (end < raw.size() && raw[end] == 'C') text.append(std::strtoul(raw.c_str() + i + 2, nullptr, 10), ' ');
      i = end;
    } else if (i + 1 < raw.size() && raw[i + 1] == ']') {
      while (i < raw.size() && raw[i] != '\a') ++i;  // a window title
    } else {
      ++i;
    }
  }
  return text;
}

// The Windows .exe under Wine on a pseudo-terminal: Wine gives it a console that draws on the
// terminal with escape sequences of its own. Slow (a start takes about a second), so the runs
// are few. Run by tests/windows_check.sh.
class WineConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::testingWindowsBuild()) GTEST_SKIP() << "runs the Windows build under Wine";
  }
  static constexpr auto kWineTimeout = 30s;

  // Reads until the visible text shows text (as onScreen() gives it).
  static bool shows(TerminalRun& run, const std::string& text) {
    for (auto deadline = std::chrono::steady_clock::now() + kWineTimeout;
         std::chrono::steady_clock::now() < deadline;) {
      if (visible(run).find(text) != std::string::npos) return true;
      run.waitFor("\x01", 200ms);  // nothing sends it: just reads on for a while
    }
    return false;
  }
  static std::string visible(const TerminalRun& run) { return onScreen(visibleText(run.screen())); }

  // Types keys once Wine's console has set the terminal up for its own input: no line editing, no
  // echo. Wine does that only some time after the program has started, and the program's first
  // prompt may show before it. Keys typed earlier meet the terminal's line editing, which echoes
  // them and turns the CR of Enter into an LF; Wine's console then reads that LF as Ctrl+J, not as
  // Enter, and the answer never ends.
  static void typeWhenTaken(TerminalRun& run, const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + kWineTimeout;
    while ((run.settings().c_lflag & (ICANON | ECHO)) != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "Wine's console never took over the terminal";
      std::this_thread::sleep_for(10ms);
    }
    run.type(keys);
  }
};

// Show that the banner, usage text and first prompt come before any answer, each later prompt
// after the previous answer, and that an answer line may hold several answers.
TEST_F(WineConsoleTest, DialogueShowsEachPromptBeforeItsAnswer) {
  TempDir dir;
  writeFile(dir / "in.txt", "a\nb\nc\n");
  TerminalRun run(dir.path(), {});
  ASSERT_TRUE(shows(run, onScreen(expected::dialogue(1))));
  EXPECT_EQ(visible(run).find(kPrompts[1]), std::string::npos);
  typeWhenTaken(run, "in.txt\r");
  ASSERT_TRUE(shows(run, kPrompts[0] + "in.txt\n" + kPrompts[1]));
  EXPECT_EQ(visible(run).find(kPrompts[2]), std::string::npos);
  typeWhenTaken(run, "out.txt 2 3\r");
  ASSERT_TRUE(shows(run, onScreen(kPrompts[2] + kPrompts[3] + expected::copied("out.txt"))));
  EXPECT_EQ(run.exitStatus(kWineTimeout), 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "b\r\nc\r\n");
}

// Show that a name typed on the console reaches the file functions as typed, letters outside any
// ANSI code page included, and that the console shows it in the messages.
TEST_F(WineConsoleTest, DialogueTakesATypedNameOfAnyLetters) {
  TempDir dir;
  writeFile(dir / "Prüfung_č.txt", "a\nb\nc\n");
  writeFile(dir / "Prüfung_c.txt", "the look-alike\n");
  TerminalRun run(dir.path(), {});
  ASSERT_TRUE(shows(run, kPrompts[0]));
  typeWhenTaken(run, "Prüfung_č.txt Ergebnis_č.txt 2 3\r");
  ASSERT_TRUE(shows(run, onScreen(expected::result("Ergebnis_č.txt")))) << visible(run);
  EXPECT_EQ(run.exitStatus(kWineTimeout), 0);
  EXPECT_EQ(readFile(dir / "Ergebnis_č.txt"), "b\r\nc\r\n");
  EXPECT_FALSE(readFile(dir / "Ergebnis_c.txt").has_value());
}

// Show that the same-name refusal waits for a key on the console, and that a letter or a cursor
// key ends the wait with status 1, leaving nothing on the terminal to be read afterwards.
TEST_F(WineConsoleTest, KeyWaitEndsOnOneKey) {
  // Of the keys of the native test, Wine cannot show Ctrl-C (its terminal-backed console turns
  // Ctrl-C into a signal whatever the console mode) nor F5 (it does not decode every function key
  // as one key).
  const KeyCase cases[] = {{"letter", "x"}, {"cursor up", "\x1b[A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "a.txt", "keep\n");
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"});
    ASSERT_TRUE(shows(run, kSameNameOnScreen));
    EXPECT_TRUE(run.stillRunning(1s)) << "the program must wait for a key";
    typeWhenTaken(run, c.keys);
    EXPECT_EQ(run.exitStatus(kWineTimeout), 1);
    EXPECT_EQ(run.pendingInput(), 0) << "bytes of the key left behind";
    EXPECT_EQ(readFile(dir / "a.txt"), "keep\n");
  }
}

}  // namespace
}  // namespace pelkavorsin
