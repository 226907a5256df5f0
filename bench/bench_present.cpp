// Transitions presented through the Qt forms backend in a full-screen window
// on a private Xvfb, at the smoothest speed (TransitionSteps(width, 1)
// frames), against memcpy of the rectangle each frame changed: what the
// canvas had marked dirty when the frame was handed to ProcessMessages.
// Drawing and presenting a frame should stay within 4x of copying its
// rectangle once. per_frame is the time per presented frame.
//
// One X server and one Qt application per screen size: without --screen=WxH
// the program runs itself once for 1920x1080 and once for 3840x2160, each
// time on a server it starts for that run (--server=N), so that a run that
// loses its connection is told apart from a server that ended under it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/proc.h"
#include "bench/ratio_reporter.h"
#include "bench/x11probe.h"
#include "platform/forms/forms.h"
#include "platform/forms/qt/qtforms.h"
#include "raster/raster.h"
#include "slideshow/compose.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"
#include "transitions/trans.h"

namespace {

using raster::Bitmap;
using raster::Rect;

struct Screen {
  int width, height;
};
constexpr Screen kScreens[] = {{1920, 1080}, {3840, 2160}};

struct Effect {
  const char* name;
  int number;
};
// A slide moves the whole picture every frame (growing rectangles); a wipe
// adds a one-pixel column per frame (rectangles as small as they come).
constexpr Effect kEffects[] = {{"Slide05", 5}, {"Wipe23", 23}};

Bitmap Pattern(int w, int h, unsigned salt) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    raster::Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x] = 0xff000000u |
               (((static_cast<unsigned>(x) * 7u) ^ (static_cast<unsigned>(y) * 13u) ^ salt) & 0xffffffu);
    }
  }
  return b;
}

// The engine's host in the saver, with a note of what each frame hands to
// the screen.
class RecordingHost final : public slidesaver::TransitionHost {
 public:
  RecordingHost(forms::Application& app, raster::Canvas& canvas) : app_(app), canvas_(canvas) {}
  void Sleep(int milliseconds) override { app_.Sleep(milliseconds); }
  void ProcessMessages() override {
    const Rect dirty = canvas_.Dirty();
    if (!dirty.Empty()) frames.push_back(dirty);
    app_.ProcessMessages();
  }
  void MessageBox(const std::string&, const std::string&) override {}

  std::vector<Rect> frames;
  slidesaver::TransitionRun run{*this};

 private:
  forms::Application& app_;
  raster::Canvas& canvas_;
};

// The full-screen saver window on the run's X server, with the two pictures
// a transition goes between.
class Stage {
 public:
  Stage(forms::Application& app, int width, int height)
      : app_(app), old_(Pattern(width, height, 0x555555u)), new_(Pattern(width, height, 0xaaaaaau)) {
    forms::Form& form = app.MainForm();
    form.SetColor(0);
    form.MakeFullScreen();
    canvas_ = &form.ImageCanvas();
    if (canvas_->Width() != width || canvas_->Height() != height) {
      throw std::runtime_error("the full-screen window is not the screen's size");
    }
    form.Show();
    host_ = std::make_unique<RecordingHost>(app, *canvas_);
  }

  // Puts the old picture on screen and waits until the server shows it.
  void ShowOld() {
    canvas_->Draw(0, 0, old_);
    app_.ProcessMessages();
    WaitForScreen(old_);
  }

  // One whole transition to the new picture, on screen when it returns.
  void Play(int effect) {
    host_->frames.clear();
    const int steps = slidesaver::TransitionSteps(app_.MainForm().Width(), 1);
    // Every frame goes to the screen: what presenting costs, not the pace.
    slidesaver::PlayTransition(host_->run, *canvas_, new_, effect, slidesaver::Pacing::Delay(0), steps);
    host_->ProcessMessages();  // the final whole picture, as the idle loop would show it
    WaitForScreen(new_);
  }

  const std::vector<Rect>& Frames() const { return host_->frames; }
  const Bitmap& Old() const { return old_; }
  const Bitmap& New() const { return new_; }

