// slidesaver-render video: a saver's slideshow and music written out as a
// video file, for a TV or for family where no screen saver runs.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "tools/render/commands.h"
#include "tools/render/video/encoder.h"
#include "tools/render/video/job.h"
#include "tools/render/video/show.h"
#include "tools/render/video/soundtrack.h"

namespace tools {

namespace {

using namespace tools::video;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

// Ctrl+C and a polite kill end the drawing; the half-made file goes away.
class InterruptHandlers {
 public:
  InterruptHandlers() {
    interrupted = 0;
    previousInt_ = std::signal(SIGINT, OnInterrupt);
    previousTerm_ = std::signal(SIGTERM, OnInterrupt);
  }
  ~InterruptHandlers() {
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
  }
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;

 private:
  void (*previousInt_)(int);
  void (*previousTerm_)(int);
};

// The output is written as OUT.part and renamed only when it is complete,
// so no half video is ever left under the name asked for.
class PartFile {
 public:
  explicit PartFile(std::string output) : output_(std::move(output)), part_(output_ + ".part") {}
  ~PartFile() {
    if (!committed_) {
      std::error_code ignored;
      std::filesystem::remove(part_, ignored);
    }
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::string& Path() const { return part_; }
  void Commit() {
    std::error_code error;
    std::filesystem::rename(part_, output_, error);
    if (error) throw EncodeError("cannot write " + output_ + ": " + error.message());
    committed_ = true;
  }

 private:
  std::string output_, part_;
  bool committed_ = false;
};

// A bar on the terminal: frames done of the total and the time left. Only
// when standard output is a terminal; scripts see nothing.
class FrameProgress {
 public:
  explicit FrameProgress(std::int64_t total)
      : total_(total), terminal_(::isatty(STDOUT_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}
  ~FrameProgress() { Clear(); }
  FrameProgress(const FrameProgress&) = delete;
  FrameProgress& operator=(const FrameProgress&) = delete;

  void Update(std::int64_t done) {
    if (!terminal_ || total_ <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    const double part = static_cast<double>(done) / static_cast<double>(total_);
    const int filled = static_cast<int>(part * kWidth);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kWidth - filled), '.');
    const double spent = std::chrono::duration<double>(now - start_).count();
    std::string left = "--:--";
    if (done > 0) {
      const int secondsLeft =
          static_cast<int>(spent * static_cast<double>(total_ - done) / static_cast<double>(done));
      char text[32];
      std::snprintf(text, sizeof text, "%d:%02d", secondsLeft / 60, secondsLeft % 60);
      left = text;
    }
    std::printf("\r\033[K[%s] %lld of %lld frames, %s left", bar.c_str(), static_cast<long long>(done),
                static_cast<long long>(total_), left.c_str());
    std::fflush(stdout);
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stdout);
    std::fflush(stdout);
    shown_ = false;
  }

 private:
  std::int64_t total_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

// Passes frames on to the encoder, reporting progress as they go.
class ProgressSink final : public FrameSink {
 public:
  ProgressSink(VideoEncoder& encoder, FrameProgress& progress) : encoder_(encoder), progress_(progress) {}
  void Show(std::int64_t frame, const raster::Bitmap& image) override {
    encoder_.Show(frame, image);
    progress_.Update(encoder_.FramesEncoded());
  }

 private:
  VideoEncoder& encoder_;
  FrameProgress& progress_;
};

}  // namespace

int RenderVideo(const std::vector<std::string>& args) {
  const VideoJob job = ParseVideoJob(args);
  if (std::filesystem::is_directory(job.output)) throw UsageError("-o: '" + job.output + "' is a folder");
  const InterruptHandlers handlers;
  SlideshowVideo show(job);
  std::optional<Soundtrack> soundtrack;
  if (HasMusic(show.Package()))
    soundtrack.emplace(show.Package(), show.Seed(), AudioSamples(show.Frames(), job.fps));
  PartFile part(job.output);
  VideoEncoder encoder(job, part.Path(), show.Frames(), soundtrack ? &*soundtrack : nullptr);
  FrameProgress progress(show.Frames());
  ProgressSink sink(encoder, progress);
  show.Draw(sink, [] { return interrupted != 0; });
  if (interrupted) {
    progress.Clear();
    std::fprintf(stderr, "slidesaver-render: interrupted; %s not written\n", job.output.c_str());
    return 130;
  }
  encoder.Finish();
  progress.Update(show.Frames());
  progress.Clear();
  part.Commit();
  return 0;
}

}  // namespace tools
