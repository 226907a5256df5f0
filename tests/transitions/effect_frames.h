// Helpers for checking what each frame of an effect draws: a new picture whose
// every pixel differs from every other and from the old picture, and a host
// that compares the image with the expected area at every message point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "raster/raster.h"
#include "tests/transitions/fake_host.h"
#include "tests/transitions/tagged_pictures.h"
#include "transitions/trans.h"

namespace slidesaver::testing {

inline constexpr raster::Pixel kOld = 0xff000000u;

// Old picture (all kOld) and new picture of one test run.
struct Scene {
  Scene(int w, int h) : picture(TaggedPicture(w, h, true)), image(w, h, kOld) {}
  int W() const { return image.Width(); }
  int H() const { return image.Height(); }
  raster::Bitmap picture;
  raster::Bitmap image;
};

// Calls a family routine directly, family(frames, image, source), with N
// steps, the delay and no stop pending, through host's run (a host of its
// own, recording nothing, without one); host is shown the image canvas so
// that it can look at its clip.
template <typename Family>
void RunFamily(Scene& scene, int n, int delay, Family&& family, RecordingHost* host = nullptr);

inline raster::Region Tri(raster::Point a, raster::Point b, raster::Point c) {
  const raster::Point outline[] = {a, b, c};
  return raster::Region::FromPolygon(outline, raster::PolyFillMode::Winding);
}

inline raster::Region Unite(std::initializer_list<raster::Region> parts) {
  raster::Region r;
  for (const raster::Region& p : parts) r = raster::Region::Combine(r, p, raster::CombineMode::Or);
  return r;
}

// Number of pixels where actual differs from old-with-picture-inside-area, and
// the first of them, for messages.
struct AreaMismatch {
  long count = 0;
  int x = -1;
  int y = -1;
};

inline AreaMismatch CompareArea(const raster::Bitmap& actual, const raster::Bitmap& old, const raster::Bitmap& picture,
                                const raster::Region& area) {
  AreaMismatch m;
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      const raster::Pixel want = area.Contains(x, y) ? picture.At(x, y) : old.At(x, y);
      if (actual.At(x, y) != want) {
        if (m.count++ == 0) m.x = x, m.y = y;
      }
    }
  }
  return m;
}

// At every message point, compares the image with the old picture showing
// the new one inside that frame's expected area (frames without an entry
// are not compared) and, with resetAfterFrame, puts the old picture back so
// that the next comparison sees only what the next frame draws. Also notes
// whether the image canvas was ever found clipped.
class FrameCheckHost : public RecordingHost {
 public:
  explicit FrameCheckHost(Scene& scene) : scene_(scene) {}

  std::vector<std::optional<raster::Region>> expected;
  bool resetAfterFrame = true;
  // Instead of the exact comparison, leave the image as drawn and check that
  // the frame's expected area shows the new picture and that whatever changed
  // since the previous message point lies inside it: for effects that skip
  // pixels they already painted the frame before.
  bool cumulative = false;
  bool clipSeen = false;
  std::function<void(int)> onMessage;  // extra per-point check, 1-based point
  std::vector<std::string> failures;

  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (canvas && canvas->HasClip()) clipSeen = true;
    const std::size_t k = static_cast<std::size_t>(messagePoints - 1);
    if (cumulative) {
      if (k < expected.size() && expected[k]) CheckCumulative(k, *expected[k]);
      prev_ = scene_.image;
      if (onMessage) onMessage(messagePoints);
      return;
    }
    if (k < expected.size() && expected[k]) {
      const AreaMismatch m = CompareArea(scene_.image, old_, scene_.picture, *expected[k]);
      if (m.count) {
        failures.push_back("frame " + std::to_string(k) + ": " + std::to_string(m.count) +
                           " pixels differ, first at (" + std::to_string(m.x) + ", " + std::to_string(m.y) +
                           ")");
      }
    }
    if (onMessage) onMessage(messagePoints);
    if (resetAfterFrame) scene_.image = old_;
  }

 private:
  void CheckCumulative(std::size_t k, const raster::Region& area) {
    long wrong = 0;
    for (int y = 0; y < scene_.image.Height(); ++y) {
      for (int x = 0; x < scene_.image.Width(); ++x) {
        const raster::Pixel now = scene_.image.At(x, y);
        const bool inside = area.Contains(x, y);
        if ((inside && now != scene_.picture.At(x, y)) || (!inside && now != prev_.At(x, y))) ++wrong;
      }
    }
    if (wrong)
      failures.push_back("frame " + std::to_string(k) + ": " + std::to_string(wrong) + " pixels wrong");
  }

  Scene& scene_;
  raster::Bitmap old_{scene_.image};
  raster::Bitmap prev_{scene_.image};
};

template <typename Family>
void RunFamily(Scene& scene, int n, int delay, Family&& family, RecordingHost* host) {
  RecordingHost own;
  RecordingHost& h = host ? *host : own;
  raster::Canvas image(scene.image);
  const raster::Canvas source(scene.picture);
  h.canvas = &image;
  {
    const RunScope scope(h.run, n);
    Frames frames(h.run, Pacing::Delay(delay), scene.W());
    family(frames, image, source);
  }
  h.canvas = nullptr;
}

}  // namespace slidesaver::testing
