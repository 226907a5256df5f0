/*
 * Turns a stream of bitmaps, and optionally audio, into one H.264 and AAC or VP9 and Opus file
 * through FFmpeg. The constructor builds the muxer, both encoders and their streams, opens the
 * file, writes its header and starts a worker thread. From then on, only the worker uses the
 * encoders and the muxer, while Show uses only the converter and the job's size. Show converts
 * each image to YUV 4:2:0 on the caller's thread and hands timestamped copies of the previous
 * image to a bounded queue; the worker pops them, encodes the video, then feeds audio up to the
 * same point in time. Finish queues a null end marker, on which the worker drains both encoders
 * and writes the trailer; a worker exception is kept in failure_ and rethrown by the next Show,
 * Push or Finish.
 */
#include "tools/render/video/encoder.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tools::video {

namespace {

// Frames waiting for the encoder: enough to keep it busy while the next
// one is drawn, few enough that a 4K video holds little memory.
constexpr std::size_t kQueuedFrames = 4;

// Turns an FFmpeg error code into its text, for the messages of EncodeError.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg calls report failure as a negative code; zero and positive results pass, and a failure
// becomes an EncodeError prefixed with what was being done.
void Check(int code, const std::string& what) {
  if (code < 0) throw EncodeError(what + ": " + AvError(code));
}

// The constructor calls this before avio_open, so a missing encoder is reported before the output
// file is opened.
const AVCodec* FindEncoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    throw EncodeError(std::string("this system's FFmpeg has no ") + name +
                      " encoder (Debian's libavcodec59 brings it)");
  }
  return codec;
}

// x264's preset names as libvpx's speed for VP9: its slowest useful speed
// is 0, its fastest for files 5.
int Vp9Speed(const std::string& preset) {
  // A linear search over nine names; a name that is not listed gets 2, the value for medium.
  static const std::vector<std::pair<std::string, int>> speeds = {
      {"ultrafast", 5}, {"superfast", 5}, {"veryfast", 4}, {"faster", 4},  {"fast", 3},
      {"medium", 2},    {"slow", 1},      {"slower", 0},   {"veryslow", 0}};
  for (const auto& [name, speed] : speeds) {
    if (name == preset) return speed;
  }
  return 2;
}

// Owns an AVDictionary of encoder or muxer options and frees it on every exit path, throws
// included; after avcodec_open2 or avformat_write_header it holds only the options they did not
// consume.
struct DictionaryGuard {
  AVDictionary* dict = nullptr;
  ~DictionaryGuard() { av_dict_free(&dict); }
  void Set(const char* key, const std::string& value) { av_dict_set(&dict, key, value.c_str(), 0); }
};

}  // namespace

// Rounds to the nearest sample, and is computed from the total frame count, so rounding does not
// add up frame by frame: at 30 fps one frame is (48000 + 15) / 30 = 1600 samples, at 7 fps 48003 /
// 7 = 6857.
std::int64_t AudioSamples(std::int64_t frames, int fps) {
  return (frames * AudioSource::kRate + fps / 2) / fps;
}

// Pointers stay null until opened, so the destructor can run after a throw at any step of
// construction; sound stays null without an audio source, which EncodeSound and Close test.
struct VideoEncoder::Impl {
  VideoJob job;
  std::string path;
  AudioSource* audio = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* soundFrame = nullptr;
  AVPacket* packet = nullptr;
  // soundDone is the count of samples already sent, and also the next audio pts; soundTotal is
  // what the whole video holds and caps both.
  std::int64_t soundDone = 0;
  std::int64_t soundTotal = 0;
  // One encoder frame of samples per channel, refilled from the AudioSource before each send.
  std::vector<float> left, right;
  bool trailerDue = false;
  bool stop = false;  // the worker is to end without finishing the file

  // pb is still open only when Close did not finish; avio_closep nulls it, so a closed file is not
  // closed again.
  ~Impl() {
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    sws_freeContext(sws);
    av_frame_free(&soundFrame);
    av_packet_free(&packet);
  }

