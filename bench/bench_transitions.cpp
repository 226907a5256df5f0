// Effects of every family at 1920 x 1080, whole transitions drawn with a host
// that neither sleeps nor shows anything, without PlayTransition's final full
// copy. The yardstick of each is memcpy of the pixels its frames change, row
// by row (found by comparing consecutive frames between two pictures that
// differ under any shift); for the effects that draw through a region, of
// the rows of each frame's bounding box. Drawing should stay within 2x of it.
// Where an effect repaints pixels that already hold the new picture, a second
// yardstick, shown without a goal, copies the pixels the frames write (found
// by clearing the image after every frame; not for effects that read the
// image). per_frame is the time per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "raster/arith.h"
#include "raster/raster.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace {

using raster::Bitmap;
using raster::Rect;

constexpr int kW = 1920, kH = 1080;
// The slideshow's step count for a 1920-pixel screen at effect speed 10.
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

enum class Yardstick { Changed, RegionBox };

struct Effect {
  const char* name;
  int number;
  Yardstick yardstick;
  bool written;  // also show memcpy of the pixels written
};

const Effect kEffects[] = {
    {"Slide05", 5, Yardstick::Changed, true},
    {"Doors10", 10, Yardstick::Changed, false},  // reads the old picture off the image
    {"FallingColumns14", 14, Yardstick::Changed, true},
    {"Blinds21", 21, Yardstick::Changed, true},
    {"Wipe23", 23, Yardstick::Changed, true},
    {"Windows33", 33, Yardstick::Changed, true},
    {"Bands47", 47, Yardstick::Changed, true},
    {"CrossingLines57", 57, Yardstick::Changed, true},
    {"Sweep61", 61, Yardstick::Changed, true},
    {"Load63", 63, Yardstick::Changed, true},
    {"FallingLines65", 65, Yardstick::Changed, true},
    {"BoxOut69", 69, Yardstick::Changed, true},
    {"BoxIn70", 70, Yardstick::Changed, true},
    {"Ellipse71", 71, Yardstick::RegionBox, false},
    {"Wedges81", 81, Yardstick::RegionBox, false},
    {"TriangleGrid87", 87, Yardstick::RegionBox, false},
    {"RandomEllipses99", 99, Yardstick::RegionBox, false},
    {"Spiral101", 101, Yardstick::Changed, true},
};

// A host that neither waits nor shows anything.
class SilentHost : public slidesaver::TransitionHost {
 public:
  void Sleep(int) override {}
  void ProcessMessages() override {}
  void MessageBox(const std::string&, const std::string&) override {}
};

void RunEffect(slidesaver::TransitionHost& host, raster::Canvas& image, const raster::Canvas& source, int effect) {
  slidesaver::TransitionRun run(host);
  const slidesaver::RunScope scope(run, kSteps);
  slidesaver::Frames frames(run, slidesaver::Pacing::Delay(0), image.Width());
  raster::Rng().Seed(12345);  // the same random shapes every run
  slidesaver::RunEffectFamily(frames, image, source, effect);
}

struct Span {
  int y, x0, x1;
};

enum class Measure { Changed, Written, RegionBox };

// Collects, at every frame boundary, the runs of pixels the frame changed,
// wrote, or the rows of its dirty rectangle.
class MeasureHost : public slidesaver::TransitionHost {
 public:
  static constexpr raster::Pixel kCleared = 0;  // the pictures are opaque everywhere

  MeasureHost(raster::Canvas& canvas, Measure measure)
      : canvas_(canvas), measure_(measure), before_(canvas.Target()) {}
  void Sleep(int) override {}
  void ProcessMessages() override { EndFrame(); }
  void MessageBox(const std::string&, const std::string&) override {}

