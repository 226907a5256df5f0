// A private X server for a GUI test: Xvfb on a free display number, ready
// to accept connections when the constructor returns, named in DISPLAY for
// this process and the children it starts, and stopped at destruction.
// What the server prints goes to a file of its own, removed with it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/process.h"

namespace testsupport {

class Xvfb {
 public:
  // A screen of width x height at depth 24. Throws std::runtime_error when
  // no server could be started.
  Xvfb(int width, int height);
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // Stops the server and puts DISPLAY back as it was.
  ~Xvfb();

  // Whether the server has ended on its own, at once or within timeout: it
  // crashed, or something else stopped it, which breaks every client's
  // connection ("I/O error"). If so, says on stderr how it ended and what
  // it printed (once; destruction says it too when nobody asked).
  bool EndedWithin(std::chrono::milliseconds timeout);

  int DisplayNumber() const { return display_; }
  // ":N", as DISPLAY names it.
  std::string DisplayName() const { return std::string(":").append(std::to_string(display_)); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool TryStart(int display);

  int width_;
  int height_;
  int display_ = -1;
  std::unique_ptr<ChildProcess> server_;
  std::string log_;  // the server's output
  bool reported_ = false;
  std::optional<std::string> oldDisplay_;
};

}  // namespace testsupport