  // Needs the output context first, because the global-header flag depends on its muxer, and must
  // run before avformat_write_header, which needs the stream's parameters.
  void OpenVideo() {
    const bool vp9 = job.container == Container::WebM;
    const AVCodec* codec = FindEncoder(vp9 ? "libvpx-vp9" : "libx264");
    video = avcodec_alloc_context3(codec);
    if (!video) throw EncodeError("out of memory");
    video->width = job.width;
    video->height = job.height;
    video->time_base = {1, job.fps};
    video->framerate = {job.fps, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // Our bitmaps are sRGB; the conversion below uses these same matrices.
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    DictionaryGuard options;
    // libx264 and libvpx-vp9 both read the crf key; ParseVideoJob has already checked its range
    // for the chosen codec.
    options.Set("crf", std::to_string(job.crf));
    if (vp9) {
      video->bit_rate = 0;  // quality alone
      options.Set("deadline", "good");
      // cpu-used takes the speed that Vp9Speed maps from the x264 preset name; row-mt lets libvpx
      // spread the rows of one frame over several threads.
      options.Set("cpu-used", std::to_string(Vp9Speed(job.preset)));
      options.Set("row-mt", "1");
    } else {
      options.Set("preset", job.preset);
    }
    Check(avcodec_open2(video, codec, &options.dict),
          std::string("cannot start the ") + codec->name + " encoder");
    videoStream = avformat_new_stream(format, nullptr);
    if (!videoStream) throw EncodeError("out of memory");
    Check(avcodec_parameters_from_context(videoStream->codecpar, video), "video stream");
    // Set as a request; the muxer may replace it while writing the header, which is why Write
    // rescales each packet to the stream's time base.
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = {job.fps, 1};

    // The size is the same in and out: only the pixel format changes, from 4-byte BGRA to planar
    // YUV 4:2:0, with bicubic filtering for the halved chroma.
    sws = sws_getContext(job.width, job.height, AV_PIX_FMT_BGRA, job.width, job.height, AV_PIX_FMT_YUV420P,
                         SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) throw EncodeError("cannot convert frames to YUV 4:2:0");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Source range full (1), destination range limited (0), as color_range says; brightness 0 and
    // contrast and saturation of 1<<16, 1.0 in 16.16 fixed point, change nothing else.
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }

  // frames is the video's frame count, which fixes the total of audio samples.
  void OpenSound(std::int64_t frames) {
    const bool opus = job.container == Container::WebM;
    const AVCodec* codec = FindEncoder(opus ? "libopus" : "aac");
    sound = avcodec_alloc_context3(codec);
    if (!sound) throw EncodeError("out of memory");
    sound->sample_rate = AudioSource::kRate;
    av_channel_layout_default(&sound->ch_layout, 2);
    // Planar floats as we make them, else interleaved, else 16-bit.
    const auto rank = [](AVSampleFormat f) {
      return f == AV_SAMPLE_FMT_FLTP ? 3 : f == AV_SAMPLE_FMT_FLT ? 2 : f == AV_SAMPLE_FMT_S16 ? 1 : 0;
    };
    sound->sample_fmt = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (rank(*f) > rank(sound->sample_fmt)) sound->sample_fmt = *f;
    }
    if (sound->sample_fmt == AV_SAMPLE_FMT_NONE)
      throw EncodeError(std::string(codec->name) + ": no sample format");
    sound->bit_rate = opus ? 128000 : 160000;
    sound->time_base = {1, AudioSource::kRate};
    sound->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(sound, codec, nullptr), std::string("cannot start the ") + codec->name + " encoder");
    soundStream = avformat_new_stream(format, nullptr);
    if (!soundStream) throw EncodeError("out of memory");
    Check(avcodec_parameters_from_context(soundStream->codecpar, sound), "audio stream");
    soundStream->time_base = sound->time_base;