  void EndFrame() {
    const Rect d = canvas_.TakeDirty();
    if (d.Empty()) return;
    ++frames;
    for (int y = d.top; y < d.bottom; ++y) {
      if (measure_ == Measure::RegionBox) {
        Add(y, d.left, d.right);
        continue;
      }
      raster::Pixel* now = canvas_.Target().Row(y);
      raster::Pixel* was = before_.Row(y);
      // A pixel counts when it differs from the frame before (Changed) or
      // from the clear colour put back after every frame (Written).
      auto counts = [&](int x) {
        return measure_ == Measure::Changed ? now[x] != was[x] : now[x] != kCleared;
      };
      for (int x = d.left; x < d.right;) {
        if (!counts(x)) {
          ++x;
          continue;
        }
        const int x0 = x;
        for (; x < d.right && counts(x); ++x) {
          if (measure_ == Measure::Changed) {
            was[x] = now[x];
          } else {
            now[x] = kCleared;
          }
        }
        Add(y, x0, x);
      }
    }
  }

  int frames = 0;
  long long pixels = 0;
  std::vector<Span> spans;

 private:
  void Add(int y, int x0, int x1) {
    spans.push_back({y, x0, x1});
    pixels += x1 - x0;
  }

  raster::Canvas& canvas_;
  Measure measure_;
  Bitmap before_;
};

struct Changes {
  int frames = 0;
  long long pixels = 0;
  std::vector<Span> spans;
};

Changes MeasureRun(const Effect& e, Measure m) {
  Bitmap image = m == Measure::Written ? Bitmap(kW, kH, MeasureHost::kCleared) : Pattern(0x55);
  Bitmap picture = Pattern(0xaa);
  raster::Canvas canvas(image);
  const raster::Canvas source(picture);
  MeasureHost host(canvas, m);
  RunEffect(host, canvas, source, e.number);
  host.EndFrame();  // a strip effect's last frame has no message point after it
  return {host.frames, host.pixels, std::move(host.spans)};
}

void SetCounters(benchmark::State& state, const Changes& c) {
  state.counters["frames"] = c.frames;
  state.counters["per_frame"] = benchmark::Counter(
      c.frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * c.pixels * static_cast<long long>(sizeof(raster::Pixel)));
}

Measure Primary(const Effect& e) {
  return e.yardstick == Yardstick::RegionBox ? Measure::RegionBox : Measure::Changed;
}

void BM_Effect(benchmark::State& state, Effect e) {
  const Changes changes = MeasureRun(e, Primary(e));
  const Bitmap old = Pattern(0x55);
  Bitmap image = old;
  Bitmap picture = Pattern(0xaa);
  raster::Canvas canvas(image);
  const raster::Canvas source(picture);
  SilentHost host;
  for (auto _ : state) {
    // Every run starts from the old picture, as on screen; putting it back
    // is not part of the effect.
    state.PauseTiming();
    image = old;
    state.ResumeTiming();
    RunEffect(host, canvas, source, e.number);
    benchmark::DoNotOptimize(image.Pixels().data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, changes);
}

void BM_EffectMemcpy(benchmark::State& state, Effect e, Measure m) {
  const Changes changes = MeasureRun(e, m);
  Bitmap dst = Pattern(0x55);
  const Bitmap src = Pattern(0xaa);
  for (auto _ : state) {
    for (const Span& s : changes.spans) {
      std::memcpy(dst.Row(s.y) + s.x0, src.Row(s.y) + s.x0,
                  static_cast<std::size_t>(s.x1 - s.x0) * sizeof(raster::Pixel));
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
    benchmark::RegisterBenchmark(yard.c_str(), BM_EffectMemcpy, e, Primary(e))->Unit(benchmark::kMillisecond);
    ratios.push_back({name, yard, 2.0});
    if (e.written) {
      const std::string written = name + "_MemcpyWritten";
      benchmark::RegisterBenchmark(written.c_str(), BM_EffectMemcpy, e, Measure::Written)
          ->Unit(benchmark::kMillisecond);
      ratios.push_back({name, written, 0});
    }
  }
  return bench::RunWithRatios(argc, argv, ratios);
}
