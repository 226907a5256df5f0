// One effect of each family of 65 to 108 at 1920 x 1080, whole transitions
// drawn with a host that neither sleeps nor shows anything. The yardstick of
// each is memcpy of the pixels its frames write, row by row (for the effects
// that draw through regions, the rows of the regions' bounding boxes): drawing
// should stay within 2x of it. The table also shows the time per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gdi/arith.h"
#include "platform/gdi/gdi.h"
#include "transitions/trans.h"

namespace {

using gdi::Bitmap;
using gdi::Rect;
using slidesaver::TransitionHost;

constexpr int kW = 1920, kH = 1080;
// The slideshow's step count for a 1920-pixel screen at effect speed 10.
constexpr int kSteps = 192;

Bitmap Pattern(int w, int h, unsigned salt) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xff000000u | ((static_cast<unsigned>(x) * 7u) ^ (static_cast<unsigned>(y) * 13u) ^ salt));
  return b;
}

struct Effect {
  const char* name;
  int number;
  bool throughRegion;
};

const Effect kEffects[] = {
    {"FallingLines65", 65, false}, {"BoxOut69", 69, false},      {"BoxIn70", 70, false},
    {"Ellipse71", 71, true},       {"Wedges81", 81, true},       {"TriangleGrid87", 87, true},
    {"RandomEllipses99", 99, true}, {"Spiral101", 101, false},
};

// Runs one effect's family, as PlayTransition would route it, without the
// final full copy.
void RunEffect(gdi::Canvas& image, const gdi::Canvas& source, int e) {
  using namespace slidesaver;
  TransSteps = kSteps;
  TransAbort = false;
  gdi::Rng().Seed(12345);
  if (e <= 68) FallingLineEffect(image, source, kW, kH, e - 64, 0);
  else if (e == 69) BoxOutEffect(image, source, kW, kH, 0);
  else if (e == 70) BoxInEffect(image, source, kW, kH, 0);
  else if (e <= 76) EllipseEffect(image, source, kW, kH, e - 70, 0);
  else if (e <= 95) RegionEffect(image, source, kW, kH, e - 76, 0);
  else if (e <= 100) RandomShapeEffect(image, source, kW, kH, e - 95, 0);
  else SweepEffect(image, source, kW, kH, e - 100, 0);
}

// What each frame writes, as runs of pixels within rows. Effects that draw
// through a region are measured by the region's bounding box (the canvas's
// dirty rectangle of the frame); the others by the pixels their copies wrote,
// found by putting a colour the picture never has back after every frame
// (they never read the image).
struct Run {
  int y, x0, x1;
};

class ChangeHost : public TransitionHost {
 public:
  ChangeHost(gdi::Canvas& canvas, bool byRegion) : canvas_(canvas), byRegion_(byRegion) {}
  void Sleep(int) override {}
  void ProcessMessages() override { EndFrame(); }
  void MessageBox(const std::string&, const std::string&) override {}

  void EndFrame() {
    const Rect dirty = canvas_.TakeDirty();
    if (dirty.Empty()) return;
    ++frames;
    if (byRegion_) {
      for (int y = dirty.top; y < dirty.bottom; ++y) runs.push_back({y, dirty.left, dirty.right});
      return;
    }
    Bitmap& b = canvas_.Target();
    for (int y = dirty.top; y < dirty.bottom; ++y) {
      gdi::Pixel* row = b.Row(y);
      for (int x = dirty.left; x < dirty.right;) {
        if (row[x] == kUnwritten) {
          ++x;
          continue;
        }
        const int x0 = x;
        while (x < dirty.right && row[x] != kUnwritten) row[x++] = kUnwritten;
        runs.push_back({y, x0, x});
      }
    }
  }

  static constexpr gdi::Pixel kUnwritten = 0;  // the picture is opaque everywhere
  int frames = 0;  // frames that wrote anything
  std::vector<Run> runs;

 private:
  gdi::Canvas& canvas_;
  bool byRegion_;
};

struct Changes {
  std::vector<Run> runs;
  int frames = 0;
  std::int64_t pixels = 0;
};

Changes MeasureChanges(const Effect& e) {
  Bitmap old(kW, kH, ChangeHost::kUnwritten);
  Bitmap pic = Pattern(kW, kH, 0xaa);
  gdi::Canvas image(old);
  const gdi::Canvas source(pic);
  ChangeHost host(image, e.throughRegion);
  slidesaver::SetTransitionHost(&host);
  image.TakeDirty();
  RunEffect(image, source, e.number);
  slidesaver::SetTransitionHost(nullptr);
  // The falling lines' last band comes after the last message point.
  host.EndFrame();
  Changes c{std::move(host.runs), host.frames, 0};
  for (const Run& r : c.runs) c.pixels += r.x1 - r.x0;
  return c;
}

void BM_Effect(benchmark::State& state, Effect e) {
  const Changes changes = MeasureChanges(e);
  Bitmap old = Pattern(kW, kH, 0x55);
  Bitmap pic = Pattern(kW, kH, 0xaa);
  gdi::Canvas image(old);
  const gdi::Canvas source(pic);
  slidesaver::SetTransitionHost(nullptr);
  for (auto _ : state) {
    RunEffect(image, source, e.number);
    benchmark::DoNotOptimize(old.Pixels().data());
    benchmark::ClobberMemory();
  }
  state.counters["frames"] = changes.frames;
  state.counters["per_frame"] = benchmark::Counter(changes.frames, benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * changes.pixels * 4);
}

// memcpy of the same runs.
void BM_EffectMemcpy(benchmark::State& state, Effect e) {
  const Changes changes = MeasureChanges(e);
  Bitmap dst = Pattern(kW, kH, 0x55);
  const Bitmap src = Pattern(kW, kH, 0xaa);
  for (auto _ : state) {
    for (const Run& r : changes.runs) {
      std::memcpy(dst.Row(r.y) + r.x0, src.Row(r.y) + r.x0, static_cast<std::size_t>(r.x1 - r.x0) * sizeof(gdi::Pixel));
    }
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * changes.pixels * 4);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const Effect& e : kEffects) {
    const std::string name = std::string("BM_") + e.name, yard = name + "_Memcpy";
    benchmark::RegisterBenchmark(name.c_str(), BM_Effect, e)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(yard.c_str(), BM_EffectMemcpy, e)->Unit(benchmark::kMillisecond);
    ratios.push_back({name, yard, 2.0});
  }
  return bench::RunWithRatios(argc, argv, ratios);
}
