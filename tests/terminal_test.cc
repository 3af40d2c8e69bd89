// Runs of the built program under a pseudo-terminal: prompts shown before input, and the key
// wait on the refusal path with its terminal settings put back.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/test_support.h"

namespace pelkavorsin {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The program running on the slave side of a pseudo-terminal, seen from the master side.
class TerminalRun {
 public:
  TerminalRun(const std::string& cwd, std::vector<std::string> args) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      std::string program = PELKAVORSIN_BINARY;
      std::vector<char*> argv{program.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // A second handle on the slave, to read its settings and what is left in its input queue.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~TerminalRun() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(slave_);
    ::close(master_);
  }

  // Reads the screen until it holds text; false when that does not show within the timeout.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (screen_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p = {master_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[512];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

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

  struct termios settings() const {
    struct termios t = {};
    ::tcgetattr(slave_, &t);
    return t;
  }
  int pendingInput() const {
    int n = -1;
    ::ioctl(slave_, FIONREAD, &n);
    return n;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::string screen_;
};

const std::string kSameNameOnScreen = "Inputfile = Outputfile !Programmabbruch";

// The terminal behaviour is the POSIX console layer's. Wine's terminal-backed console is no
// stand-in for the Windows console: it redraws the screen with escape sequences, turns Ctrl-C
// into a signal and does not decode every function key.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::testingOtherBuild()) GTEST_SKIP() << "the terminal tests are for the POSIX build";
  }
};

bool sameSettings(const struct termios& a, const struct termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Show that every prompt is on the screen before the program waits for its answer.
TEST_F(TerminalTest, PromptsShowBeforeTheAnswers) {
  TempDir dir;
  writeFile(dir / "in.txt", "a\nb\nc\n");
  TerminalRun run(dir.path(), {});
  ASSERT_TRUE(run.waitFor("Input : "));
  run.type("in.txt\n");
  ASSERT_TRUE(run.waitFor("Output : "));
  run.type("out.txt\n");
  ASSERT_TRUE(run.waitFor("Rausschreiben ab Zeile : "));
  run.type("2\n");
  ASSERT_TRUE(run.waitFor("Rausschreiben bis Zeile : "));
  run.type("3\n");
  ASSERT_TRUE(run.waitFor("Ergebnisse in File out.txt geschrieben."));
  int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "b\r\nc\r\n");
}

struct KeyCase {
  const char* name;
  std::string keys;
};

// Show that the key wait waits, ends on one key press of any kind (Ctrl-C included, without
// killing the program), leaves none of the key's bytes behind, and puts the terminal back.
TEST_F(TerminalTest, KeyWaitEndsOnOneKey) {
  const KeyCase cases[] = {
      {"letter", "x"},
      {"Ctrl-C", "\x03"},
      {"cursor up", "\x1b[A"},
      {"F5", "\x1b[15~"},
      {"Alt+a", "\x1b" "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "a.txt", "keep\n");
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"});
    const struct termios before = run.settings();
    ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
    EXPECT_TRUE(run.stillRunning()) << "the program must wait for a key";
    run.type(c.keys);
    int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(sameSettings(run.settings(), before));
    EXPECT_EQ(run.pendingInput(), 0) << "bytes of the key left behind";
    EXPECT_EQ(readFile(dir / "a.txt"), "keep\n");
  }
}

// Show that the line end left over from the last dialogue answer does not end the key wait.
TEST_F(TerminalTest, LeftoverLineEndIsNoKey) {
  TempDir dir;
  TerminalRun run(dir.path(), {});
  ASSERT_TRUE(run.waitFor("Input : "));
  run.type("a.txt a.txt 1 5\n");
  ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
  EXPECT_TRUE(run.stillRunning());
  run.type("q");
  int status = run.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Show that SIGTERM and SIGHUP during the key wait end the program with the terminal put back.
TEST_F(TerminalTest, SignalsDuringTheWaitRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    TerminalRun run(dir.path(), {"a.txt", "a.txt", "1", "5"});
    const struct termios before = run.settings();
    ASSERT_TRUE(run.waitFor(kSameNameOnScreen));
    ASSERT_TRUE(run.stillRunning());
    ::kill(run.pid(), sig);
    int status = run.finish();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(sameSettings(run.settings(), before));
  }
}

}  // namespace
}  // namespace pelkavorsin