    soundFrame = av_frame_alloc();
    if (!soundFrame) throw EncodeError("out of memory");
    // frame_size is known only after avcodec_open2; an encoder that reports 0 takes any size, and
    // 1024 samples are used then.
    soundFrame->nb_samples = sound->frame_size > 0 ? sound->frame_size : 1024;
    soundFrame->format = sound->sample_fmt;
    soundFrame->sample_rate = sound->sample_rate;
    Check(av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout), "audio frame");
    Check(av_frame_get_buffer(soundFrame, 0), "audio frame");
    soundTotal = AudioSamples(frames, job.fps);
    // left and right hold exactly one frame; their size is the frame size EncodeSound works with.
    left.resize(static_cast<std::size_t>(soundFrame->nb_samples));
    right.resize(left.size());
  }

  // Drains every packet the encoder has ready: EAGAIN means it wants more input, EOF that a flush
  // is done, and both end the loop normally. Timestamps go from the encoder's time base (1/fps or
  // 1/48000) to the stream's, and av_interleaved_write_frame orders audio and video packets by
  // time.
  void Write(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got, "encoding");
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(format, packet), "writing " + path);
    }
  }

  // A null frame starts the video encoder's flush, as Close uses it.
  void EncodeVideo(AVFrame* frame) {
    Check(avcodec_send_frame(video, frame), "encoding video");
    Write(video, videoStream);
  }

  // Audio up to `until` samples; at the end the last frame may be short.
  void EncodeSound(std::int64_t until, bool last) {
    // Whole frames are sent while soundDone < until; a remainder smaller than a frame waits unless
    // last is set. At 30 fps with 1024-sample frames, after video frame 0 until is 1600: one frame
    // goes out and 576 samples wait; after frame 1 (until 3200) two more frames reach 3072.
    if (!sound) return;
    until = std::min(until, soundTotal);
    const int frameSize = static_cast<int>(left.size());
    while (soundDone < until) {
      int n = static_cast<int>(std::min<std::int64_t>(frameSize, until - soundDone));
      if (n < frameSize && !last) return;
      audio->Read(left.data(), right.data(), n);
      // An encoder that accepts a short final frame gets only the real samples; any other gets the
      // remainder padded with silence to a whole frame.
      const bool shortOk = (sound->codec->capabilities &
                            (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
      if (n < frameSize && !shortOk) {
        std::fill(left.begin() + n, left.end(), 0.0f);
        std::fill(right.begin() + n, right.end(), 0.0f);
        n = frameSize;
      }
      // Made writable first because the encoder may still hold a reference to the previous buffer;
      // nb_samples is then set again, shortened only for a short last frame.
      Check(av_frame_make_writable(soundFrame), "audio frame");
      soundFrame->nb_samples = n;
      // The pts counts samples, in the 1/48000 time base.
      soundFrame->pts = soundDone;
      if (sound->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        std::copy_n(left.data(), n, reinterpret_cast<float*>(soundFrame->data[0]));
        std::copy_n(right.data(), n, reinterpret_cast<float*>(soundFrame->data[1]));
      } else if (sound->sample_fmt == AV_SAMPLE_FMT_FLT) {
        auto* out = reinterpret_cast<float*>(soundFrame->data[0]);
        for (int i = 0; i < n; ++i) {
          out[2 * i] = left[static_cast<std::size_t>(i)];
          out[2 * i + 1] = right[static_cast<std::size_t>(i)];
        }
      } else {
        // The 16-bit path clamps to [-1, 1] and scales by 32767, so 1.0 gives 32767 and -1.0 gives
        // -32767.
        auto* out = reinterpret_cast<std::int16_t*>(soundFrame->data[0]);
        const auto s16 = [](float v) {
          return static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        };
        for (int i = 0; i < n; ++i) {
          out[2 * i] = s16(left[static_cast<std::size_t>(i)]);
          out[2 * i + 1] = s16(right[static_cast<std::size_t>(i)]);
        }
      }
      Check(avcodec_send_frame(sound, soundFrame), "encoding audio");
      Write(sound, soundStream);
      // Padding is not counted: after a padded last frame soundDone equals soundTotal, which ends
      // the loop.
      soundDone += std::min<std::int64_t>(n, soundTotal - soundDone);
    }
  }

  // Flushes the video, sends the audio still waiting as a possibly short last frame, flushes the
  // audio, then writes the trailer, which needs every packet written first, and closes the file.
  void Close() {
    EncodeVideo(nullptr);
    if (sound) {
      EncodeSound(soundTotal, true);
      Check(avcodec_send_frame(sound, nullptr), "encoding audio");
      Write(sound, soundStream);
    }
    Check(av_write_trailer(format), "finishing " + path);
    trailerDue = false;
    Check(avio_closep(&format->pb), "closing " + path);
  }
};

// The muxer context comes first, since both encoders read its flags, then the streams, the open
// file and the header; the worker starts last, once all it touches is ready. On a throw, impl_
// frees whatever was made.
VideoEncoder::VideoEncoder(const VideoJob& job, const std::string& path, std::int64_t frames,
                           AudioSource* audio)
    : impl_(std::make_unique<Impl>()), frames_(frames) {
  // The libraries' own chatter (x264's statistics) is not for the user;
  // their errors reach them through ours.
  av_log_set_level(AV_LOG_ERROR);
  Impl& m = *impl_;
  m.job = job;
  m.path = path;
  m.audio = audio;
  const char* muxer = job.container == Container::WebM       ? "webm"
                      : job.container == Container::Matroska ? "matroska"
                                                             : "mp4";
  Check(avformat_alloc_output_context2(&m.format, nullptr, muxer, path.c_str()),
        "no " + std::string(muxer) + " muxer");
  // No clock time or library version in the file: the same seed makes the
  // same bytes.
  m.format->flags |= AVFMT_FLAG_BITEXACT;
  m.packet = av_packet_alloc();
  if (!m.packet) throw EncodeError("out of memory");
  m.OpenVideo();
  // The audio stream exists only with a source.
  if (audio) m.OpenSound(frames);
  const int opened = avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) throw EncodeError("cannot write " + path + ": " + AvError(opened));
  DictionaryGuard options;
  // The index goes to the front, so a player can start before the whole
  // file has arrived.
  if (job.container == Container::Mp4) options.Set("movflags", "+faststart");
  Check(avformat_write_header(m.format, &options.dict), "writing " + path);
  m.trailerDue = true;
  // The lambda captures this, so the thread is joined, by Finish or the destructor, before any
  // member goes away.
  worker_ = std::thread([this] { WorkerLoop(); });
}

