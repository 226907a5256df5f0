#include "tools/render/video/show.h"

#include <iostream>
#include <memory>
#include <optional>

#include "package/files.h"
#include "package/layout.h"
#include "platform/registry/regfile/regfile.h"
#include "platform/shell/files.h"
#include "raster/arith.h"
#include "settings/store.h"
#include "slideshow/compose.h"
#include "slideshow/sequence.h"
#include "tools/common/cli.h"
#include "transitions/trans.h"

namespace tools::video {

namespace {

using slidesaver::LoadedPackage;
using std::chrono::nanoseconds;

// The engine's host: its clock is the video's, which moves only when the
// engine waits for a frame's time; every update of the screen is a Show.
class VideoClockHost final : public slidesaver::TransitionHost {
 public:
  VideoClockHost(FrameSink& sink, const raster::Bitmap& image, int fps, const std::function<bool()>& stop)
      : sink_(sink), image_(image), fps_(fps), stop_(stop) {}

  nanoseconds Time() const { return now_; }
  void SetTime(nanoseconds t) { now_ = t; }
  // The screen now shows image; false when the drawing is to stop.
  bool Update() {
    sink_.Show(NearestFrame(now_, fps_), image_);
    return !(stop_ && stop_());
  }
  // Ends the running transition when the video ends inside it.
  void SetEnd(nanoseconds end) { end_ = end; }

