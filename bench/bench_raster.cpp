// The rectangle copies every transition is made of, against memcpy of the
// same bytes: an equal-size copy should stay within 1.5x of memcpy, a copy
// through a region within 3x of copying the region's bounding box.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ratio_reporter.h"
#include "raster/raster.h"

namespace {

using raster::Bitmap;
using raster::Canvas;
using raster::Rect;
using raster::Region;

Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xff000000u | static_cast<raster::Pixel>((x * 7) ^ (y * 13)));
  return b;
}

void BytesPerFrame(benchmark::State& state, std::int64_t bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Memcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap src = Pattern(w, h);
  Bitmap dst(w, h);
  const std::size_t bytes = static_cast<std::size_t>(w) * h * sizeof(raster::Pixel);
  for (auto _ : state) {
    std::memcpy(dst.Pixels().data(), src.Pixels().data(), bytes);
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  BytesPerFrame(state, static_cast<std::int64_t>(bytes));
}

void BM_CopyRectFullFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Bitmap src = Pattern(w, h);
  Bitmap dst(w, h);
  Canvas canvas(dst);
  for (auto _ : state) {
    canvas.CopyRect({0, 0, w, h}, src, {0, 0, w, h});
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  BytesPerFrame(state, static_cast<std::int64_t>(w) * h * 4);
}

void BM_CopyRectStretched(benchmark::State& state) {
  // A quarter of the picture blown up to the full frame, mirrored.
  const int w = 1920, h = 1080;
  const Bitmap src = Pattern(w, h);
  Bitmap dst(w, h);
  Canvas canvas(dst);
  for (auto _ : state) {
    canvas.CopyRect({w, 0, 0, h}, src, {0, 0, w / 2, h / 2});
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  BytesPerFrame(state, static_cast<std::int64_t>(w) * h * 4);
}

// The bounding box of the region, copied without a clip: the yardstick.
void BM_CopyRectBox(benchmark::State& state, Region region) {
  const int w = 1920, h = 1080;
  const Bitmap src = Pattern(w, h);
  Bitmap dst(w, h);
  Canvas canvas(dst);
  const Rect box = region.Box();
  for (auto _ : state) {
    canvas.CopyRect(box, src, box);
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  BytesPerFrame(state, static_cast<std::int64_t>(box.Width()) * box.Height() * 4);
}

// Clip to the region, copy the whole picture through it, drop the clip: what
// a region effect does every frame.
void BM_CopyThroughRegion(benchmark::State& state, Region region) {
  const int w = 1920, h = 1080;
  const Bitmap src = Pattern(w, h);
  Bitmap dst(w, h);
  Canvas canvas(dst);
  const Rect box = region.Box();
  for (auto _ : state) {
    canvas.IntersectClip(region);
    canvas.CopyRect({0, 0, w, h}, src, {0, 0, w, h});
    canvas.RemoveClip();
    benchmark::DoNotOptimize(dst.Pixels().data());
    benchmark::ClobberMemory();
  }
  BytesPerFrame(state, static_cast<std::int64_t>(box.Width()) * box.Height() * 4);
}

Region Triangle() {
  const raster::Point t[] = {{0, 0}, {1920, 0}, {960, 1080}};
  return Region::FromPolygon(t);
}
Region Ellipse() { return Region::FromEllipse({0, 0, 1920, 1080}); }

// Building the region each frame is part of the cost of a region effect.
void BM_BuildTriangleRegion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Triangle());
}
void BM_BuildEllipseRegion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Ellipse());
}

}  // namespace

BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_CopyRectFullFrame)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_CopyRectStretched);
BENCHMARK_CAPTURE(BM_CopyRectBox, triangle, Triangle());
BENCHMARK_CAPTURE(BM_CopyThroughRegion, triangle, Triangle());
BENCHMARK_CAPTURE(BM_CopyRectBox, ellipse, Ellipse());
BENCHMARK_CAPTURE(BM_CopyThroughRegion, ellipse, Ellipse());
BENCHMARK(BM_BuildTriangleRegion);
BENCHMARK(BM_BuildEllipseRegion);

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {
                                  {"BM_CopyRectFullFrame/1920/1080", "BM_Memcpy/1920/1080", 1.5},
                                  {"BM_CopyRectFullFrame/3840/2160", "BM_Memcpy/3840/2160", 1.5},
                                  {"BM_CopyRectStretched", "BM_Memcpy/1920/1080", 0},
                                  {"BM_CopyThroughRegion/triangle", "BM_CopyRectBox/triangle", 3.0},
                                  {"BM_CopyThroughRegion/ellipse", "BM_CopyRectBox/ellipse", 3.0},
                              });
}
