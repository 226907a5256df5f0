// Child processes for tests: started with posix_spawn and a chosen
// environment, waited for with a timeout, signalled, and killed if a test
// leaves them running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// This process's environment as NAME=VALUE strings.
std::vector<std::string> CurrentEnvironment();
// environment with NAME set to value (replaced or added).
std::vector<std::string> WithVariable(std::vector<std::string> environment, const std::string& name,
                                      const std::string& value);

class ChildProcess {
 public:
  struct Options {
    // The child's whole environment; empty: this process's.
    std::vector<std::string> environment;
    // Where stdout and stderr go (created or truncated); empty: inherited.
    std::string outputPath;
  };

  // argv[0] is looked up in PATH unless it contains a slash. Throws
  // std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills a child that still runs, and reaps it.
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit code, or minus the number of the signal that ended the child;
  // nothing when it still runs after timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Signal(int signal);

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testsupport
