/*
 * Finds helpers in PATH's absolute directories and runs one to its end with posix_spawn, with
 * input from /dev/null and output piped back or discarded. One deadline covers both draining the
 * pipe and waiting; past it, the program is killed with SIGKILL and reaped. started turns true
 * only once spawning succeeds.
 */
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
#include <string_view>

extern char** environ;

namespace shell {

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  // The <= also visits the empty entry after a trailing colon, as in "/bin:", which the next test
  // skips.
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

ProgramResult RunProgram(const std::vector<std::string>& argv, bool captureOutput,
                         std::chrono::milliseconds timeout) {
  ProgramResult result;
  if (argv.empty()) return result;
  const std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) return result;

  int out[2] = {-1, -1};
  // The read end stays close-on-exec; the dup2 onto descriptor 1 gives the child a copy without
  // that flag.
  if (captureOutput && ::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  // The program starts with default signal handling and nothing blocked,
  // whatever the saver has set up for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these flags, posix_spawn ignores the default and mask sets above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  std::vector<std::string> copies(argv);
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program->c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Our write end must go, or the pipe never reaches end of file and reading lasts until the
  // deadline.
  if (captureOutput) ::close(out[1]);
  if (error != 0) {
    if (captureOutput) ::close(out[0]);
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Clamped at 0, since a negative poll timeout would wait forever.
  const auto left = [&] {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, ms.count()));
  };
  bool timedOut = false;
  if (captureOutput) {
    char buffer[4096];
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, left());
      if (ready < 0 && errno == EINTR) continue;
      // A poll error other than EINTR is handled like the deadline: the program is killed.
      if (ready <= 0) {
        timedOut = true;
        break;
      }
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of file or a read error stops reading. Output past 1 MiB (1 << 20) is still read but
      // dropped, so the program never stalls on a full pipe.
      if (n <= 0) break;
      // A helper's answer is a few lines; more is not worth keeping.
      if (result.output.size() < (1u << 20)) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
  }
  // Polls every 5 ms (usleep 5000) instead of blocking, so the deadline is kept.
  int status = 0;
  while (!timedOut) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (left() == 0) {
      timedOut = true;
      break;
    }
    ::usleep(5000);
  }
  if (timedOut) {
    ::kill(pid, SIGKILL);
    // The blocking wait reaps the killed program so it leaves no zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  // A death by signal leaves exitCode at -1; exit(3) gives 3.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace shell
