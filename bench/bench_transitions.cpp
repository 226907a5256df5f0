// Effects of the slide (1-22) and unfold (23-64) families at 1920 x 1080,
// whole transitions drawn with a host that neither sleeps nor shows
// anything, without PlayTransition's final full copy. The yardstick of each
// is memcpy of the pixels its frames change (found by comparing consecutive
// frames between two pictures that differ under any shift), row by row:
// drawing should stay within 2x of it. A fold repaints its whole rectangle
// every frame, also where the frame before already put the same pixels, so
// a second yardstick copies the pixels the frames write (found by clearing
// the image after every frame; not for the doors, which read the image).
// per_frame is the time per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gdi/gdi.h"
#include "transitions/trans.h"

namespace {

using gdi::Bitmap;

constexpr int kW = 1920, kH = 1080;
// The same step count as the other families' benchmark.
constexpr int kSteps = 192;

Bitmap Pattern(unsigned salt) {
  Bitmap b(kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      b.Set(x, y, 0xff000000u | ((static_cast<unsigned>(x) * 7u) ^ (static_cast<unsigned>(y) * 13u) ^ salt));
    }
  }
  return b;
}

struct Effect {
  const char* name;
  int number;
};

const Effect kEffects[] = {
    {"Slide05", 5},       {"Doors10", 10},    {"FallingColumns14", 14}, {"Blinds21", 21},
    {"Wipe23", 23},       {"Windows33", 33},  {"Bands47", 47},          {"CrossingLines57", 57},
    {"Sweep61", 61},      {"Load63", 63},
};

void RunEffect(gdi::Canvas& image, const gdi::Canvas& source, int e) {
  slidesaver::TransSteps = kSteps;
  slidesaver::TransAbort = false;
  if (e <= 22) {
    slidesaver::SlideEffect(image, source, kW, kH, e, 0);
  } else {
    slidesaver::UnfoldEffect(image, source, kW, kH, e - 22, 0);
  }
}

struct Span {
  int y, x0, x1;
};

// Collects, after every frame, the runs of pixels that differ from the frame
// before.
class ChangeHost : public slidesaver::TransitionHost {
 public:
  explicit ChangeHost(const Bitmap& image) : image_(image), before_(image) {}
  void Sleep(int) override {}
  void ProcessMessages() override { EndFrame(); }
  void MessageBox(const std::string&, const std::string&) override {}

  void EndFrame() {
    ++frames;
    for (int y = 0; y < kH; ++y) {
      const gdi::Pixel* now = image_.Row(y);
      gdi::Pixel* was = before_.Row(y);
      for (int x = 0; x < kW;) {
        if (now[x] == was[x]) {
          ++x;
          continue;
        }
        const int x0 = x;
        while (x < kW && now[x] != was[x]) {
          was[x] = now[x];
          ++x;
        }
        spans.push_back({y, x0, x});
        pixels += x - x0;
      }
    }
  }

  int frames = 0;
  long long pixels = 0;
  std::vector<Span> spans;

 private:
  const Bitmap& image_;
  Bitmap before_;
};

// Collects, after every frame, the runs of pixels the frame wrote, and
// clears them again.
class WriteHost : public slidesaver::TransitionHost {
 public:
  explicit WriteHost(gdi::Canvas& canvas) : canvas_(canvas) {}
  void Sleep(int) override {}
  void ProcessMessages() override { EndFrame(); }
  void MessageBox(const std::string&, const std::string&) override {}

  static constexpr gdi::Pixel kCleared = 0;  // the pictures are opaque everywhere

  void EndFrame() {
    ++frames;
    const gdi::Rect d = canvas_.TakeDirty();
    for (int y = d.top; y < d.bottom; ++y) {
      gdi::Pixel* row = canvas_.Target().Row(y);
      for (int x = d.left; x < d.right;) {
        if (row[x] == kCleared) {
          ++x;
          continue;
        }
        const int x0 = x;
        while (x < d.right && row[x] != kCleared) row[x++] = kCleared;
        spans.push_back({y, x0, x});
        pixels += x - x0;
      }
    }
  }

  int frames = 0;
  long long pixels = 0;
  std::vector<Span> spans;

 private:
  gdi::Canvas& canvas_;
};

struct Changes {
  int frames = 0;
  long long pixels = 0;
  std::vector<Span> spans;
};

Changes MeasureWrites(int e) {
  Bitmap image(kW, kH, WriteHost::kCleared);
  Bitmap picture = Pattern(0xaa);
  gdi::Canvas canvas(image);
  const gdi::Canvas source(picture);
  WriteHost host(canvas);
  slidesaver::SetTransitionHost(&host);
  canvas.TakeDirty();
  RunEffect(canvas, source, e);
  slidesaver::SetTransitionHost(nullptr);
  host.EndFrame();
  return {host.frames, host.pixels, std::move(host.spans)};
}

Changes MeasureChanges(int e) {
  Bitmap image = Pattern(0x55);
  Bitmap picture = Pattern(0xaa);
  gdi::Canvas canvas(image);
  const gdi::Canvas source(picture);
  ChangeHost host(image);
  slidesaver::SetTransitionHost(&host);
  RunEffect(canvas, source, e);
  slidesaver::SetTransitionHost(nullptr);
  host.EndFrame();  // the last frame has no message point after it
  return {host.frames, host.pixels, std::move(host.spans)};
}

void SetCounters(benchmark::State& state, const Changes& c) {
  state.counters["frames"] = c.frames;
  state.counters["per_frame"] =
      benchmark::Counter(c.frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * c.pixels * static_cast<long long>(sizeof(gdi::Pixel)));
}

void BM_Effect(benchmark::State& state, Effect e) {
  const Changes changes = MeasureChanges(e.number);
  const Bitmap old = Pattern(0x55);
  Bitmap image = old;
  Bitmap picture = Pattern(0xaa);
  gdi::Canvas canvas(image);
  const gdi::Canvas source(picture);
  for (auto _ : state) {
    // Every run starts from the old picture, as on screen; putting it back
    // is not part of the effect.
    state.PauseTiming();
    image = old;
    state.ResumeTiming();
    RunEffect(canvas, source, e.number);
    benchmark::DoNotOptimize(image.Pixels().data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, changes);
}

void BM_EffectMemcpy(benchmark::State& state, Effect e, bool written) {
  const Changes changes = written ? MeasureWrites(e.number) : MeasureChanges(e.number);
  Bitmap dst = Pattern(0x55);
  const Bitmap src = Pattern(0xaa);
  for (auto _ : state) {
    for (const Span& s : changes.spans) {
      std::memcpy(dst.Row(s.y) + s.x0, src.Row(s.y) + s.x0, static_cast<std::size_t>(s.x1 - s.x0) * sizeof(gdi::Pixel));
    }
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, changes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const Effect& e : kEffects) {
    const std::string name = std::string("BM_") + e.name, yard = name + "_Memcpy";
    benchmark::RegisterBenchmark(name.c_str(), BM_Effect, e)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(yard.c_str(), BM_EffectMemcpy, e, false)->Unit(benchmark::kMillisecond);
    ratios.push_back({name, yard, 2.0});
    if (e.number != 10) {
      const std::string written = name + "_MemcpyWritten";
      benchmark::RegisterBenchmark(written.c_str(), BM_EffectMemcpy, e, true)->Unit(benchmark::kMillisecond);
      ratios.push_back({name, written, 0});
    }
  }
  return bench::RunWithRatios(argc, argv, ratios);
}
