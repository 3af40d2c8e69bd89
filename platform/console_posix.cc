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

// The terminal's settings while the wait has changed them, for the signal handler.
int gTerminalFd = -1;
struct termios gSavedSettings;

extern "C" void restoreTerminalAndDie(int sig) {
  if (gTerminalFd >= 0) ::tcsetattr(gTerminalFd, TCSANOW, &gSavedSettings);
  // Nothing is left to do if these fail: the process is on its way out.
  (void)::signal(sig, SIG_DFL);
  (void)::raise(sig);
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

void prepareStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    int filler = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (filler >= 0 && filler != fd) ::close(filler);
  }
}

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
  struct sigaction restore = {};
  restore.sa_handler = restoreTerminalAndDie;
  // While one handler runs, the others wait: the first signal decides how the program ends.
  sigfillset(&restore.sa_mask);
  // A signal the caller ignores (nohup, a background job) stays ignored: it ends nothing, so
  // there is nothing to put back for it.
  struct sigaction previous[NSIG];
  forEachEndingSignal([&](int sig) {
    ::sigaction(sig, nullptr, &previous[sig]);
    if (previous[sig].sa_handler != SIG_IGN) ::sigaction(sig, &restore, nullptr);
  });

  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) == 0) {
    unsigned char first;
    if (readOneByte(fd, &first) && (first == 0x1B || first >= 0xC0)) drainKeyTail(fd);
    ::tcsetattr(fd, TCSANOW, &saved);
  }

  forEachEndingSignal([&](int sig) { ::sigaction(sig, &previous[sig], nullptr); });
  gTerminalFd = -1;
  ::close(fd);
}

}  // namespace pelkavorsin::sys
