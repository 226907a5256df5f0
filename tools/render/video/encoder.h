// The video file, written with FFmpeg's libraries: H.264 and AAC in MP4 or
// Matroska, VP9 and Opus in WebM. Frames are converted from our bitmaps on
// the drawing thread and encoded on a thread of their own (and the
// encoder's), so drawing the next frames goes on meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "raster/raster.h"
#include "tools/render/video/job.h"
#include "tools/render/video/show.h"

struct AVFrame;

namespace tools::video {

// A failure of the libraries or the file; the message is for the user.
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The sound of the video: 48 kHz stereo, planar floats.
class AudioSource {
 public:
  static constexpr int kRate = 48000;
  virtual ~AudioSource() = default;
  // Fills count samples of each channel; silence once there is no more.
  virtual void Read(float* left, float* right, int count) = 0;
};

// The samples of audio a video of `frames` frames at `fps` holds.
std::int64_t AudioSamples(std::int64_t frames, int fps);

class VideoEncoder final : public FrameSink {
 public:
  // Opens path (written as it is, whatever its extension: the container
  // is the job's) for a video of `frames` frames; audio may be null for
  // none. Throws EncodeError naming what is missing or unwritable.
  VideoEncoder(const VideoJob& job, const std::string& path, std::int64_t frames, AudioSource* audio);
  ~VideoEncoder() override;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Frames beyond the last are ignored.
  void Show(std::int64_t frame, const raster::Bitmap& image) override;
  // The last image shown fills the frames up to the end, the encoders are
  // drained and the file is closed. Throws EncodeError.
  void Finish();
  // Frames the encoder has taken so far, from any thread.
  std::int64_t FramesEncoded() const { return encoded_.load(); }

 private:
  struct Impl;
  void Emit(std::int64_t upTo);  // held frame for frames next_..upTo-1
  void Push(AVFrame* frame);
  void WorkerLoop();
  void CheckWorker();

  std::unique_ptr<Impl> impl_;
  std::int64_t frames_;
  std::int64_t next_ = 0;    // the first frame not handed over yet
  AVFrame* held_ = nullptr;  // what the screen shows from next_ on
  std::atomic<std::int64_t> encoded_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<AVFrame*> queue_;  // nullptr: the end
  std::exception_ptr failure_;
  std::thread worker_;
};

}  // namespace tools::video
