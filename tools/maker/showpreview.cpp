#include "tools/maker/showpreview.h"

#include <chrono>
#include <optional>

#include "raster/shrink.h"
#include "tools/render/video/show.h"

namespace maker {

namespace {

using Clock = std::chrono::steady_clock;

// Shows each frame when its time on the wall clock comes. A frame drawn
// late (a big picture decoded, a slow transition) is shown at once and the
// show's clock waits for it: a frame passed over could be the whole picture
// that then stands for seconds.
class PaneSink : public tools::video::FrameSink {
 public:
  PaneSink(int fps, std::atomic<bool>& stop, std::function<void(const raster::Bitmap&)> show,
           std::function<void(const raster::Bitmap&)> kept)
      : fps_(fps), stop_(stop), show_(std::move(show)), kept_(std::move(kept)), start_(Clock::now()) {}
  void Show(std::int64_t frame, const raster::Bitmap& image) override {
    const auto due = start_ + tools::video::FrameTime(frame, fps_);
    const auto now = Clock::now();
    if (now > due + std::chrono::milliseconds(100)) start_ += now - due;
    while (Clock::now() < due && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop_) return;
    // A picture is composed well before its time: it is the one the show
    // stands on only once the screen starts going to it.
    if (composed_) {
      kept_(*composed_);
      composed_.reset();
    }
    show_(image);
  }
  void Composed(const raster::Bitmap& frame) override { composed_ = frame; }

 private:
  int fps_;
  std::atomic<bool>& stop_;
  std::function<void(const raster::Bitmap&)> show_, kept_;
  std::optional<raster::Bitmap> composed_;
  Clock::time_point start_;
};

constexpr int kPaneFps = 25;

}  // namespace

ShowPreview::ShowPreview(std::function<void(const raster::Bitmap&)> frame,
                         std::function<void(const std::string&)> failed)
    : frame_(std::move(frame)), failed_(std::move(failed)) {}

ShowPreview::~ShowPreview() { Stop(); }

void ShowPreview::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

raster::Bitmap ShowPreview::Still() const {
  std::lock_guard lock(stillMutex_);
  return still_;
}

void ShowPreview::Start(const std::string& saverPath, raster::Point screen, raster::Point pane) {
  Stop();
  stop_ = false;
  {
    std::lock_guard lock(stillMutex_);
    still_ = raster::Bitmap();
  }
  tools::video::VideoJob job;
  job.saver = saverPath;
  // A picture shown at its own size must take the share of the pane it
  // takes of a screen: the show is drawn at the screen's size.
  job.width = screen.x;
  job.height = screen.y;
  job.fps = kPaneFps;
  worker_ = std::thread([this, job, pane] {
    auto post = [this, pane](const raster::Bitmap& frame) { frame_(raster::Shrink(frame, pane.x, pane.y)); };
    auto keep = [this, pane](const raster::Bitmap& frame) {
      raster::Bitmap still = raster::Shrink(frame, pane.x, pane.y);
      std::lock_guard lock(stillMutex_);
      still_ = std::move(still);
    };
    try {
      while (!stop_) {
        tools::video::SlideshowVideo show(job);
        PaneSink sink(kPaneFps, stop_, post, keep);
        show.Draw(sink, [this] { return stop_.load(); });
      }
    } catch (const std::exception& e) {
      failed_(e.what());
    }
  });
}

}  // namespace maker
