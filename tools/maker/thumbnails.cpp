#include "tools/maker/thumbnails.h"

#include <algorithm>
#include <filesystem>

#include "platform/pictures/picture.h"
#include "tools/savermake.h"

namespace maker {

gdi::Bitmap Shrink(const gdi::Bitmap& source, int width, int height) {
  const int sw = source.Width(), sh = source.Height();
  gdi::Bitmap out(width, height);
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return out;
  // Output pixel x covers source columns [first[x], first[x + 1]), at least
  // one; rows likewise.
  auto spans = [](int from, int to) {
    std::vector<int> first(static_cast<std::size_t>(to) + 1);
    for (int i = 0; i <= to; ++i)
      first[static_cast<std::size_t>(i)] = static_cast<int>(std::int64_t{i} * from / to);
    return first;
  };
  const std::vector<int> columns = spans(sw, width), rows = spans(sh, height);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(sw) * 3);
  for (int y = 0; y < height; ++y) {
    const int top = std::min(rows[static_cast<std::size_t>(y)], sh - 1);
    const int bottom = std::max(top + 1, rows[static_cast<std::size_t>(y) + 1]);
    // Column sums of the rows this output row covers, then across.
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = top; sy < bottom; ++sy) {
      const gdi::Pixel* row = source.Row(sy);
      for (int x = 0; x < sw; ++x) {
        const gdi::Pixel p = row[x];
        sums[static_cast<std::size_t>(x) * 3] += p & 0xff;
        sums[static_cast<std::size_t>(x) * 3 + 1] += p >> 8 & 0xff;
        sums[static_cast<std::size_t>(x) * 3 + 2] += p >> 16 & 0xff;
      }
    }
    gdi::Pixel* outRow = out.Row(y);
    for (int x = 0; x < width; ++x) {
      const int left = std::min(columns[static_cast<std::size_t>(x)], sw - 1);
      const int right = std::max(left + 1, columns[static_cast<std::size_t>(x) + 1]);
      std::uint64_t b = 0, g = 0, r = 0;
      for (int sx = left; sx < right; ++sx) {
        b += sums[static_cast<std::size_t>(sx) * 3];
        g += sums[static_cast<std::size_t>(sx) * 3 + 1];
        r += sums[static_cast<std::size_t>(sx) * 3 + 2];
      }
      const std::uint64_t n =
          static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top);
      outRow[x] = 0xff000000u | static_cast<gdi::Pixel>(r / n) << 16 | static_cast<gdi::Pixel>(g / n) << 8 |
                  static_cast<gdi::Pixel>(b / n);
    }
  }
  return out;
}

Thumbnail DecodeThumbnail(const std::string& path, int width, int height) {
  Thumbnail t;
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  t.Bytes = size == static_cast<std::uintmax_t>(-1) ? 0 : static_cast<std::int64_t>(size);
  try {
    // The same checks as the pack tool's, but the decode is the thumbnail's
    // own: a damaged file fails it just the same, at an eighth of the work.
    const slidesaver::MemberSource source = tools::PictureSource(path, "picture");
    pictures::PictureSize natural;
    const gdi::Bitmap small = pictures::LoadPictureAs(source.Path, pictures::FormatOfExtension(source.Ext),
                                                      {width, height, true}, &natural);
    t.Width = natural.width;
    t.Height = natural.height;
    // Fitted into the box, proportions kept; never enlarged.
    const double scale = std::min({1.0, static_cast<double>(width) / std::max(1, small.Width()),
                                   static_cast<double>(height) / std::max(1, small.Height())});
    t.Image = Shrink(small, std::max(1, static_cast<int>(small.Width() * scale + 0.5)),
                     std::max(1, static_cast<int>(small.Height() * scale + 0.5)));
  } catch (const std::exception& e) {
    t.Problem = e.what();
  }
  return t;
}

ThumbnailLoader::ThumbnailLoader(int width, int height, Ready ready)
    : width_(width), height_(height), ready_(std::move(ready)) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; ++i) workers_.emplace_back([this] { Work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& w : workers_) w.join();
}

void ThumbnailLoader::Request(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(path);
  }
  wake_.notify_one();
}

void ThumbnailLoader::Work() {
  for (;;) {
    std::string path;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (ending_) return;
      path = std::move(queue_.front());
      queue_.pop_front();
    }
    ready_(path, DecodeThumbnail(path, width_, height_));
  }
}

}  // namespace maker
