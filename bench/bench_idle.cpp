// The saver at rest: with one picture on screen and the next 30 seconds
// away, the player should use under 1% of one core, measured from its
// /proc CPU time over 10 seconds once the first picture is up. The X
// server's share over the same time is shown too: a repaint loop shows
// there first.
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "bench/player.h"
#include "bench/x11probe.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kWindow = std::chrono::seconds(10);

int Run() {
  testsupport::Xvfb xvfb(kWidth, kHeight);
  bench::WorkDirectory work;
  const raster::COLORREF first = raster::RGB(200, 40, 40), second = raster::RGB(40, 60, 200);
  bench::WriteJpeg(bench::Flat(320, 240, first), work / "first.jpg");
  bench::WriteJpeg(bench::Flat(320, 240, second), work / "second.jpg");
  bench::PackSaver(work / "idle.scr", {"--seconds", "30", "--stretch"},
                   {work / "first.jpg", work / "second.jpg"});

  bench::ScreenProbe probe;
  bench::SaverProcess saver(work / "idle.scr", work.Path());
  const std::vector<bench::ExpectedPixel> shown{{kWidth / 2, kHeight / 2, raster::PixelFromColor(first)}};
  if (!bench::WaitForPixels(probe, shown, 24, std::chrono::seconds(30), &saver)) {
    std::fprintf(stderr, "bench_idle: the first picture never showed; see %s/output.log\n",
                 work.Path().c_str());
    return 1;
  }
  const pid_t server = bench::XServerPid(xvfb.DisplayNumber());
  const auto start = std::chrono::steady_clock::now();
  const double player0 = bench::CpuSeconds(saver.Pid()), server0 = bench::CpuSeconds(server);
  std::this_thread::sleep_for(kWindow);
  const double player1 = bench::CpuSeconds(saver.Pid()), server1 = bench::CpuSeconds(server);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!bench::WaitForPixels(probe, shown, 24, std::chrono::milliseconds(0), &saver)) {
    std::fprintf(stderr, "bench_idle: the first picture did not stay for the whole measurement\n");
    return 1;
  }
  saver.Stop();

  std::printf("one picture shown, the next 30 s away; %.1f s measured\n", seconds);
  bench::PrintFigure("player CPU until the first picture showed", player0 * 1000, "ms", 0);
  bench::PrintFigure("player CPU, share of one core", 100 * (player1 - player0) / seconds, "%", 1.0);
  bench::PrintFigure("X server CPU, share of one core", 100 * (server1 - server0) / seconds, "%", 0);
  return 0;
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_idle: %s\n", e.what());
    return 1;
  }
}