// If Finish was not reached, the worker is stopped and joined; then the frames still queued and
// the held frame, which nothing else owns, are freed.
VideoEncoder::~VideoEncoder() {
  if (worker_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      impl_->stop = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  for (AVFrame* f : queue_) av_frame_free(&f);
  av_frame_free(&held_);
}

// Called on the drawing thread, so a worker failure surfaces at the next Show rather than only at
// Finish.
void VideoEncoder::CheckWorker() {
  const std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

// Takes ownership of frame: it is queued, or freed when the worker has failed. It blocks while
// four frames wait, so drawing cannot run far ahead; the worker's notify after each pop wakes it.
void VideoEncoder::Push(AVFrame* frame) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < kQueuedFrames || failure_; });
  if (failure_) {
    av_frame_free(&frame);
    std::rethrow_exception(failure_);
  }
  queue_.push_back(frame);
  changed_.notify_all();
}

// One clone for each frame index from next_ to upTo - 1, each with its own pts over the same pixel
// buffers; next_ advances only after a Push succeeds.
void VideoEncoder::Emit(std::int64_t upTo) {
  for (; next_ < upTo; ++next_) {
    AVFrame* copy = av_frame_clone(held_);  // shares the pixels
    if (!copy) throw EncodeError("out of memory");
    copy->pts = next_;
    Push(copy);
  }
}

// The first image always becomes frame 0. Later, a number below next_ is raised to next_, and the
// previous image is emitted up to it: with next_ = 3, Show(7) pushes frames 3 to 6 of the old
// image and holds the new one from 7. An image is queued only once the next Show or Finish knows
// how long it stays.
void VideoEncoder::Show(std::int64_t frame, const raster::Bitmap& image) {
  CheckWorker();
  if (frame >= frames_) return;
  frame = held_ ? std::max(frame, next_) : 0;
  if (held_) Emit(frame);
  AVFrame* converted = av_frame_alloc();
  if (!converted) throw EncodeError("out of memory");
  converted->format = AV_PIX_FMT_YUV420P;
  converted->width = image.Width();
  converted->height = image.Height();
  // The size is checked after the allocation, so the one error path frees it; the converter was
  // built for the job's size only.
  if (av_frame_get_buffer(converted, 0) < 0 || image.Width() != impl_->job.width ||
      image.Height() != impl_->job.height) {
    av_frame_free(&converted);
    throw EncodeError("cannot hold a frame");
  }
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(image.Pixels().data());
  // Rows are read as tightly packed, 4 bytes per pixel.
  const int stride = image.Width() * 4;
  sws_scale(impl_->sws, &pixels, &stride, 0, image.Height(), converted->data, converted->linesize);
  av_frame_free(&held_);
  held_ = converted;
}

// Fills the held image up to frames_, then queues the null end marker, which bypasses the
// four-frame limit. The join waits for the worker to close the file, and any failure it stored is
// rethrown afterwards.
void VideoEncoder::Finish() {
  if (held_) Emit(frames_);
  {
    std::unique_lock lock(mutex_);
    queue_.push_back(nullptr);
    changed_.notify_all();
  }
  worker_.join();
  CheckWorker();
}

// Runs on worker_. The lock is held only to pop, never while encoding, so Show can convert the
// next image meanwhile. Any exception ends the loop and goes to failure_, with a notify so a Push
// blocked on a full queue wakes and rethrows it.
void VideoEncoder::WorkerLoop() {
  Impl& m = *impl_;
  try {
    for (;;) {
      AVFrame* frame = nullptr;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || m.stop; });
        // stop wins over queued frames, which are left for the destructor to free.
        if (m.stop) return;
        frame = queue_.front();
        queue_.pop_front();
        changed_.notify_all();
      }
      if (!frame) {
        m.Close();
        return;
      }
      const std::int64_t pts = frame->pts;
      try {
        m.EncodeVideo(frame);
      } catch (...) {
        av_frame_free(&frame);
        throw;
      }
      av_frame_free(&frame);
      // Counts frames handed to the encoder, so it reaches pts + 1 even while the encoder still
      // buffers them.
      encoded_.store(pts + 1);
      // Audio follows the video to the end of this frame; a partial audio frame is held back for
      // later.
      m.EncodeSound(AudioSamples(pts + 1, m.job.fps), false);
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
    changed_.notify_all();
  }
}

}  // namespace tools::video
