// Start-up: from exec of a saver to its first picture on a 1920x1080
// screen, for one 6000 x 4000 photo-like JPEG shown with Resize, against
// djpeg decoding the same file at 1/2 scale to /dev/null. The picture counts
// as shown when three pixels of the screen hold its colours there. Both are
// timed as whole processes in the same run, each the median of seven; the
// saver should stay within 2x of djpeg. player_cpu is the saver's own CPU
// time until its picture showed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/player.h"
#include "bench/ratio_reporter.h"
#include "bench/x11probe.h"
#include "slideshow/compose.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kPictureW = 6000, kPictureH = 4000;
constexpr int kRuns = 7;
constexpr int kTolerance = 40;
constexpr double kPi = 3.14159265358979323846;

// Slow waves of colour in the mid range, far from the black and white of
// an empty screen; the grain on top of them is what makes it cost what a
// photograph costs to decode.
raster::Pixel Smooth(int x, int y) {
  const auto channel = [](double v) { return static_cast<raster::Pixel>(std::lround(128 + 70 * v)); };
  const raster::Pixel r = channel(std::sin(x * 2 * kPi / 1500 + 0.5) * std::cos(y * 2 * kPi / 1100));
  const raster::Pixel g = channel(std::sin((x + y) * 2 * kPi / 2300));
  const raster::Pixel b = channel(std::cos(x * 2 * kPi / 1900 - y * 2 * kPi / 1300));
  return 0xff000000u | (r << 16) | (g << 8) | b;
}

raster::Bitmap Photo() {
  raster::Bitmap b(kPictureW, kPictureH);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kPictureH; ++y) {
    raster::Pixel* row = b.Row(y);
    for (int x = 0; x < kPictureW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;  // -8..7
      const raster::Pixel p = Smooth(x, y);
      raster::Pixel out = 0xff000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((p >> shift) & 0xff) + grain;
        out |= static_cast<raster::Pixel>(c) << shift;
      }
      row[x] = out;
    }
  }
  return b;
}

// Where the picture's colours must show once it is up.
std::vector<bench::ExpectedPixel> ExpectedPixels() {
  const raster::Rect place =
      slidesaver::FitRect(slidesaver::FitMode::Resize, kScreenW, kScreenH, kPictureW, kPictureH);
  std::vector<bench::ExpectedPixel> pixels;
  for (const raster::Point at :
       {raster::Point{kScreenW / 2, kScreenH / 2}, raster::Point{400, 300}, raster::Point{1500, 800}}) {
    const int px = (at.x - place.left) * kPictureW / place.Width();
    const int py = (at.y - place.top) * kPictureH / place.Height();
    pixels.push_back({at.x, at.y, Smooth(px, py)});
  }
  return pixels;
}

struct Setup {
  bench::WorkDirectory work;
  std::string photo = work / "photo.jpg";
  std::string saver = work / "photo.scr";
  std::vector<bench::ExpectedPixel> expected = ExpectedPixels();
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One saver from exec to its picture on screen; the player's CPU time by
// then in *cpu. It is ended, and its window gone, before this returns.
double SaverRun(const Setup& s, bench::ScreenProbe& probe, double* cpu) {
  bench::WorkDirectory home;
  const auto start = std::chrono::steady_clock::now();
  bench::SaverProcess saver(s.saver, home.Path());
  const bool shown = bench::WaitForPixels(probe, s.expected, kTolerance, std::chrono::seconds(60), &saver);
  const double seconds = SecondsSince(start);
  if (cpu) *cpu = bench::CpuSeconds(saver.Pid());
  saver.Stop();
  if (!shown) throw std::runtime_error("the saver's picture never showed");
  // The next run must not find this one's picture.
  for (int i = 0;
       i < 1000 && bench::WaitForPixels(probe, s.expected, kTolerance, std::chrono::milliseconds(0)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return seconds;
}

double DjpegRun(const Setup& s) {
  const auto start = std::chrono::steady_clock::now();
  testsupport::ChildProcess djpeg({"djpeg", "-scale", "1/2", "-outfile", "/dev/null", s.photo});
  const std::optional<int> status = djpeg.Wait(std::chrono::seconds(60));
  const double seconds = SecondsSince(start);
  if (!status || *status != 0) throw std::runtime_error("djpeg failed");
  return seconds;
}

void BM_SaverFirstPicture(benchmark::State& state, const Setup* s, bench::ScreenProbe* probe) {
  double cpu = 0;
  for (auto _ : state) {
    try {
      state.SetIterationTime(SaverRun(*s, *probe, &cpu));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  state.counters["player_cpu_ms"] = cpu * 1000;
}

void BM_Djpeg(benchmark::State& state, const Setup* s) {
  for (auto _ : state) {
    try {
      state.SetIterationTime(DjpegRun(*s));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}

void Repeated(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)->Unit(
      benchmark::kMillisecond);
}

int Run(int argc, char** argv) {
  testsupport::Xvfb xvfb(kScreenW, kScreenH);
  Setup s;
  bench::WriteJpeg(Photo(), s.photo, 90);
  bench::PackSaver(s.saver, {"--resize", "--seconds", "30"}, {s.photo});
  bench::ScreenProbe probe;
  // Untimed once each, so that every timed run finds the files and the
  // libraries in the page cache.
  SaverRun(s, probe, nullptr);
  DjpegRun(s);

  Repeated(benchmark::RegisterBenchmark("BM_SaverFirstPicture", BM_SaverFirstPicture, &s, &probe));
  Repeated(benchmark::RegisterBenchmark("BM_Djpeg", BM_Djpeg, &s));
  const std::string suffix = "/iterations:1/repeats:" + std::to_string(kRuns) + "/manual_time_median";
  return bench::RunWithRatios(argc, argv, {{"BM_SaverFirstPicture" + suffix, "BM_Djpeg" + suffix, 2.0}});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // --write-saver=DIR: only make DIR/photo.jpg and DIR/photo.scr, to
    // profile the saver by hand.
    if (argc == 2 && std::string(argv[1]).starts_with("--write-saver=")) {
      const std::string dir = std::string(argv[1]).substr(14);
      bench::WriteJpeg(Photo(), dir + "/photo.jpg", 90);
      bench::PackSaver(dir + "/photo.scr", {"--resize", "--seconds", "30"}, {dir + "/photo.jpg"});
      return 0;
    }
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return 1;
  }
}
