#include "tools/maker/showpreview.h"

#include <QMetaObject>
#include <chrono>

#include "tools/video/show.h"

namespace maker {

namespace {

using Clock = std::chrono::steady_clock;

// Shows each frame when its time on the wall clock comes; frames that are
// already late are passed over for the next one, as a screen would.
class PaneSink : public tools::video::FrameSink {
 public:
  PaneSink(int fps, std::atomic<bool>& stop, std::function<void(const QImage&)> show)
      : fps_(fps), stop_(stop), show_(std::move(show)), start_(Clock::now()) {}
  void Show(std::int64_t frame, const gdi::Bitmap& image) override {
    const auto due = start_ + tools::video::FrameTime(frame, fps_);
    const auto now = Clock::now();
    if (now > due + std::chrono::milliseconds(100)) return;
    while (Clock::now() < due && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The view is only read while show_ makes its own copy.
    show_(QImage(reinterpret_cast<const uchar*>(image.Row(0)), image.Width(), image.Height(),
                 static_cast<qsizetype>(image.Width()) * 4, QImage::Format_RGB32));
  }

 private:
  int fps_;
  std::atomic<bool>& stop_;
  std::function<void(const QImage&)> show_;
  Clock::time_point start_;
};

constexpr int kPaneFps = 25;

}  // namespace

ShowPreview::ShowPreview(QObject* parent) : QObject(parent) {}

ShowPreview::~ShowPreview() { Stop(); }

void ShowPreview::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void ShowPreview::Start(const QString& saverPath, QSize screen, QSize pane) {
  Stop();
  stop_ = false;
  tools::video::VideoJob job;
  job.saver = saverPath.toStdString();
  // A picture shown at its own size must take the share of the pane it
  // takes of a screen: the show is drawn at the screen's size.
  job.width = screen.width();
  job.height = screen.height();
  job.fps = kPaneFps;
  worker_ = std::thread([this, job, pane] {
    auto post = [this, pane](const QImage& frame) {
      QImage shown = frame.scaled(pane, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      QMetaObject::invokeMethod(
          this, [this, shown] { emit Frame(shown); }, Qt::QueuedConnection);
    };
    try {
      while (!stop_) {
        tools::video::SlideshowVideo show(job);
        PaneSink sink(kPaneFps, stop_, post);
        show.Draw(sink, [this] { return stop_.load(); });
      }
    } catch (const std::exception& e) {
      QMetaObject::invokeMethod(
          this, [this, message = QString::fromStdString(e.what())] { emit Failed(message); },
          Qt::QueuedConnection);
    }
  });
}

}  // namespace maker
