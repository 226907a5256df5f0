#include "tools/render/samples.h"

#include <array>

namespace tools {

namespace {

// Shapes are laid out on a 1000 x 1000 grid stretched over the picture.
class Sketch {
 public:
  explicit Sketch(raster::Bitmap& bmp) : c_(bmp), w_(bmp.Width()), h_(bmp.Height()) {}

  int X(int gx) const { return static_cast<int>(static_cast<long long>(gx) * w_ / 1000); }
  int Y(int gy) const { return static_cast<int>(static_cast<long long>(gy) * h_ / 1000); }

  void Rect(raster::COLORREF color, int l, int t, int r, int b) {
    c_.SetBrushColor(color);
    c_.FillRect({X(l), Y(t), X(r), Y(b)});
  }
  void Ellipse(raster::COLORREF color, int l, int t, int r, int b) {
    c_.SetBrushColor(color);
    c_.Ellipse({X(l), Y(t), X(r), Y(b)});
  }
  template <std::size_t N>
  void Polygon(raster::COLORREF color, const std::array<raster::Point, N>& grid) {
    std::array<raster::Point, N> pts;
    for (std::size_t i = 0; i < N; ++i) pts[i] = {X(grid[i].x), Y(grid[i].y)};
    c_.SetBrushColor(color);
    c_.Polygon(pts);
  }
  // Horizontal bands from colour a at the top to b at the bottom.
  void VerticalBlend(raster::COLORREF a, raster::COLORREF b, int top, int bottom) {
    const int y0 = Y(top), y1 = Y(bottom);
    for (int y = y0; y < y1; ++y) {
      const int t = y1 - y0 > 1 ? (y - y0) * 255 / (y1 - y0 - 1) : 0;
      const auto mix = [t](raster::COLORREF p, raster::COLORREF q, int shift) {
        const int u = static_cast<int>((p >> shift) & 0xff), v = static_cast<int>((q >> shift) & 0xff);
        return u + (v - u) * t / 255;
      };
      c_.SetBrushColor(raster::RGB(mix(a, b, 0), mix(a, b, 8), mix(a, b, 16)));
      c_.FillRect({0, y, w_, y + 1});
    }
  }

 private:
  raster::Canvas c_;
  int w_, h_;
};

// Daytime: sky, sun in the top left, two mountains, a meadow, a red house on
// the right and a tree on the left. Nothing is symmetric, so a mirrored or
// displaced part would show.
void Landscape(Sketch& s) {
  s.VerticalBlend(raster::RGB(30, 100, 215), raster::RGB(200, 235, 255), 0, 650);
  s.Ellipse(raster::RGB(255, 215, 40), 60, 70, 210, 270);
  s.Polygon(raster::RGB(105, 95, 140), std::array<raster::Point, 3>{{{-150, 650}, {300, 190}, {700, 650}}});
  s.Polygon(raster::RGB(150, 135, 175), std::array<raster::Point, 3>{{{380, 650}, {760, 290}, {1150, 650}}});
  s.Polygon(raster::RGB(250, 250, 255), std::array<raster::Point, 3>{{{245, 246}, {300, 190}, {355, 246}}});
  s.VerticalBlend(raster::RGB(120, 200, 70), raster::RGB(25, 105, 35), 650, 1000);
  // House: wall, roof, door, window.
  s.Rect(raster::RGB(200, 40, 40), 640, 560, 860, 820);
  s.Polygon(raster::RGB(90, 45, 30), std::array<raster::Point, 3>{{{610, 570}, {750, 430}, {890, 570}}});
  s.Rect(raster::RGB(90, 55, 30), 700, 690, 760, 820);
  s.Rect(raster::RGB(255, 240, 150), 785, 620, 835, 680);
  // Tree: trunk and crown.
  s.Rect(raster::RGB(110, 70, 30), 170, 640, 210, 860);
  s.Ellipse(raster::RGB(30, 140, 50), 100, 470, 280, 700);
  // A yellow path from the door to the bottom edge.
  s.Polygon(raster::RGB(225, 200, 120),
            std::array<raster::Point, 4>{{{700, 820}, {760, 820}, {640, 1000}, {520, 1000}}});
}

// Evening: a purple-to-orange sky, a target board of coloured rings left of
// centre, a big white arrow pointing right, and a chequered strip along the
// bottom.
void TargetBoard(Sketch& s) {
  s.VerticalBlend(raster::RGB(60, 20, 110), raster::RGB(250, 140, 40), 0, 1000);
  static constexpr raster::COLORREF kRings[] = {
      raster::RGB(230, 30, 60), raster::RGB(250, 250, 250), raster::RGB(30, 120, 230), raster::RGB(250, 220, 0),
      raster::RGB(20, 170, 90), raster::RGB(250, 250, 250), raster::RGB(230, 30, 60)};
  for (int i = 0; i < 7; ++i) {
    const int d = i * 40;
    s.Ellipse(kRings[i], 80 + d, 150 + d, 520 - d, 750 - d);
  }
  s.Polygon(raster::RGB(255, 255, 255),
            std::array<raster::Point, 7>{
                {{560, 380}, {780, 380}, {780, 260}, {960, 450}, {780, 640}, {780, 520}, {560, 520}}});
  for (int i = 0; i < 20; ++i) {
    s.Rect(i % 2 ? raster::RGB(20, 20, 30) : raster::RGB(0, 220, 230), i * 50, 860, i * 50 + 50, 930);
    s.Rect(i % 2 ? raster::RGB(0, 220, 230) : raster::RGB(20, 20, 30), i * 50, 930, i * 50 + 50, 1000);
  }
  // A small moon in the top right.
  s.Ellipse(raster::RGB(255, 250, 220), 820, 60, 920, 190);
  s.Ellipse(raster::RGB(90, 40, 110), 850, 50, 950, 180);
}

}  // namespace

raster::Bitmap SamplePicture(int which, int width, int height) {
  raster::Bitmap bmp(width, height);
  Sketch s(bmp);
  if (which == 1) {
    Landscape(s);
  } else {
    TargetBoard(s);
  }
  return bmp;
}

}  // namespace tools
