// A line of progress on the terminal for the pack commands that can run for
// a while (a saver of a gigabyte takes half a minute): shown only when
// stderr is a terminal and the work has taken more than about a second, so
// scripts and pipes see nothing extra.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tools {

class Progress {
 public:
  // what: "pictures checked", "members", ...; total: how many there are.
  Progress(std::string what, std::int64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // done of total finished; bytes, when not negative, written so far;
  // total, when not negative, replaces the total given at the start.
  void Update(std::int64_t done, std::int64_t bytes = -1, std::int64_t total = -1);
  // Erases the line, if one is shown, before other output to the terminal;
  // the next Update draws it again.
  void Clear();
  // Erases the line and shows no more.
  void Finish();

 private:
  std::string what_;
  std::int64_t total_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace tools
