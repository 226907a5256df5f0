// The player as a user's session runs it, for the benchmarks that watch it
// from outside: savers made by slidesaver-pack from pictures made here, the
// saver started full screen on the current X server with user directories
// of its own, and its pictures found on screen by a few pixels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/proc.h"
#include "bench/x11probe.h"
#include "raster/raster.h"
#include "tests/support/process.h"

namespace bench {

// A fresh directory under /tmp, removed with its contents at destruction.
class WorkDirectory {
 public:
  WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  ~WorkDirectory();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A picture of one colour.
raster::Bitmap Flat(int width, int height, raster::COLORREF color);
// Writes bitmap as a JPEG file; throws when it cannot.
void WriteJpeg(const raster::Bitmap& bitmap, const std::string& path, int quality = 90);

// slidesaver-pack create -o out --player <player> options... pictures...,
// with the player this tree builds when player is empty; throws
// std::runtime_error when it fails.
void PackSaver(const std::string& out, const std::vector<std::string>& options,
               const std::vector<std::string>& pictures, const std::string& player = "");

// A saver running full screen (/s) on DISPLAY, with its temporary, settings
// and log directories under home, SDL's dummy audio driver, and its output
// in home/output.log. Ended (and reaped) at destruction.
class SaverProcess {
 public:
  SaverProcess(const std::string& saver, const std::string& home);
  pid_t Pid() const { return process_->Pid(); }
  bool Running() { return process_->Running(); }
  // Asks it to end as the session would (SIGTERM) and waits.
  void Stop();

 private:
  std::unique_ptr<testsupport::ChildProcess> process_;
};

struct ExpectedPixel {
  int x, y;
  raster::Pixel color;
};

// Polls the screen until every pixel shows its colour within tolerance per
// channel. False when timeout passes first or saver (if given) ends.
bool WaitForPixels(ScreenProbe& probe, const std::vector<ExpectedPixel>& pixels, int tolerance,
                   std::chrono::milliseconds timeout, SaverProcess* saver = nullptr);

// One line of a benchmark's figures: name, value and unit, and the goal the
// value should stay at or below (0: none, shown only).
void PrintFigure(const std::string& name, double value, const std::string& unit, double goal);

}  // namespace bench
