// POSIX implementation of the console layer: the terminal stands in for the Windows console.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/file_system.h"

namespace pelkavorsin::sys {
namespace {

// How long the rest of a multi-byte key may trail its first byte. Terminals send a key's bytes
// in one write; 50 ms leaves room for a slow remote line and is still far below a second press.
constexpr int kKeyTailMillis = 50;

// Every signal that can be caught and whose default action ends the process. The real-time
// signals (Linux) are added at run time, since SIGRTMIN is no constant.
constexpr int kEndingSignals[] = {
    SIGABRT,   SIGALRM, SIGBUS, SIGFPE,  SIGHUP,  SIGILL,  SIGINT,  SIGPIPE,   SIGPOLL, SIGPROF,
    SIGQUIT,   SIGSEGV, SIGSYS, SIGTERM, SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU, SIGXFSZ,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls visit(sig) for each signal that ends the process and can be caught.
template <typename Visit>
void forEachEndingSignal(Visit visit) {
  for (int sig : kEndingSignals) visit(sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) visit(sig);
#endif
}

// The signals that stop the process by default and can be caught. SIGSTOP cannot be caught.
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Whether the key wait holds the terminal raw, for the signal handlers.
enum Hold : int {
  kNotHeld,    // not raw by the wait (before it, after it)
  kHeldRaw,    // made raw by the wait; gSavedSettings are the ones to give back
  kGivenBack,  // given back for a stop; taken again when the program goes on in the foreground
};

volatile sig_atomic_t gHold = kNotHeld;
int gTerminalFd = -1;
struct termios gSavedSettings;
struct sigaction gStopAction;

struct termios rawFrom(const struct termios& settings) {
  struct termios raw = settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// tcsetattr() retried when a signal interrupts it, as the stop handler can.
bool setSettings(int fd, const struct termios& settings) {
  while (::tcsetattr(fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when the program's process group is the terminal's foreground: only then are its settings
// the program's to change.
bool inForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// After a stop, or a stop the system discarded: in the foreground, the terminal's settings of this
// moment become the ones to give back (the shell may have set its own), and it is made raw again.
// Continued in the background, the terminal is left alone; the read then stops on SIGTTIN until
// the program is brought to the foreground, and this runs again.
void takeTerminalAgain() {
  if (gHold != kGivenBack || !inForeground(gTerminalFd)) return;
  struct termios now;
  if (::tcgetattr(gTerminalFd, &now) != 0) return;
  gSavedSettings = now;
  if (setSettings(gTerminalFd, rawFrom(now))) gHold = kHeldRaw;
}

extern "C" void restoreTerminalAndDie(int sig) {
  if (gHold == kHeldRaw) ::tcsetattr(gTerminalFd, TCSANOW, &gSavedSettings);
  // Nothing is left to do if these fail: the process is on its way out.
  (void)::signal(sig, SIG_DFL);
  (void)::raise(sig);
}

// SIGTSTP, SIGTTIN, SIGTTOU: the terminal is given back as it was, the process stops as by the
// signal's default, and when it goes on the wait takes the terminal again.
extern "C" void giveBackAndStop(int sig) {
  const int savedErrno = errno;
  if (gHold == kHeldRaw) {
    if (inForeground(gTerminalFd)) setSettings(gTerminalFd, gSavedSettings);
    gHold = kGivenBack;
  }
  // The signal is held while this handler runs: raised with its default action, it stops the
  // process once let through.
  (void)::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)::raise(sig);
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)::sigprocmask(SIG_BLOCK, &only, nullptr);
  (void)::sigaction(sig, &gStopAction, nullptr);
  // Linux discards the stop in a process group that no shell controls (an orphaned one): then
  // the program goes on at once, and SIGCONT never comes.
  takeTerminalAgain();
  errno = savedErrno;
}

extern "C" void takeTerminalOnContinue(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

bool readOneByte(int fd, unsigned char* byte) {
  for (;;) {
    ssize_t n = ::read(fd, byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Takes the bytes that follow the first one of a key: the rest of an escape sequence (cursor and
// function keys, Alt+letter) or of a multi-byte character.
void drainKeyTail(int fd) {
  unsigned char scratch[64];
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, kKeyTailMillis) > 0 && (p.revents & POLLIN)) {
    if (::read(fd, scratch, sizeof scratch) <= 0) break;
  }
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

int standardInputHandle() { return STDIN_FILENO; }
int standardOutputHandle() { return STDOUT_FILENO; }
int standardErrorHandle() { return STDERR_FILENO; }

// A standard descriptor closed at start stays closed: /dev/stdin or /dev/stdout named as a file is
// then not there, as for cat, and the program's own files never land on it (openRetrying() in
// file_system_posix.cc moves them up). There is no text mode to switch off.
void prepareStandardStreams() {}

// A terminal takes and gives bytes; names are bytes.
int writeConsoleText(int fd, const char* data, std::size_t size) { return writeAll(fd, data, size); }
std::int64_t readConsoleText(int fd, char* buffer, std::size_t size) { return readSome(fd, buffer, size); }
std::string nameFromRedirectedInput(std::string word) { return word; }

void waitForKey() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct termios saved;
  if (::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return;
  }
  gSavedSettings = saved;
  gTerminalFd = fd;

  // While one handler runs, the others wait: the first signal that ends the program decides how,
  // and a stop or continue never comes between a handler's reading and setting the terminal.
  struct sigaction restore = {};
  restore.sa_handler = restoreTerminalAndDie;
  sigfillset(&restore.sa_mask);
  gStopAction = restore;
  gStopAction.sa_handler = giveBackAndStop;
  struct sigaction onContinue = restore;
  onContinue.sa_handler = takeTerminalOnContinue;
  // A signal the caller ignores (nohup, a background job) stays ignored: it ends or stops nothing,
  // so there is nothing to put back for it.
  const auto forEachHandled = [&](auto visit) {
    forEachEndingSignal([&](int sig) { visit(sig, restore); });
    for (int sig : kStoppingSignals) visit(sig, gStopAction);
    visit(SIGCONT, onContinue);
  };
  struct sigaction previous[NSIG];
  forEachHandled([&](int sig, const struct sigaction& action) {
    ::sigaction(sig, nullptr, &previous[sig]);
    if (previous[sig].sa_handler != SIG_IGN) ::sigaction(sig, &action, nullptr);
  });

  // Started in the background, making the terminal raw stops the program by SIGTTOU until it is
  // brought to the foreground; the handler then takes the terminal, and the retry sets the same.
  gHold = kHeldRaw;
  if (setSettings(fd, rawFrom(saved))) {
    unsigned char first;
    if (readOneByte(fd, &first) && (first == 0x1B || first >= 0xC0)) drainKeyTail(fd);
  }

  // The terminal is given back with stops and continues held, so that none comes in between.
  sigset_t jobSignals;
  sigset_t before;
  sigemptyset(&jobSignals);
  for (int sig : kStoppingSignals) sigaddset(&jobSignals, sig);
  sigaddset(&jobSignals, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &jobSignals, &before);
  if (gHold == kHeldRaw) setSettings(fd, gSavedSettings);
  gHold = kNotHeld;
  forEachHandled([&](int sig, const struct sigaction&) { ::sigaction(sig, &previous[sig], nullptr); });
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  gTerminalFd = -1;
  ::close(fd);
}

}  // namespace pelkavorsin::sys
