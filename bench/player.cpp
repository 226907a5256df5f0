/*
 * Helpers that run a packed saver as a separate process and judge it from the screen.
 * WorkDirectory gives a temporary directory, WriteJpeg and PackSaver turn a bitmap into a JPEG
 * file and then into a saver built by the external pack tool, and SaverProcess starts that saver
 * with user directories of its own. WaitForPixels polls a ScreenProbe until chosen pixels match.
 * PrintFigure writes one result line against a goal.
 */
#include "bench/player.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/pictures/picture.h"
#include "platform/shell/files.h"

namespace bench {

WorkDirectory::WorkDirectory() {
  // mkdtemp fills the X's of this buffer in place, so the buffer holds the created path
  // afterwards.
  char pattern[] = "/tmp/slidesaver-bench-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

WorkDirectory::~WorkDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

raster::Bitmap Flat(int width, int height, raster::COLORREF color) {
  return raster::Bitmap(width, height, raster::PixelFromColor(color));
}

void WriteJpeg(const raster::Bitmap& bitmap, const std::string& path, int quality) {
  const std::vector<unsigned char> bytes = pictures::EncodeJpeg(bitmap, quality);
  shell::File f = shell::File::CreateNoFollow(path);
  f.Write(bytes.data(), bytes.size());
  f.Close();
}

void PackSaver(const std::string& out, const std::vector<std::string>& options,
               const std::vector<std::string>& pictures, const std::string& player) {
  // Options go before the picture paths, and an empty player falls back to the SLIDESAVER_PLAYER
  // build macro.
  std::vector<std::string> argv{
      SLIDESAVER_PACK, "create", "-o", out, "--player", player.empty() ? SLIDESAVER_PLAYER : player};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), pictures.begin(), pictures.end());
  testsupport::ChildProcess::Options quiet;
  quiet.outputPath = out + ".log";
  testsupport::ChildProcess pack(argv, quiet);
  const std::optional<int> status = pack.Wait(std::chrono::minutes(2));
  if (!status || *status != 0) throw std::runtime_error("slidesaver-pack failed; see " + quiet.outputPath);
}

SaverProcess::SaverProcess(const std::string& saver, const std::string& home) {
  std::vector<std::string> env = testsupport::CurrentEnvironment();
  // Every listed XDG directory points at home, so runs read and write no settings of the real
  // user.
  for (const char* name :
       {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    env = testsupport::WithVariable(env, name, home);
  }
  env = testsupport::WithVariable(env, "SDL_AUDIODRIVER", "dummy");
  env = testsupport::WithVariable(env, "QT_QPA_PLATFORM", "xcb");
  testsupport::ChildProcess::Options options;
  options.environment = std::move(env);
  options.outputPath = home + "/output.log";
  process_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{saver, "/s"}, options);
}

void SaverProcess::Stop() {
  // SIGTERM first, then SIGKILL only if the process has not ended within 10 seconds.
  if (!process_->Running()) return;
  process_->Signal(SIGTERM);
  if (!process_->Wait(std::chrono::seconds(10))) {
    process_->Signal(SIGKILL);
    process_->Wait(std::chrono::seconds(10));
  }
}

bool WaitForPixels(ScreenProbe& probe, const std::vector<ExpectedPixel>& pixels, int tolerance,
                   std::chrono::milliseconds timeout, SaverProcess* saver) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Pixels are checked before the deadline, so a zero timeout still probes once: bench_startup
    // relies on this to see whether the last picture is still up.
    const bool all = std::all_of(pixels.begin(), pixels.end(), [&](const ExpectedPixel& p) {
      return Near(probe.At(p.x, p.y), p.color, tolerance);
    });
    if (all) return true;
    if (std::chrono::steady_clock::now() > deadline || (saver && !saver->Running())) return false;
    // Often enough to see a picture within a frame of its arrival, rarely
    // enough that the X server hardly notices.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PrintFigure(const std::string& name, double value, const std::string& unit, double goal) {
  // A value equal to the goal counts as ok, and fflush lets each line appear at once through a
  // pipe.
  if (goal <= 0) {
    std::printf("%-58s %10.2f %-4s\n", name.c_str(), value, unit.c_str());
  } else {
    std::printf("%-58s %10.2f %-4s goal %6.1f %s\n", name.c_str(), value, unit.c_str(), goal,
                value <= goal ? "ok" : "OVER GOAL");
  }
  std::fflush(stdout);
}

}  // namespace bench