  void Sleep(int milliseconds) override { now_ += std::chrono::milliseconds(milliseconds); }
  void ProcessMessages() override {
    if (!Update() || now_ >= end_) {
      stopped_ = now_ < end_;
      run.Abort();
    }
  }
  void MessageBox(const std::string& text, const std::string& caption) override {
    std::cerr << "slidesaver-render: " << caption << ": " << text << std::endl;
  }
  Clock::time_point Now() override { return Clock::time_point(now_); }
  void WaitUntil(Clock::time_point when) override {
    now_ = std::max(now_, std::chrono::duration_cast<nanoseconds>(when.time_since_epoch()));
  }
  // A refresh of the video is a frame; at rates that do not divide a
  // second evenly the period is rounded to the nanosecond, and each update
  // goes to the frame nearest its time.
  Clock::duration RefreshPeriod() override {
    return std::chrono::duration_cast<Clock::duration>(nanoseconds((1'000'000'000 + fps_ / 2) / fps_));
  }

  slidesaver::TransitionRun run{*this};
  bool stopped_ = false;

 private:
  FrameSink& sink_;
  const raster::Bitmap& image_;
  int fps_;
  const std::function<bool()>& stop_;
  nanoseconds now_{0};
  nanoseconds end_ = nanoseconds::max();
};

// Random is seeded from the show's own time, so the same seed makes the
// same video; restored to the system clock however the drawing ends.
class ShowClockSeed {
 public:
  ShowClockSeed(std::uint32_t seed, const VideoClockHost& host) {
    raster::Rng().SetClock([seed, &host] {
      return seed + static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(host.Time()).count());
    });
  }
  ~ShowClockSeed() { raster::Rng().SetClock(nullptr); }
  ShowClockSeed(const ShowClockSeed&) = delete;
  ShowClockSeed& operator=(const ShowClockSeed&) = delete;
};

// The frame for one picture, composed as the slideshow composes it; nullopt
// (and a line on stderr, once a picture) for one that cannot be shown.
std::optional<raster::Bitmap> ComposeFrame(const LoadedPackage& package, int index, int width, int height,
                                           std::vector<bool>& reported) {
  raster::Bitmap frame = slidesaver::BackgroundFrame(width, height, package.Background);
  raster::Canvas canvas(frame);
  if (index < 0 || static_cast<std::size_t>(index) >= package.PictureTable.size()) return std::nullopt;
  try {
    const slidesaver::PackageHeader& h = package.Header;
    const slidesaver::FitMode fit = slidesaver::FitModeOf(h.Stretch, h.Resize);
    pictures::PictureSize natural;
    const raster::Bitmap picture =
        slidesaver::LoadMemberPicture(package, package.PictureTable[static_cast<std::size_t>(index)],
                                      slidesaver::DecodeHint(fit, width, height), &natural);
    slidesaver::DrawFittedPicture(canvas, fit, picture, natural);
    return frame;
  } catch (const std::exception& e) {
    // The show goes on without it, as the player's does.
    if (!reported[static_cast<std::size_t>(index)]) {
      reported[static_cast<std::size_t>(index)] = true;
      std::cerr << "slidesaver-render: picture " << index << " skipped: " << e.what() << std::endl;
    }
    return std::nullopt;
  }
}

}  // namespace

SlideshowVideo::SlideshowVideo(const VideoJob& job) : job_(job) {
  // The stored settings come from the user's file only when asked for.
  const auto fold = [&job](slidesaver::PackageHeader& header, slidesaver::PackageTexts& texts) {
    if (!job.storedSettings) return;
    const std::unique_ptr<registry::Registry> store = registry::OpenUserRegistry();
    slidesaver::ReadStoredSettings(store.get(), header, texts);
  };
  try {
    // The reader's window is the video frame.
    package_ = slidesaver::ReadData(slidesaver::ReadRequest{.ExePath = job_.saver,
                                                            .FoldStoredSettings = fold,
                                                            .Width = job_.width,
                                                            .Height = job_.height,
                                                            .ConfigMode = false});
  } catch (const slidesaver::ReadError& e) {
    if (std::string(e.what()) == slidesaver::kNoMark) throw ShowError(NotASaver(job_.saver, e.what()));
    throw ShowError(job_.saver + ": not a saver that can be read (" + e.what() + ")");
  } catch (const std::exception& e) {
    throw ShowError(AboutFile(job_.saver, e.what()));
  }
  if (package_.PictureTable.empty()) throw ShowError(job_.saver + ": the saver has no pictures");
  const slidesaver::PackageHeader& h = package_.Header;
  steps_ = slidesaver::TransitionSteps(job_.width, h.EffectSpeed);
  transition_ = slidesaver::ClockedDuration(steps_, job_.width);
  length_ = job_.duration
                ? *job_.duration
                : ShowLength(static_cast<int>(package_.PictureTable.size()), h.Seconds, transition_);
  frames_ = FrameCount(length_, job_.fps);
  seed_ = job_.seed ? *job_.seed : raster::MillisecondsOfUtcDay();
}

void SlideshowVideo::Draw(FrameSink& sink, const std::function<bool()>& stop) {
  const slidesaver::PackageHeader& h = package_.Header;
  const int pictureCount = static_cast<int>(package_.PictureTable.size());
  std::vector<bool> reported(package_.PictureTable.size());

  // Until a picture decodes the screen shows the background.
  raster::Bitmap image(job_.width, job_.height);
  raster::Canvas canvas(image);
  canvas.Draw(0, 0, package_.Background);
  VideoClockHost host(sink, image, job_.fps, stop);
  host.SetEnd(length_);
  const ShowClockSeed seeding(seed_, host);
  raster::Randomize();

  std::vector<int> deck;
  int current = slidesaver::NextPicture(-1, pictureCount, h.ImageOrder, deck, raster::Rng());
  // A video has no desktop to start from: the first picture comes at once.
  bool first = true;
  if (const auto frame = ComposeFrame(package_, current, job_.width, job_.height, reported)) {
    sink.Composed(*frame);
    canvas.Draw(0, 0, *frame);
    first = false;
  }
  if (!host.Update()) return;
  current = slidesaver::NextPicture(current, pictureCount, h.ImageOrder, deck, raster::Rng());

  // One picture: the player's timer never starts, and neither does a
  // transition here.
  const nanoseconds rest = std::chrono::seconds(h.Seconds);
  for (int i = 1; pictureCount > 1; ++i) {
    if (!job_.duration && i >= pictureCount) break;
    // Each transition starts on the first frame at or after its time in
    // the show, so that the engine's refreshes are the video's frames.
    const nanoseconds due = rest + (i - 1) * (transition_ + rest);
    const std::int64_t startFrame = FirstFrameFrom(due, job_.fps);
    if (startFrame >= frames_) break;
    host.SetTime(FrameTime(startFrame, job_.fps));
    if (const auto frame = ComposeFrame(package_, current, job_.width, job_.height, reported)) {
      sink.Composed(*frame);
      if (first) {
        canvas.Draw(0, 0, *frame);
        if (!host.Update()) return;
        first = false;
      } else {
        const int effect = slidesaver::RandomEffect(package_.Texts.EffectSet, raster::Rng());
        slidesaver::PlayTransition(host.run, canvas, *frame, effect, slidesaver::Pacing::Clock(), steps_);
        if (host.stopped_) return;
        // A plain copy (an empty effect set) shows nothing by itself: the
        // player's window shows it at its next update.
        if (!host.run.Aborted() && !host.Update()) return;
      }
    }
    current = slidesaver::NextPicture(current, pictureCount, h.ImageOrder, deck, raster::Rng());
  }
}

}  // namespace tools::video
