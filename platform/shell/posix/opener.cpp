// Opening web addresses on Linux: the detached start of xdg-open for an
// address that passed the check of webaddress.h.
#include "platform/shell/webaddress.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/shell/process.h"

extern char** environ;

namespace shell {
namespace {

// In the grandchild, between fork and exec, where only async-signal-safe
// calls are allowed: the opened program starts with default signal
// handling, nothing blocked, and none of our descriptors but the standard
// three. The error pipe closes itself on a successful exec.
[[noreturn]] void ExecOpener(const char* program, char* const argv[], int errorPipe) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaults, nullptr);

  if (errorPipe != 3) {
    if (::dup3(errorPipe, 3, O_CLOEXEC) < 0) ::_exit(127);
    errorPipe = 3;
  }
  ::close_range(4, ~0u, 0);

  ::execve(program, argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

// Starts program with argv in a new session, detached: the child in between
// exits at once and is reaped here, so the opener's own end is collected by
// init and no zombie and no SIGCHLD handler are ever ours. Returns 0 or the
// errno of the failed step.
int SpawnDetached(const std::string& program, const std::string& argument) {
  std::string argv0 = "xdg-open";
  std::string argv1 = argument;
  char* argv[] = {argv0.data(), argv1.data(), nullptr};

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return error;
  }
  if (middle == 0) {
    ::close(pipeFds[0]);
    ::setsid();  // the browser outlives the saver and its terminal
    const pid_t opener = ::fork();
    if (opener == 0) ExecOpener(program.c_str(), argv, pipeFds[1]);
    if (opener < 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &error, sizeof error);
    }
    ::_exit(0);
  }

  ::close(pipeFds[1]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  // End of file once exec has closed the grandchild's copy and the middle
  // child is gone; an int before that is the errno of a failed step.
  int error = 0;
  ssize_t got;
  while ((got = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(pipeFds[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::optional<std::string> LaunchWebAddress(const std::string& address) {
  const std::optional<std::string> opener = FindProgram("xdg-open");
  if (!opener) return "xdg-open is not installed";
  if (const int error = SpawnDetached(*opener, address); error != 0) {
    return "starting " + *opener + " failed: " + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace shell
