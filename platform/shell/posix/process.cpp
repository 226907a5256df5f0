#include "platform/shell/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace shell {

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

// Starts program with argv and the descriptors actions sets up, with
// default signal handling and nothing blocked, whatever this process has
// set up for itself; -1 when it cannot be started.
pid_t Spawn(const std::string& program, const std::vector<std::string>& argv,
            const posix_spawn_file_actions_t& actions) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, ms.count()));
}

// Waits for pid until deadline, then kills it; with timedOut it is killed
// at once. Its exit code, -1 when it was killed or ended by a signal.
int Reap(pid_t pid, Clock::time_point deadline, bool timedOut) {
  int status = 0;
  while (!timedOut) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    timedOut = MillisecondsLeft(deadline) == 0;
    if (!timedOut) ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, bool captureOutput,
                         std::chrono::milliseconds timeout) {
  ProgramResult result;
  if (argv.empty()) return result;
  const std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) return result;

  int out[2] = {-1, -1};
  if (captureOutput && ::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  const pid_t pid = Spawn(*program, argv, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) ::close(out[1]);
  if (pid < 0) {
    if (captureOutput) ::close(out[0]);
    return result;
  }
  result.started = true;

  const auto deadline = Clock::now() + timeout;
  bool timedOut = false;
  if (captureOutput) {
    char buffer[4096];
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        timedOut = true;
        break;
      }
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // A helper's answer is a few lines; more is not worth keeping.
      if (result.output.size() < (1u << 20)) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
  }
  result.exitCode = Reap(pid, deadline, timedOut);
  return result;
}

ProgramResult RunProgramToFiles(const std::vector<std::string>& argv, const std::string& outPath,
                                const std::string& errPath, std::chrono::milliseconds timeout) {
  ProgramResult result;
  if (argv.empty()) return result;
  const std::optional<std::string> program =
      argv[0].find('/') != std::string::npos ? std::optional<std::string>(argv[0]) : FindProgram(argv[0]);
  if (!program) return result;
  constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), kCreate, 0600);
  if (errPath == outPath) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), kCreate, 0600);
  }
  const pid_t pid = Spawn(*program, argv, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return result;
  result.started = true;
  result.exitCode = Reap(pid, Clock::now() + timeout, false);
  return result;
}

namespace {

// In the grandchild, between fork and exec, where only async-signal-safe
// calls are allowed: the program starts with default signal
// handling, nothing blocked, and none of our descriptors but the standard
// three. The error pipe closes itself on a successful exec.
[[noreturn]] void ExecDetached(const char* program, char* const argv[], int errorPipe) {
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
// exits at once and is reaped here, so the started program's own end is
// collected by init and no zombie and no SIGCHLD handler are ever ours.
// Returns 0 or the errno of the failed step.
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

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
    ::setsid();  // it outlives us and our terminal
    const pid_t child = ::fork();
    if (child == 0) ExecDetached(program.c_str(), argv.data(), pipeFds[1]);
    if (child < 0) {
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

std::optional<std::string> StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return "nothing to start";
  const std::optional<std::string> program =
      argv[0].find('/') != std::string::npos ? std::optional<std::string>(argv[0]) : FindProgram(argv[0]);
  if (!program) return "cannot find " + argv[0];
  if (const int error = SpawnDetached(*program, argv); error != 0) return std::strerror(error);
  return std::nullopt;
}

void SetProcessEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void RemoveProcessEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

struct HeldTerminationSignals::Saved {
  sigset_t mask;
};

HeldTerminationSignals::HeldTerminationSignals() : saved_(std::make_unique<Saved>()) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGINT);
  pthread_sigmask(SIG_BLOCK, &held, &saved_->mask);
}

HeldTerminationSignals::~HeldTerminationSignals() { pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr); }

}  // namespace shell
