// The one table the effect numbers are routed by: which family draws each
// number, and with which kind.
#include <array>
#include <stdexcept>
#include <string>

#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver {

namespace {

using FamilyRoutine = void (*)(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                               int kind);

// Families of one effect take no kind.
template <void (*Routine)(Frames&, raster::Canvas&, const raster::Canvas&, int, int)>
void WithoutKind(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  Routine(frames, image, source, w, h);
}

void PlainCopyFamily(Frames&, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  PlainCopy(image, source, w, h);
}

struct FamilyRange {
  int first;
  int last;
  EffectFamily family;
  const char* name;
  FamilyRoutine routine;
};

// Kinds count from 1 at `first`; a family of one effect has kind 0.
constexpr FamilyRange kFamilies[] = {
    {0, 0, EffectFamily::PlainCopy, "plain copy", PlainCopyFamily},
    {1, 22, EffectFamily::Slide, "slide", SlideEffect},
    {23, 64, EffectFamily::Unfold, "unfold", UnfoldEffect},
    {65, 68, EffectFamily::FallingLine, "falling line", FallingLineEffect},
    {69, 69, EffectFamily::BoxOut, "box out", WithoutKind<BoxOutEffect>},
    {70, 70, EffectFamily::BoxIn, "box in", WithoutKind<BoxInEffect>},
    {71, 76, EffectFamily::Ellipse, "ellipse", EllipseEffect},
    {77, 95, EffectFamily::Region, "region", RegionEffect},
    {96, 100, EffectFamily::RandomShape, "random shape", RandomShapeEffect},
    {101, 108, EffectFamily::Sweep, "sweep", SweepEffect},
};

const FamilyRange& RangeOf(int effect) {
  for (const FamilyRange& r : kFamilies) {
    if (effect >= r.first && effect <= r.last) return r;
  }
  throw std::out_of_range("no effect " + std::to_string(effect));
}

std::array<EffectInfo, kLastEffect + 1> MakeTable() {
  std::array<EffectInfo, kLastEffect + 1> table{};
  for (int e = 0; e <= kLastEffect; ++e) {
    const FamilyRange& r = RangeOf(e);
    table[static_cast<std::size_t>(e)] = {e, r.family, r.name, r.first == r.last ? 0 : e - r.first + 1};
  }
  return table;
}

const std::array<EffectInfo, kLastEffect + 1> kEffects = MakeTable();

}  // namespace

const EffectInfo& DescribeEffect(int effect) {
  if (effect < 0 || effect > kLastEffect) throw std::out_of_range("no effect " + std::to_string(effect));
  return kEffects[static_cast<std::size_t>(effect)];
}

void RunEffectFamily(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int effect) {
  const EffectInfo& info = DescribeEffect(effect);
  RangeOf(effect).routine(frames, image, source, image.Width(), image.Height(), info.kind);
}

}  // namespace slidesaver
