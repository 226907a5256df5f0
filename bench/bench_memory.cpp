// The player's memory, from VmHWM (the peak resident set) in its /proc
// status, with every saver at one picture a second, plain copies, on a
// 1920x1080 Xvfb:
//   bench_memory              a saver of 2000 small pictures against one of
//                             10, each watched for 5 s after its first
//                             picture showed: within 10 MB of each other;
//   bench_memory --changes=N  one saver of 10 pictures, its peak after 10
//                             and after N picture changes, each change seen
//                             on screen: within 5 MB (takes about N s);
//   bench_memory --4k         a saver of 20 pictures fitted (--resize) to a
//                             3840x2160 screen with transitions, one of them
//                             a 6000x4000 JPEG: its peak over 20 changes, at
//                             most 200 MB.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench/player.h"
#include "bench/x11probe.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kWidth4k = 3840, kHeight4k = 2160;
constexpr int kTolerance = 24;

// Picture i's colour: neighbours in the sequence always differ, and no two
// of the first ten are alike.
raster::COLORREF PictureColor(int i) {
  static const raster::COLORREF first[] = {
      raster::RGB(200, 40, 40),  raster::RGB(40, 160, 60),  raster::RGB(40, 60, 200),  raster::RGB(220, 200, 40),
      raster::RGB(160, 40, 180), raster::RGB(40, 190, 190), raster::RGB(230, 130, 30), raster::RGB(120, 120, 120),
      raster::RGB(90, 50, 20),   raster::RGB(150, 210, 120)};
  return first[i % 10];
}

// A saver of count 160x120 pictures of their own colours, one a second,
// stretched, with plain copies between them.
std::string MakeSaver(const bench::WorkDirectory& work, int count) {
  std::vector<std::string> pictures;
  for (int i = 0; i < count; ++i) {
    const std::string path = work / ("p" + std::to_string(i) + ".jpg");
    bench::WriteJpeg(bench::Flat(160, 120, PictureColor(i)), path);
    pictures.push_back(path);
  }
  const std::string saver = work / ("saver" + std::to_string(count) + ".scr");
  bench::PackSaver(saver, {"--seconds", "1", "--stretch", "--effects", "none"}, pictures);
  return saver;
}

double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

bench::ExpectedPixel Centre(raster::COLORREF color) {
  return {kWidth / 2, kHeight / 2, raster::PixelFromColor(color)};
}

// The peak of a saver of count pictures, 5 s after its first picture.
long PeakWithPictures(bench::ScreenProbe& probe, int count) {
  bench::WorkDirectory work;
  const std::string saver = MakeSaver(work, count);
  bench::SaverProcess player(saver, work.Path());
  if (!bench::WaitForPixels(probe, {Centre(PictureColor(0))}, kTolerance, std::chrono::seconds(30),
                            &player)) {
    throw std::runtime_error("the first picture never showed; see " + work.Path() + "/output.log");
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long peak = bench::StatusKb(player.Pid(), "VmHWM");
  if (!player.Running()) throw std::runtime_error("the saver ended early");
  player.Stop();
  return peak;
}

int ComparePictureCounts() {
  bench::ScreenProbe probe;
  const long few = PeakWithPictures(probe, 10);
  const long many = PeakWithPictures(probe, 2000);
  bench::PrintFigure("peak RSS, saver of 10 pictures", Mb(few), "MB", 0);
  bench::PrintFigure("peak RSS, saver of 2000 pictures", Mb(many), "MB", 0);
  bench::PrintFigure("peak RSS, 2000 pictures over 10", Mb(many - few), "MB", 10.0);
  return 0;
}

int CountChanges(int changes) {
  bench::ScreenProbe probe;
  bench::WorkDirectory work;
  const std::string saver = MakeSaver(work, 10);
  bench::SaverProcess player(saver, work.Path());
  if (!bench::WaitForPixels(probe, {Centre(PictureColor(0))}, kTolerance, std::chrono::seconds(30),
                            &player)) {
    throw std::runtime_error("the first picture never showed; see " + work.Path() + "/output.log");
  }
  // Pictures come in order; a change is the next one's colour at the centre.
  long peakAt10 = 0, rssAt10 = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int seen = 1; seen <= changes; ++seen) {
    if (!bench::WaitForPixels(probe, {Centre(PictureColor(seen))}, kTolerance, std::chrono::seconds(10),
                              &player)) {
      throw std::runtime_error("picture change " + std::to_string(seen) + " never came");
    }
    if (seen == 10) {
      peakAt10 = bench::StatusKb(player.Pid(), "VmHWM");
      rssAt10 = bench::StatusKb(player.Pid(), "VmRSS");
    }
  }
  const long peak = bench::StatusKb(player.Pid(), "VmHWM"), rss = bench::StatusKb(player.Pid(), "VmRSS");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  player.Stop();
  std::printf("%d picture changes in %.0f s\n", changes, seconds);
  bench::PrintFigure("peak RSS after 10 changes", Mb(peakAt10), "MB", 0);
  bench::PrintFigure("peak RSS after " + std::to_string(changes) + " changes", Mb(peak), "MB", 0);
  bench::PrintFigure("RSS after 10 changes", Mb(rssAt10), "MB", 0);
  bench::PrintFigure("RSS after " + std::to_string(changes) + " changes", Mb(rss), "MB", 0);
  bench::PrintFigure("peak RSS growth, 10 to " + std::to_string(changes) + " changes", Mb(peak - peakAt10),
                     "MB", 5.0);
  return 0;
}

