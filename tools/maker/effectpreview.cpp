#include "tools/maker/effectpreview.h"

#include <QMetaObject>
#include <chrono>

#include "panel/samples.h"
#include "transitions/trans.h"

namespace maker {

namespace {

QImage ToImage(const gdi::Bitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.Row(0)), b.Width(), b.Height(),
                static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32)
      .copy();
}

// Frames go to the window as they are drawn; a stop request from the window
// becomes the engine's abort on the drawing thread.
class PreviewHost : public slidesaver::TransitionHost {
 public:
  PreviewHost(const gdi::Bitmap& image, std::atomic<bool>& stop, std::function<void(QImage)> show)
      : image_(image), stop_(stop), show_(std::move(show)) {}
  slidesaver::TransitionRun* Run = nullptr;
  void Sleep(int milliseconds) override {
    for (int left = milliseconds; left > 0 && !stop_; left -= 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
    }
  }
  void ProcessMessages() override {
    show_(ToImage(image_));
    if (stop_ && Run != nullptr) Run->Abort();
  }
  void MessageBox(const std::string&, const std::string&) override {}

 private:
  const gdi::Bitmap& image_;
  std::atomic<bool>& stop_;
  std::function<void(QImage)> show_;
};

}  // namespace

EffectPreview::EffectPreview(int width, int height, QObject* parent)
    : QObject(parent), width_(width), height_(height) {}

EffectPreview::~EffectPreview() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void EffectPreview::Play(int effect) {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  stop_ = false;
  const bool toSunset = toggle_;
  toggle_ = !toggle_;
  worker_ = std::thread([this, effect, toSunset] {
    const gdi::Bitmap clouds = slidesaver::CloudsPicture(width_, height_);
    const gdi::Bitmap sunset = slidesaver::SunsetPicture(width_, height_);
    gdi::Bitmap image = toSunset ? clouds : sunset;
    gdi::Canvas canvas(image);
    PreviewHost host(image, stop_, [this](QImage frame) {
      QMetaObject::invokeMethod(
          this, [this, frame] { emit Frame(frame); }, Qt::QueuedConnection);
    });
    slidesaver::TransitionRun run(host);
    host.Run = &run;
    slidesaver::PlayEffectPreview(run, canvas, toSunset ? sunset : clouds, effect);
    QMetaObject::invokeMethod(
        this, [this, frame = ToImage(image)] { emit Frame(frame); }, Qt::QueuedConnection);
  });
}

}  // namespace maker
