// The one table the effect numbers are routed by: each family's row holds
// its range of numbers, its name, and what draws it (a routine given the
// kind, or the strip family's set-up rows). A number's kind is its place in
// its family's range.
#include <array>
#include <stdexcept>
#include <string>

#include "transitions/families.h"
#include "transitions/strips.h"
#include "transitions/trans.h"

namespace slidesaver {

namespace {

using FamilyRoutine = void (*)(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w,
                               int h, int kind);

// Families of one effect take no kind.
template <void (*Routine)(Frames&, raster::Canvas&, const raster::Canvas&, int, int)>
void WithoutKind(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  Routine(frames, image, source, w, h);
}

void PlainCopyFamily(Frames&, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  PlainCopy(image, source, w, h);
}

// Exactly one of routine and strips is set.
struct FamilyRow {
  int first;
  int last;
  EffectFamily family;
  const char* name;
  FamilyRoutine routine;
  const StripFamily* strips;
};

constexpr FamilyRow kFamilies[] = {
    {0, 0, EffectFamily::PlainCopy, "plain copy", PlainCopyFamily, nullptr},
    {1, 22, EffectFamily::Slide, "slide", nullptr, &kSlideFamily},
    {23, 64, EffectFamily::Unfold, "unfold", nullptr, &kUnfoldFamily},
    {65, 68, EffectFamily::FallingLine, "falling line", FallingLineEffect, nullptr},
    {69, 69, EffectFamily::BoxOut, "box out", WithoutKind<BoxOutEffect>, nullptr},
    {70, 70, EffectFamily::BoxIn, "box in", WithoutKind<BoxInEffect>, nullptr},
    {71, 76, EffectFamily::Ellipse, "ellipse", EllipseEffect, nullptr},
    {77, 95, EffectFamily::Region, "region", RegionEffect, nullptr},
    {96, 100, EffectFamily::RandomShape, "random shape", RandomShapeEffect, nullptr},
    {101, 108, EffectFamily::Sweep, "sweep", SweepEffect, nullptr},
};

// The rows follow each other without a gap from 0 to the last effect.
constexpr bool TableIsWhole() {
  int next = 0;
  for (const FamilyRow& r : kFamilies) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1;
  }
  return next == kLastEffect + 1;
}
static_assert(TableIsWhole());

const FamilyRow& FamilyOf(int effect) {
  for (const FamilyRow& r : kFamilies) {
    if (effect >= r.first && effect <= r.last) return r;
  }
  throw std::out_of_range("no effect " + std::to_string(effect));
}

// Kinds count from 1 at the family's first number; a family of one effect
// has kind 0.
int KindOf(const FamilyRow& r, int effect) { return r.first == r.last ? 0 : effect - r.first + 1; }

std::array<EffectInfo, kLastEffect + 1> MakeTable() {
  std::array<EffectInfo, kLastEffect + 1> table{};
  for (int e = 0; e <= kLastEffect; ++e) {
    const FamilyRow& r = FamilyOf(e);
    table[static_cast<std::size_t>(e)] = {e, r.family, r.name, KindOf(r, e)};
  }
  return table;
}

const std::array<EffectInfo, kLastEffect + 1> kEffects = MakeTable();

}  // namespace

const EffectInfo& DescribeEffect(int effect) {
  if (effect < 0 || effect > kLastEffect) throw std::out_of_range("no effect " + std::to_string(effect));
  return kEffects[static_cast<std::size_t>(effect)];
}

StripSetups StripSetupsOf(int effect, int w, int h, int n) {
  const FamilyRow& r = FamilyOf(effect);
  if (r.strips == nullptr) throw std::invalid_argument("effect " + std::to_string(effect) + " has no strips");
  return MakeStripSetups(*r.strips, effect, w, h, n);
}

void RunEffectFamily(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int effect) {
  const FamilyRow& r = FamilyOf(effect);
  const int w = image.Width(), h = image.Height();
  if (r.strips != nullptr) {
    r.strips->play(frames, image, source, MakeStripSetups(*r.strips, effect, w, h, frames.Steps()));
  } else {
    r.routine(frames, image, source, w, h, KindOf(r, effect));
  }
}

}  // namespace slidesaver