 private:
  // Frames go out on Qt's connection; the probe's requests on its own may
  // overtake them, so it reads until the picture's pixels are there.
  void WaitForScreen(const Bitmap& picture) {
    const int w = picture.Width(), h = picture.Height();
    const raster::Point points[] = {{w / 2, h / 2}, {1, 1}, {w - 2, h - 2}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (const raster::Point& p : points) {
      while (probe_.At(p.x, p.y) != picture.At(p.x, p.y)) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the picture never showed");
        app_.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  forms::Application& app_;
  bench::ScreenProbe probe_;
  Bitmap old_, new_;
  raster::Canvas* canvas_ = nullptr;
  std::unique_ptr<RecordingHost> host_;
};

// The frames of the last presented run of each effect, for its yardstick.
std::map<int, std::vector<Rect>> g_frames;

void SetCounters(benchmark::State& state, const std::vector<Rect>& frames) {
  long long pixels = 0;
  for (const Rect& r : frames) pixels += static_cast<long long>(r.Width()) * r.Height();
  const double n = static_cast<double>(frames.size());
  state.counters["frames"] = n;
  state.counters["per_frame"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * pixels * static_cast<long long>(sizeof(raster::Pixel)));
}

// server_cpu is the X server's CPU time per transition: with the column
// CPU (this process's main thread) it tells waiting from working.
void BM_Present(benchmark::State& state, Stage* stage, Effect e, pid_t xserver) {
  double server = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stage->ShowOld();
    const double before = bench::CpuSeconds(xserver);
    state.ResumeTiming();
    stage->Play(e.number);
    state.PauseTiming();
    server += bench::CpuSeconds(xserver) - before;
    state.ResumeTiming();
  }
  g_frames[e.number] = stage->Frames();
  SetCounters(state, g_frames[e.number]);
  state.counters["server_cpu"] = benchmark::Counter(server * 1000, benchmark::Counter::kAvgIterations);
}

void BM_PresentMemcpy(benchmark::State& state, Stage* stage, Effect e) {
  const std::vector<Rect>& frames = g_frames[e.number];
  if (frames.empty()) {
    state.SkipWithError("the presenting run recorded no frames");
    return;
  }
  Bitmap dst = stage->Old();
  const Bitmap& src = stage->New();
  for (auto _ : state) {
    for (const Rect& r : frames) {
      const std::size_t bytes = static_cast<std::size_t>(r.Width()) * sizeof(raster::Pixel);
      for (int y = r.top; y < r.bottom; ++y) std::memcpy(dst.Row(y) + r.left, src.Row(y) + r.left, bytes);
    }
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, frames);
}

// The machine is shared: each figure is the best of three runs, the one
// least disturbed by other work.
void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min",
                       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// A private directory for what Qt keeps per user, removed at exit.
void PrivateUserDirectories() {
  static char dir[] = "/tmp/slidesaver-bench-XXXXXX";
  if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    ::setenv(name, dir, 1);
  }
  std::atexit([] { std::filesystem::remove_all(dir); });
}

// On display :server, or on a server of its own when server is negative.
int RunScreen(Screen screen, int server, int argc, char** argv) {
  PrivateUserDirectories();
  std::optional<testsupport::Xvfb> own;
  if (server < 0) {
    own.emplace(screen.width, screen.height);
    server = own->DisplayNumber();
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Qt keeps argc and argv; it gets a copy without the benchmark's flags.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  std::unique_ptr<forms::Application> app = forms::qt::CreateApplication(qtArgc, qtArgv);
  Stage stage(*app, screen.width, screen.height);

  const std::string size = "/" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
  std::vector<bench::Ratio> ratios;
  for (const Effect& e : kEffects) {
    const std::string name = std::string("BM_Present/") + e.name + size;
    const std::string yard = std::string("BM_Memcpy/") + e.name + size;
    Repeated(benchmark::RegisterBenchmark(name.c_str(), BM_Present, &stage, e, bench::XServerPid(server)));
    Repeated(benchmark::RegisterBenchmark(yard.c_str(), BM_PresentMemcpy, &stage, e));
    ratios.push_back({name + "/repeats:3/real_time_min", yard + "/repeats:3/real_time_min", 4.0});
  }
  return bench::RunWithRatios(argc, argv, ratios);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  const Screen* chosen = nullptr;
  Screen parsed{};
  int server = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::sscanf(argv[i], "--screen=%dx%d", &parsed.width, &parsed.height) == 2) {
      chosen = &parsed;
    } else if (std::sscanf(argv[i], "--server=%d", &server) == 1) {
      ::setenv("DISPLAY", (":" + std::to_string(server)).c_str(), 1);
    } else {
      args.push_back(argv[i]);
    }
  }
  if (chosen) {
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    return RunScreen(*chosen, server, n, args.data());
  }
  // Each size in a process of its own: one Qt application per process.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  int status = 0;
  for (const Screen& s : kScreens) {
    testsupport::Xvfb xvfb(s.width, s.height);
    std::vector<std::string> child{self,
                                   "--screen=" + std::to_string(s.width) + "x" + std::to_string(s.height),
                                   "--server=" + std::to_string(xvfb.DisplayNumber())};
    for (std::size_t i = 1; i < args.size(); ++i) child.emplace_back(args[i]);
    std::fflush(stdout);
    testsupport::ChildProcess run(child);
    const std::optional<int> code = run.Wait(std::chrono::minutes(10));
    if (code && *code == 0) continue;
    status = 1;
    const std::string how = !code       ? "ran over 10 minutes and was killed"
                            : *code < 0 ? "ended by signal " + std::to_string(-*code)
                                        : "failed with status " + std::to_string(*code);
    std::fprintf(stderr, "bench_present: the %dx%d run %s\n", s.width, s.height, how.c_str());
    // A server that goes takes a moment to end after its clients noticed.
    if (!xvfb.EndedWithin(std::chrono::seconds(2))) {
      std::fprintf(stderr, "bench_present: its X server %s still runs\n", xvfb.DisplayName().c_str());
    }
  }
  return status;
}
