// Effects 96 to 100: the picture cut into strips or a lattice of cells, the
// pieces put in a random order once, and every frame copies the next piece or
// pieces through a clipping region. The effect is paced by its pieces, with a
// frame limit of N cubed that ends it with an error box.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/arith.h"
#include "transitions/regions.h"

namespace slidesaver {

namespace {

using raster::Region;

template <typename T>
void Shuffle(std::vector<T>& order) {
  const int n = static_cast<int>(order.size());
  for (int p = 0; p < n; ++p)
    std::swap(order[static_cast<std::size_t>(p)], order[static_cast<std::size_t>(raster::Random(n))]);
}

struct Cell {
  int x;
  int y;
};

// The shape of lattice cell (x, y) among c per side.
Region CellShape(int kind, int w, int h, int c, Cell cell) {
  if (c == 0) throw TransitionFailure("division by zero");
  const std::int64_t x = cell.x, y = cell.y;
  // Lattice line k of an axis of length len.
  auto at = [c](std::int64_t len, std::int64_t k) { return static_cast<int>(len * k / c); };
  if (kind == 3) return Region::FromRect({at(w, x), at(h, y), at(w, x + 1), at(h, y + 1)});
  // Ellipses two lattice steps across, centred on the lattice point.
  return Region::FromEllipse({at(w, x - 1), at(h, y - 1), at(w, x + 1), at(h, y + 1)});
}

}  // namespace

void RandomShapeEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                       int kind) {
  const int n = frames.Steps();
  // The limit is meant as N cubed; a 32-bit product would wrap from N = 1291
  // on and end wide-screen transitions at once with the error box. From
  // 2^21 steps on the cube would pass any frame count; it is held below.
  constexpr std::int64_t kCubeRoot = (1 << 21) - 1;
  const std::int64_t m = std::clamp<std::int64_t>(n, -kCubeRoot, kCubeRoot);
  const std::int64_t limit = m * m * m;
  const bool strips = kind <= 2;
  int c = 0, perFrame = 1;
  switch (kind) {
    case 1: c = std::min(n, h); break;
    case 2: c = std::min(n, w); break;
    case 3:
      c = std::min(n, h / 4);
      perFrame = std::max(1, c / 4);
      break;
    case 4:
      c = std::min(n, h / 8);
      perFrame = std::max(1, c / 4);
      break;
    default: c = 10; break;
  }

  // A frame for every strip, or for every perFrame cells of the (c + 1)^2;
  // with no piece the effect runs into the limit.
  const std::int64_t pieces = strips ? c : (c >= 0 ? (c + 1) * static_cast<std::int64_t>(c + 1) : 0);
  const std::int64_t limited = std::max<std::int64_t>(0, limit);
  // Each piece is copied through its own region: the pieces of a frame
  // copy the same pixels as their union would, without uniting many small
  // shapes into one large region, and a hidden frame only keeps its pieces
  // for the next shown one.
  frames.Plan(pieces > 0 ? std::min((pieces + perFrame - 1) / perFrame, limited) : limited);
  std::vector<Region> kept;

  std::vector<int> stripOrder;
  std::vector<Cell> cellOrder;
  int remaining = 0;
  bool done = false;
  std::int64_t f = 0;
  while (!frames.Aborted() && !done && f < limit) {
    auto add = [&kept](Region shape) { kept.push_back(std::move(shape)); };
    if (strips) {
      if (f == 0) {
        for (int s = 0; s < c; ++s) stripOrder.push_back(s);
        Shuffle(stripOrder);
        remaining = c;
      }
      if (remaining > 0) {
        const std::int64_t s = stripOrder[static_cast<std::size_t>(--remaining)];
        if (remaining == 0) {
          done = true;
          std::vector<int>().swap(stripOrder);
        }
        add(kind == 1
                ? Region::FromRect({0, static_cast<int>(h * s / c), w, static_cast<int>(h * (s + 1) / c)})
                : Region::FromRect({static_cast<int>(w * s / c), 0, static_cast<int>(w * (s + 1) / c), h}));
      }
    } else {
      if (f == 0) {
        cellOrder.reserve(static_cast<std::size_t>(c + 1) * static_cast<std::size_t>(c + 1));
        for (int y = 0; y <= c; ++y) {
          for (int x = 0; x <= c; ++x) cellOrder.push_back({x, y});
        }
        Shuffle(cellOrder);
        remaining = static_cast<int>(cellOrder.size());
      }
      for (int k = 0; k < perFrame && remaining > 0; ++k) {
        const Cell cell = cellOrder[static_cast<std::size_t>(--remaining)];
        if (remaining == 0) {
          done = true;
          std::vector<Cell>().swap(cellOrder);
        }
        add(CellShape(kind, w, h, c, cell));
      }
    }
    if (!kept.empty() && frames.Shown()) {
      for (Region& piece : kept) CopyThroughRegion(image, source, std::move(piece));
      kept.clear();
    }
    ++f;
    if (kind == 5) {
      frames.PauseWithExtraSleep(n / 4);
    } else {
      frames.Pause();
    }
  }
  if (f >= limit) frames.Host().MessageBox("Kljuuda kaut kaada", "Error");
}

}  // namespace slidesaver
