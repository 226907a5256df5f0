/*
 * Starts programs for the tests with posix_spawn and follows them until they end.
 * CurrentEnvironment and WithVariable build NAME=value lists for Options::environment, where an
 * empty list means the child inherits this process's environment. Reap is the one place that calls
 * waitpid and stores the outcome in status_, which Running, Wait, Signal and the destructor
 * consult.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// The pointers borrow from strings and stay valid only while those strings live unchanged. The
// trailing null ends the list, as the spawn calls require.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  return environment;
}

std::vector<std::string> WithVariable(std::vector<std::string> environment, const std::string& name,
                                      const std::string& value) {
  const std::string prefix = name + "=";
  // The '=' in the prefix spares similar names. For name A, A=1 and any duplicate A= entries go,
  // AB=2 stays, and the new entry is appended last.
  std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
  environment.push_back(prefix + value);
  return environment;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!options.outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Stderr becomes a copy of the file's stdout descriptor, so both streams land in one file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // The child starts with default signal handling, whatever this process
  // (a Qt application catching SIGTERM, say) has installed.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  // Every signal returns to its default action and none is blocked. The flags below are what make
  // the spawn apply these two settings.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const std::vector<std::string> environment =
      options.environment.empty() ? CurrentEnvironment() : options.environment;
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  // A bare name is looked up on PATH, while anything with a slash is used as the path itself.
  const int error = argv[0].find('/') == std::string::npos
                        ? posix_spawnp(&pid_, argv[0].c_str(), &actions, &attributes, args.data(), env.data())
                        : posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
}

// A child still unreaped is killed with SIGKILL and reaped with a blocking wait, so it never
// outlives its object as a zombie.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
}

bool ChildProcess::Reap(bool block) {
  if (status_) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, a child still running gives 0 and a failure gives -1; both leave status_ unset.
  if (result != pid_) return false;
  // This is the exit status after a normal exit and the negated signal number otherwise, so a
  // child killed by SIGKILL gives -9.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

bool ChildProcess::Running() { return !Reap(false); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// Once the child is reaped, its pid may belong to another process, so no signal is sent and false
// is returned.
bool ChildProcess::Signal(int signal) { return !status_ && kill(pid_, signal) == 0; }

}  // namespace testsupport
