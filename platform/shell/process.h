// Running other programs the safe way: started with an argument vector and
// never through a shell, so nothing in an argument is ever read as a
// command. The desktop's helpers (gsettings, xfconf-query, the web opener)
// are found in PATH's absolute directories only. Also the process's own
// environment, which the programs it starts inherit.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// name's full path from the absolute entries of $PATH (an empty or relative
// entry would run whatever lies in the current directory); nullopt when
// there is no such executable.
std::optional<std::string> FindProgram(const std::string& name);

struct ProgramResult {
  bool started = false;
  int exitCode = -1;   // -1: killed, or ended by a signal
  std::string output;  // standard output, when asked for
};

// Runs argv[0] (found by FindProgram) with argv, standard input from
// /dev/null, standard error inherited, and waits for it. Standard output is
// collected when captureOutput, else discarded. A program that has not
// ended after timeout is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv, bool captureOutput,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs argv[0] (a path; on Linux also a name FindProgram finds) with argv,
// standard input from nowhere, standard output and standard error into the
// files outPath and errPath (created or emptied; they may be one file), and
// waits for it. A program that has not ended after timeout is killed. On
// Windows it runs without a console of its own.
ProgramResult RunProgramToFiles(const std::vector<std::string>& argv, const std::string& outPath,
                                const std::string& errPath,
                                std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Starts argv[0] (a path, or a name FindProgram finds) with argv and does
// not wait: it runs in a session of its own, with nothing of ours but the
// standard descriptors, and outlives us. nullopt once it runs; else why
// not. Linux only.
std::optional<std::string> StartProgram(const std::vector<std::string>& argv);

// Sets or removes a variable of this process's environment (UTF-8 on every
// system), for itself and the programs it starts from then on.
void SetProcessEnvironment(const std::string& name, const std::string& value);
void RemoveProcessEnvironment(const std::string& name);

// While one lives, SIGTERM and SIGINT (how a screen-saver host and a
// terminal end us) wait instead of ending the process on the spot, so that
// work begun before the program's own handlers exist is not cut off with a
// temporary file half written; one that came meanwhile is delivered when
// it ends, to whatever handles it by then. Made and ended on the main
// thread; threads started meanwhile keep them held for good, which leaves
// them to the main thread. Nothing on Windows.
class HeldTerminationSignals {
 public:
  HeldTerminationSignals();
  ~HeldTerminationSignals();
  HeldTerminationSignals(const HeldTerminationSignals&) = delete;
  HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace shell
