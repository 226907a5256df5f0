// The one table the effect numbers are routed by: which family draws each
// number, with which kind, and under which caption the panel lists it.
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

// The configuration panel's effect list; 103..108 are reachable only by number.
const char* const kCaptions[109] = {
    "",                        // 0: plain copy
    "从左上方移动",            // 1
    "从右上方移动",            // 2
    "从右下方移动",            // 3
    "从左下方移动",            // 4
    "从左方移动",              // 5
    "从右方移动",              // 6
    "从下方移动",              // 7
    "从上方移动",              // 8
    "关闭大门",                // 9
    "打开大门",                // 10
    "从角落开始关闭",          // 11
    "关闭光圈",                // 12
    "垂直移动狭口",            // 13
    "下落的列",                // 14
    "水平移动狭口",            // 15
    "移动的栏目",              // 16
    "垂直两部分移动",          // 17
    "水平两部分移动",          // 18
    "从边上移动列",            // 19
    "从上下移动列",            // 20
    "从右百叶窗方式",          // 21
    "从左百叶窗方式",          // 22
    "从左方展开",              // 23
    "从右方展开",              // 24
    "从上方展开",              // 25
    "从底部展开",              // 26
    "从左上展开",              // 27
    "从右上展开",              // 28
    "从右下展开",              // 29
    "从左下展开",              // 30
    "从两边展开",              // 31
    "从中央到两边展开",        // 32
    "从所有角落展开",          // 33
    "展开光圈",                // 34
    "伸展垂直狭口",            // 35
    "展开下落的列",            // 36
    "伸展水平狭口",            // 37
    "水平列展开",              // 38
    "垂直两部分展开",          // 39
    "水平两部分展开",          // 40
    "水平伸展开来",            // 41
    "垂直伸展开来",            // 42
    "来自边上的垂直线",        // 43
    "来自上方和下方的水平线",  // 44
    "来自左方和背面的垂直线",  // 45
    "来自上方和背面的水平线",  // 46
    "来自左方的水平线",        // 47
    "来自右方的水平线",        // 48
    "来自左方和背面的水平线",  // 49
    "来自右方和背面的水平线",  // 50
    "来自两边的水平线",        // 51
    "上方的垂直线",            // 52
    "下方的垂直线",            // 53
    "来自上方和背面的垂直线",  // 54
    "来自下方和背面的垂直线",  // 55
    "来自上方和下方的垂直线",  // 56
    "来自下方的交叉线",        // 57
    "左上方的交叉线",          // 58
    "右下方的交叉线",          // 59
    "右上方的交叉线",          // 60
    "左方开始清扫",            // 61
    "右方开始清扫",            // 62
    "左方开始向下装入",        // 63
    "上方开始向下装入",        // 64
    "右方的下落线",            // 65
    "左方的下落线",            // 66
    "下方的下落线",            // 67
    "上方的下落线",            // 68
    "盒形缩小",                // 69
    "盒形放大",                // 70
    "椭圆缩小",                // 71
    "椭圆放大",                // 72
    "左方椭圆",                // 73
    "右方椭圆",                // 74
    "上部椭圆",                // 75
    "底部椭圆",                // 76
    "左上角对角展开",          // 77
    "右上角对角展开",          // 78
    "右下角对角展开",          // 79
    "左下角对角展开",          // 80
    "顺时针螺旋",              // 81
    "逆时针螺旋",              // 82
    "顺时针时钟",              // 83
    "逆时针时钟",              // 84
    "混乱星星",                // 85
    "窗口擦除",                // 86
    "三角形",                  // 87
    "顺时针45度角到右下角",    // 88
    "逆时针45度角到左上角",    // 89
    "顺时针45度角到左下角",    // 90
    "逆时针45度角到左下角",    // 91
    "菱形放大",                // 92
    "菱形缩小",                // 93
    "对角线从角落1展开",       // 94
    "对角线从角落2展开",       // 95
    "随机水平线",              // 96
    "随机垂直线",              // 97
    "随机矩形",                // 98
    "随机椭圆形",              // 99
    "随机大椭圆行",            // 100
    "由里向外清扫",            // 101
    "由外向里清扫",            // 102
    "",                        // 103
    "",                        // 104
    "",                        // 105
    "",                        // 106
    "",                        // 107
    "",                        // 108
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
    table[static_cast<std::size_t>(e)] = {e, r.family, r.name, r.first == r.last ? 0 : e - r.first + 1,
                                          kCaptions[e]};
  }
  return table;
}

const std::array<EffectInfo, kLastEffect + 1> kEffects = MakeTable();

}  // namespace

const EffectInfo& DescribeEffect(int effect) {
  if (effect < 0 || effect > kLastEffect) throw std::out_of_range("no effect " + std::to_string(effect));
  return kEffects[static_cast<std::size_t>(effect)];
}

const char* EffectCaption(int effect) {
  return effect >= 0 && effect <= kLastEffect ? kCaptions[effect] : "";
}

void RunEffectFamily(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int effect) {
  const EffectInfo& info = DescribeEffect(effect);
  RangeOf(effect).routine(frames, image, source, image.Width(), image.Height(), info.kind);
}

}  // namespace slidesaver
