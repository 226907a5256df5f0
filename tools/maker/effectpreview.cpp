/*
 * Plays one transition effect between the panel's two sample pictures on a worker thread, handing
 * every drawn frame to a callback. Play stops and joins any earlier worker, then flips which
 * sample it starts from, so successive plays run the same effect in alternate directions. The new
 * thread builds a PreviewHost around the shared stop flag and the image being drawn. The engine
 * calls the host's ProcessMessages for each frame; that call forwards the image and turns a raised
 * stop flag into an abort of the run. Destruction stops and joins the same way.
 */
#include "tools/maker/effectpreview.h"

#include <chrono>

#include "panel/samples.h"
#include "transitions/trans.h"

namespace maker {

namespace {

// Frames go to the window as they are drawn; a stop request from the window
// becomes the engine's abort on the drawing thread.
class PreviewHost : public slidesaver::TransitionHost {
 public:
  PreviewHost(const raster::Bitmap& image, std::atomic<bool>& stop,
              const std::function<void(const raster::Bitmap&)>& show)
      : image_(image), stop_(stop), show_(show) {}
  slidesaver::TransitionRun* Run = nullptr;
  void Sleep(int milliseconds) override {
    // Waits in slices of at most 10 ms and checks the flag between them, so a stop ends a long
    // pause within about 10 ms.
    for (int left = milliseconds; left > 0 && !stop_; left -= 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
    }
  }
  void ProcessMessages() override {
    show_(image_);
    if (stop_ && Run != nullptr) Run->Abort();
  }
  void MessageBox(const std::string&, const std::string&) override {}

 private:
  const raster::Bitmap& image_;
  std::atomic<bool>& stop_;
  const std::function<void(const raster::Bitmap&)>& show_;
};

}  // namespace

EffectPreview::EffectPreview(int width, int height, std::function<void(const raster::Bitmap&)> frame)
    : width_(width), height_(height), frame_(std::move(frame)) {}

EffectPreview::~EffectPreview() { Stop(); }

void EffectPreview::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void EffectPreview::Play(int effect) {
  Stop();
  stop_ = false;
  // Read and flipped on the calling thread before the worker starts, so the worker only sees its
  // own copy.
  const bool toSunset = toggle_;
  toggle_ = !toggle_;
  worker_ = std::thread([this, effect, toSunset] {
    const raster::Bitmap clouds = slidesaver::CloudsPicture(width_, height_);
    const raster::Bitmap sunset = slidesaver::SunsetPicture(width_, height_);
    raster::Bitmap image = toSunset ? clouds : sunset;
    raster::Canvas canvas(image);
    PreviewHost host(image, stop_, frame_);
    slidesaver::TransitionRun run(host);
    host.Run = &run;
    slidesaver::PlayEffectPreview(run, canvas, toSunset ? sunset : clouds, effect);
    frame_(image);
  });
}

}  // namespace maker
