// Running helper programs of the desktop (gsettings, xfconf-query, the web
// opener) the safe way: found in PATH's absolute directories only, started
// with an argument vector and never through a shell, so nothing in an
// argument is ever read as a command.
#pragma once

#include <chrono>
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
  int exitCode = -1;  // -1: killed, or ended by a signal
  std::string output;  // standard output, when asked for
};

// Runs argv[0] (found by FindProgram) with argv, standard input from
// /dev/null, standard error inherited, and waits for it. Standard output is
// collected when captureOutput, else discarded. A program that has not
// ended after timeout is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv, bool captureOutput,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace shell
