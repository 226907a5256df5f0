/*
 * Decodes pictures into thumbnails and runs those decodes on a pool of threads fed from one shared
 * queue. DecodeThumbnail records the file's size, checks the file with the pack tool's
 * PictureSource, decodes it small and fits it into the box. Any thrown error becomes the
 * thumbnail's Problem instead of leaving the function, so a caller always gets an answer.
 * ThumbnailLoader's workers share the queue, the ending_ flag and the condition variable under one
 * mutex. Request appends a path and wakes one worker; the destructor empties the queue and wakes
 * them all so each returns.
 */
#include "tools/maker/thumbnails.h"

#include <algorithm>
#include <filesystem>

#include "platform/pictures/picture.h"
#include "raster/shrink.h"
#include "tools/common/photos/photos.h"
#include "tools/common/savermake.h"

namespace maker {

Thumbnail DecodeThumbnail(const std::string& path, int width, int height) {
  Thumbnail t;
  std::error_code ignored;
  // The error_code overload of file_size reports failure by returning static_cast<uintmax_t>(-1),
  // which the next line turns into a Bytes of 0.
  const auto size = std::filesystem::file_size(path, ignored);
  t.Bytes = size == static_cast<std::uintmax_t>(-1) ? 0 : static_cast<std::int64_t>(size);
  try {
    // The same checks as the pack tool's, but the decode is the thumbnail's
    // own: a damaged file fails it just the same, at an eighth of the work.
    const slidesaver::MemberSource source = tools::PictureSource(path, "picture");
    pictures::PictureSize natural;
    raster::Bitmap small;
    if (photos::IsPhotoExtension(source.Ext)) {
      // A photo is decoded whole, as its conversion decodes it.
      small = photos::LoadPhoto(source.Path).Pixels;
      natural = {small.Width(), small.Height()};
    } else {
      small = pictures::LoadPictureAs(source.Path, pictures::FormatOfExtension(source.Ext),
                                      {width, height, true}, &natural);
    }
    t.Width = natural.width;
    t.Height = natural.height;
    // Fitted into the box, proportions kept; never enlarged.
    const double scale = std::min({1.0, static_cast<double>(width) / std::max(1, small.Width()),
                                   static_cast<double>(height) / std::max(1, small.Height())});
    t.Image = raster::Shrink(small, std::max(1, static_cast<int>(small.Width() * scale + 0.5)),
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
    // ready_ runs outside the lock, so decodes proceed in parallel and the callback may be entered
    // by several workers at once.
    ready_(path, DecodeThumbnail(path, width_, height_));
  }
}

}  // namespace maker
