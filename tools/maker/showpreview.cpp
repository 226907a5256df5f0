#include "tools/maker/showpreview.h"

#include <chrono>

#include "platform/gdi/shrink.h"
#include "tools/video/show.h"

namespace maker {

namespace {

using Clock = std::chrono::steady_clock;

// Shows each frame when its time on the wall clock comes; frames that are
// already late are passed over for the next one, as a screen would.
class PaneSink : public tools::video::FrameSink {
 public:
  PaneSink(int fps, std::atomic<bool>& stop, std::function<void(const gdi::Bitmap&)> show)
      : fps_(fps), stop_(stop), show_(std::move(show)), start_(Clock::now()) {}
  void Show(std::int64_t frame, const gdi::Bitmap& image) override {
    const auto due = start_ + tools::video::FrameTime(frame, fps_);
    const auto now = Clock::now();
    if (now > due + std::chrono::milliseconds(100)) return;
    while (Clock::now() < due && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    show_(image);
  }

 private:
  int fps_;
  std::atomic<bool>& stop_;
  std::function<void(const gdi::Bitmap&)> show_;
  Clock::time_point start_;
};

constexpr int kPaneFps = 25;

}  // namespace

ShowPreview::ShowPreview(std::function<void(const gdi::Bitmap&)> frame,
                         std::function<void(const std::string&)> failed)
    : frame_(std::move(frame)), failed_(std::move(failed)) {}

ShowPreview::~ShowPreview() { Stop(); }

void ShowPreview::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void ShowPreview::Start(const std::string& saverPath, gdi::Point screen, gdi::Point pane) {
  Stop();
  stop_ = false;
  tools::video::VideoJob job;
  job.saver = saverPath;
  // A picture shown at its own size must take the share of the pane it
  // takes of a screen: the show is drawn at the screen's size.
  job.width = screen.x;
  job.height = screen.y;
  job.fps = kPaneFps;
  worker_ = std::thread([this, job, pane] {
    auto post = [this, pane](const gdi::Bitmap& frame) { frame_(gdi::Shrink(frame, pane.x, pane.y)); };
    try {
      while (!stop_) {
        tools::video::SlideshowVideo show(job);
        PaneSink sink(kPaneFps, stop_, post);
        show.Draw(sink, [this] { return stop_.load(); });
      }
    } catch (const std::exception& e) {
      failed_(e.what());
    }
  });
}

}  // namespace maker