// 20 pictures at 3840x2160, the third a 6000x4000 photograph's size, each
// change seen on screen.
int PeakAt4k() {
  constexpr int kPictures = 20;
  bench::ScreenProbe probe;
  bench::WorkDirectory work;
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) {
    const std::string path = work / ("p" + std::to_string(i) + ".jpg");
    const bool photo = i == 2;
    bench::WriteJpeg(bench::Flat(photo ? 6000 : 1920, photo ? 4000 : 1080, PictureColor(i)), path);
    pictures.push_back(path);
  }
  const std::string saver = work / "saver4k.scr";
  bench::PackSaver(
      saver, {"--seconds", "1", "--resize", "--effects", "1-108", "--speed", "10", "--no-preview"}, pictures);
  bench::SaverProcess player(saver, work.Path());
  // Full screen pictures of 16:9 cover the centre; the photograph's 3:2 does too.
  auto centre = [](int i) {
    return bench::ExpectedPixel{kWidth4k / 2, kHeight4k / 2, raster::PixelFromColor(PictureColor(i))};
  };
  if (!bench::WaitForPixels(probe, {centre(0)}, kTolerance, std::chrono::seconds(60), &player)) {
    throw std::runtime_error("the first picture never showed; see " + work.Path() + "/output.log");
  }
  for (int seen = 1; seen <= kPictures; ++seen) {
    if (!bench::WaitForPixels(probe, {centre(seen % kPictures)}, kTolerance, std::chrono::seconds(30),
                              &player)) {
      throw std::runtime_error("picture change " + std::to_string(seen) + " never came");
    }
  }
  const long peak = bench::StatusKb(player.Pid(), "VmHWM"), rss = bench::StatusKb(player.Pid(), "VmRSS");
  player.Stop();
  bench::PrintFigure("RSS at 3840x2160 after 20 changes", Mb(rss), "MB", 0);
  bench::PrintFigure("peak RSS at 3840x2160, 20 changes with a 6000x4000 JPEG", Mb(peak), "MB", 200.0);
  return 0;
}

int Run(int argc, char** argv) {
  int changes = 0;
  bool at4k = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--changes=")) {
      changes = std::atoi(arg.c_str() + 10);
    } else if (arg == "--4k") {
      at4k = true;
    } else {
      std::fprintf(stderr, "usage: bench_memory [--changes=N | --4k]\n");
      return 2;
    }
  }
  if (at4k) {
    testsupport::Xvfb xvfb(kWidth4k, kHeight4k);
    return PeakAt4k();
  }
  testsupport::Xvfb xvfb(kWidth, kHeight);
  if (changes > 10) return CountChanges(changes);
  return ComparePictureCounts();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_memory: %s\n", e.what());
    return 1;
  }
}
