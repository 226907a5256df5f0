// slidesaver-render video, checked on what it writes: the file read back
// through libavformat as a player would, its frames against the engine's
// own, its sound, and the command's refusals.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "raster/raster.h"
#include "slideshow/compose.h"
#include "tests/package/fixtures.h"
#include "tests/support/melodies.h"
#include "tests/support/process.h"
#include "tools/common/cli.h"
#include "tools/render/video/job.h"
#include "tools/render/video/soundtrack.h"
#include "transitions/trans.h"

namespace {

using namespace slidesaver::testing;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
namespace video = tools::video;

// ---------------------------------------------------------------------------
// A video file read back.

struct StreamInfo {
  // Holds what libavformat reports for one stream: fields that do not apply to the stream's kind
  // stay zero as the codec parameters give them, such as the sample rate of a video stream.
  std::string type;  // "video", "audio"
  std::string codec;
  int width = 0, height = 0;
  // The stream's average frame rate as the demuxer reports it; the tests compare it with av_cmp_q,
  // so 10/1 and 20/2 count as equal.
  AVRational rate{0, 1};
  int sampleRate = 0, channels = 0;
};

// Packed RGB24 with three bytes per pixel, row after row and no padding; At points at the red
// byte, so in a 160-wide frame (2, 1) starts at byte (1 x 160 + 2) x 3 = 486.
struct RgbFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Everything Decode gathers from one file: the frames in decode order and all sound joined into
// one buffer.
struct DecodedVideo {
  std::vector<StreamInfo> streams;
  double duration = 0;  // the container's, in seconds
  std::vector<RgbFrame> frames;
  std::vector<float> sound;  // mono, 48 kHz
};

// Opens one decoder per stream and feeds it each packet in file order, then drains every decoder
// with an empty packet. Video frames become RGB24 and audio becomes mono float at 48 kHz. If the
// file cannot be opened, it records a test failure and returns an empty result, so callers then
// fail on counts rather than crash.
DecodedVideo Decode(const std::string& path) {
  DecodedVideo out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  // The container's duration comes in AV_TIME_BASE units (microseconds), so 5100000 becomes 5.1 s.
  out.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  // Indexed by stream number so that a packet's stream_index picks its decoder directly in the
  // read loop.
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    StreamInfo s;
    s.type = av_get_media_type_string(p->codec_type);
    s.codec = avcodec_get_name(p->codec_id);
    s.width = p->width;
    s.height = p->height;
    s.rate = format->streams[i]->avg_frame_rate;
    s.sampleRate = p->sample_rate;
    s.channels = p->ch_layout.nb_channels;
    out.streams.push_back(s);
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], p);
    avcodec_open2(decoders[i], codec, nullptr);
  }
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Pulls every frame the decoder has ready; called after each packet and again after the flush,
  // since decoders hold frames back.
  const auto take = [&](AVCodecContext* dec) {
    while (avcodec_receive_frame(dec, frame) == 0) {
      if (dec->codec_type == AVMEDIA_TYPE_VIDEO) {
        RgbFrame f;
        f.width = frame->width;
        f.height = frame->height;
        f.rgb.resize(static_cast<std::size_t>(f.width) * f.height * 3);
        // Reuses the scaler while size and pixel format stay the same and builds a new one when
        // they change.
        sws = sws_getCachedContext(sws, f.width, f.height, static_cast<AVPixelFormat>(frame->format), f.width,
                                   f.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Source coefficients BT.709 in limited range (0) to full-range RGB (1); brightness 0 and
        // contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point. This makes decoded
        // colours comparable with the engine's RGB values.
        sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* dst[1] = {f.rgb.data()};
        const int stride[1] = {f.width * 3};
        sws_scale(sws, frame->data, frame->linesize, 0, f.height, dst, stride);
        out.frames.push_back(std::move(f));
      } else if (dec->codec_type == AVMEDIA_TYPE_AUDIO) {
        // The resampler is built from the first audio frame's layout, format and rate; later
        // frames go through the same one.
        if (!swr) {
          AVChannelLayout mono{};
          av_channel_layout_default(&mono, 1);
          swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, 48000, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
          swr_init(swr);
        }
        const std::size_t at = out.sound.size();
        // Leaves 256 samples of headroom because the resampler can emit more than it takes in, for
        // instance about 1254 samples for 1152 at 44.1 kHz. The buffer is then cut to what
        // swr_convert reports, and a negative result counts as zero.
        out.sound.resize(at + static_cast<std::size_t>(frame->nb_samples) + 256);
        std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.sound.data() + at)};
        const int made =
            swr_convert(swr, dst, frame->nb_samples + 256,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        out.sound.resize(at + static_cast<std::size_t>(std::max(0, made)));
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    AVCodecContext* dec = decoders[static_cast<std::size_t>(packet->stream_index)];
    avcodec_send_packet(dec, packet);
    take(dec);
    av_packet_unref(packet);
  }
  // A null packet puts each decoder into draining mode, so take collects the frames it still
  // buffers for reordering.
  for (AVCodecContext* dec : decoders) {
    avcodec_send_packet(dec, nullptr);
    take(dec);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  sws_freeContext(sws);
  swr_free(&swr);
  for (AVCodecContext*& dec : decoders) avcodec_free_context(&dec);
  avformat_close_input(&format);
  return out;
}

// Returns the first stream of that media type ("video", "audio") or null; the pointer is into
// v.streams and lives as long as v.
const StreamInfo* FindStream(const DecodedVideo& v, const std::string& type) {
  for (const StreamInfo& s : v.streams) {
    if (s.type == type) return &s;
  }
  return nullptr;
}

// The mean difference per channel between a decoded frame and a bitmap.
double MeanDifference(const RgbFrame& f, const raster::Bitmap& b) {
  // Walks the frame's size and reads the bitmap at the same coordinates, so the bitmap must be at
  // least that large. Pixel keeps red in bits 16 to 23 and blue in the low byte. The result runs
  // from 0 (identical) to 255.
  double sum = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const raster::Pixel p = b.At(x, y);
      const std::uint8_t* q = f.At(x, y);
      sum += std::abs(static_cast<int>((p >> 16) & 0xff) - q[0]) +
             std::abs(static_cast<int>((p >> 8) & 0xff) - q[1]) + std::abs(static_cast<int>(p & 0xff) - q[2]);
    }
  }
  return sum / (3.0 * f.width * f.height);
}

// Pixels that differ clearly (by more than 48 in a channel): a frame a
// step away, not the encoder's rounding. Bitmaps against bitmaps too.
bool Apart(int r, int g, int b, raster::Pixel p) {
  // The threshold is strict: a channel differing by exactly 48 does not make the pixel apart.
  return std::abs(r - static_cast<int>((p >> 16) & 0xff)) > 48 ||
         std::abs(g - static_cast<int>((p >> 8) & 0xff)) > 48 ||
         std::abs(b - static_cast<int>(p & 0xff)) > 48;
}
// Counts the frame's pixels that are apart from the bitmap's pixel at the same place.
int PixelsApart(const RgbFrame& f, const raster::Bitmap& b) {
  int apart = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const std::uint8_t* q = f.At(x, y);
      apart += Apart(q[0], q[1], q[2], b.At(x, y));
    }
  }
  return apart;
}
// The same count between two bitmaps, over the first one's size; used to tell whether two engine
// frames differ at all.
int PixelsApart(const raster::Bitmap& a, const raster::Bitmap& b) {
  int apart = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const raster::Pixel p = a.At(x, y);
      apart += Apart(static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                     static_cast<int>(p & 0xff), b.At(x, y));
    }
  }
  return apart;
}

// The share of a frame's pixels within 40 of a colour in every channel.
double ShareNear(const RgbFrame& f, raster::COLORREF c) {
  int near = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const std::uint8_t* q = f.At(x, y);
      near += std::abs(q[0] - static_cast<int>(c & 0xff)) < 40 &&
              std::abs(q[1] - static_cast<int>((c >> 8) & 0xff)) < 40 &&
              std::abs(q[2] - static_cast<int>((c >> 16) & 0xff)) < 40;
    }
  }
  // A share from 0 to 1 of the frame's pixels.
  return static_cast<double>(near) / (f.width * f.height);
}

// Seconds become sample indices at 48 kHz: the start is clamped at 0, the end at the buffer's
// size, and an empty range gives 0. Rms(sound, 1.0, 2.0) covers samples 48000 to 95999.
double Rms(const std::vector<float>& sound, double from, double to) {
  const auto a = static_cast<std::size_t>(std::max(0.0, from) * 48000);
  const auto b = std::min(sound.size(), static_cast<std::size_t>(to * 48000));
  if (b <= a) return 0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(sound[i]) * sound[i];
  return std::sqrt(sum / static_cast<double>(b - a));
}

// The longest stretch in [from, to) whose 10 ms windows all stay under an
// RMS of quiet, in seconds.
double LongestQuiet(const std::vector<float>& sound, double from, double to, double quiet) {
  // Steps through the range in 10 ms windows. Each quiet window adds 0.01 s to the current run and
  // any louder window resets it, so five quiet windows in a row give 0.05.
  constexpr double kWindow = 0.01;
  double longest = 0, run = 0;
  for (double t = from; t + kWindow <= to; t += kWindow) {
    run = Rms(sound, t, t + kWindow) < quiet ? run + kWindow : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// ---------------------------------------------------------------------------
// Savers of solid pictures, and the command.

constexpr raster::COLORREF kRed = raster::RGB(200, 40, 40);
// The three colours are far enough apart that Apart and ShareNear separate them even after
// encoding.
constexpr raster::COLORREF kGreen = raster::RGB(40, 200, 40);
constexpr raster::COLORREF kBlue = raster::RGB(40, 40, 200);

// A bitmap of one colour throughout, used both as a source picture and as the expected frame.
raster::Bitmap Solid(int w, int h, raster::COLORREF c) { return raster::Bitmap(w, h, raster::PixelFromColor(c)); }

// The small show every test makes: 160x120 at 10 frames a second, three
// pictures of one second each, in order, stretched, slid in by effect 1.
constexpr int kWidth = 160, kHeight = 120, kFps = 10, kSeconds = 1;

// The tool built beside the tests; every rendering test runs it as a separate process.
std::string RenderTool() { return std::string(SLIDESAVER_BINARY_DIR) + "/tools/slidesaver-render"; }

// Builds savers in the sandbox and runs the render command on them, keeping its output and error
// text in files there.
class VideoTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The tool run under LeakSanitizer: the libraries' own leaks are not ours.
    SetEnvironment("LSAN_OPTIONS", "suppressions=" SLIDESAVER_SOURCE_DIR "/tests/support/lsan.supp");
  }
  // One second per picture, pictures in their order, effect speed 4, a black background, pictures
  // stretched and music looped. EffectSet is one byte per effect, here effect 1 alone. Each colour
  // becomes a 32x24 BMP named by its index, which stretching fills out to the video's size. The
  // music is a 3-second 440 Hz sine at half scale. An empty list gives a saver with no pictures.
  SaverParts Parts(const std::vector<raster::COLORREF>& colours) {
    SaverParts parts;
    slidesaver::PackageSpec& s = parts.spec;
    s.Settings.Seconds = kSeconds;
    s.Settings.ImageOrder = 0;
    s.Settings.EffectSpeed = 4;
    s.Settings.GradientStyle = 1;
    s.Settings.GradientColor1 = raster::RGB(0, 0, 0);
    s.Settings.GradientColor2 = raster::RGB(0, 0, 0);
    s.Settings.Stretch = true;
    s.Settings.Loop = true;
    s.Texts.Title = "Video test";
    s.Texts.EffectSet = "\x01";
    for (std::size_t i = 0; i < colours.size(); ++i) {
      s.Pictures.push_back(
          {Write("pic" + std::to_string(i) + ".bmp", BmpFile(Solid(32, 24, colours[i]))), ".bmp"});
    }
    // The melody is shorter than the 5.1-second show, so with Loop it must start again, which the
    // music test checks.
    s.Music = {{Write("tone.wav", SineWav(3.0, 440, 0.5)), ".wav"}};
    return parts;
  }
  std::string Saver(const SaverParts& parts, const std::string& name = "show.scr") {
    return BuildSaver(Path(name), parts);
  }
  std::string ThreeColours() { return Saver(Parts({kRed, kGreen, kBlue})); }

  // Runs the command; its messages end up in Errors().
  int Render(const std::vector<std::string>& args) {
    // The tool's stdout goes to out.txt and stderr to err.txt; the return value is its exit
    // status.
    std::vector<std::string> argv = {RenderTool(), "video"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, Path("out.txt"), Path("err.txt"));
  }
  // Fixes size, rate and preset to the show's small values; extra options are appended after them.
  int RenderSmall(const std::string& saver, const std::string& out, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {saver,   "-o", out,        "--size",  "160x120",
                                     "--fps", "10", "--preset", "veryfast"};
    args.insert(args.end(), more.begin(), more.end());
    return Render(args);
  }
  std::string Errors() {
    const Bytes b = ReadBytes(Path("err.txt"));
    return std::string(b.begin(), b.end());
  }
};

// The transition at the test's size, as the video times it.
nanoseconds TestTransition() {
  // Speed 4 at the test width, as in Parts; the last check of the length test pins this at 1024
  // ms.
  return slidesaver::ClockedDuration(slidesaver::TransitionSteps(kWidth, 4), kWidth);
}

// ---------------------------------------------------------------------------

TEST(VideoLength, FollowsSecondsAndTransitionsPerPicture) {
  // Each row gives the inputs and the number of frames expected for them.
  struct Case {
    int pictures, seconds, steps, width, fps;
    std::int64_t frames;
  };
  // Seconds + (P - 1) x (transition + Seconds), every frame that starts
  // before the end; transitions last steps x 4096 / width ms.
  const Case cases[] = {
      {3, 1, 40, 160, 10, 51},         // 5.048 s
      {1, 5, 480, 1920, 30, 150},      // one picture: no transition
      {4, 3, 160, 320, 15, 273},       // 18.144 s
      {2, 7, 480, 1920, 30, 451},      // 15.024 s
      {2, 1, 4, 1024, 25, 51},         // 2.016 s
      {10, 60, 960, 3840, 60, 36553},  // 609.216 s
  };
  // Checks the pure length functions only: nothing is rendered here.
  for (const Case& c : cases) {
    const nanoseconds t = slidesaver::ClockedDuration(c.steps, c.width);
    EXPECT_EQ(video::FrameCount(video::ShowLength(c.pictures, c.seconds, t), c.fps), c.frames)
        << c.pictures << " pictures, " << c.seconds << " s, " << c.steps << " steps at " << c.width;
  }
  // 1024 ms is the first row's transition: 40 steps x 4096 / 160.
  EXPECT_EQ(TestTransition(), milliseconds(1024));
}

// Seed 1 fixes the random choices so the frame count can be worked out ahead.
TEST_F(VideoTest, FileHoldsTheWholeShowAtItsSizeAndRate) {
  ASSERT_EQ(RenderSmall(ThreeColours(), Path("show.mp4"), {"--seed", "1"}), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));
  ASSERT_EQ(v.streams.size(), 2u);
  const StreamInfo* picture = FindStream(v, "video");
  const StreamInfo* sound = FindStream(v, "audio");
  ASSERT_TRUE(picture && sound);
  EXPECT_EQ(picture->codec, "h264");
  EXPECT_EQ(picture->width, kWidth);
  EXPECT_EQ(picture->height, kHeight);
  EXPECT_EQ(av_cmp_q(picture->rate, AVRational{kFps, 1}), 0);
  EXPECT_EQ(sound->codec, "aac");
  EXPECT_EQ(sound->sampleRate, 48000);
  EXPECT_EQ(sound->channels, 2);
  // For this show: 1 + 2 x (1.024 + 1) = 5.048 s, and the frames starting before that at 10 fps
  // are 0 to 50, so 51.
  const std::int64_t frames = video::FrameCount(video::ShowLength(3, kSeconds, TestTransition()), kFps);
  EXPECT_EQ(static_cast<std::int64_t>(v.frames.size()), frames);
  // 51 frames at 10 fps is 5.1 s; the container and the decoded sound must both match it within 50
  // ms.
  EXPECT_NEAR(v.duration, static_cast<double>(frames) / kFps, 0.05);
  EXPECT_NEAR(static_cast<double>(v.sound.size()) / 48000, static_cast<double>(frames) / kFps, 0.05);
  // Nothing on stdout when it is not a terminal, and no file left beside.
  EXPECT_TRUE(ReadBytes(Path("out.txt")).empty());
  // The tool writes into a side file with .part added; this checks it has been renamed away after
  // success.
  EXPECT_FALSE(std::filesystem::exists(Path("show.mp4.part")));
}

// Samples the middle of each picture's rest, where no transition runs, and compares it with the
// plain colour.
TEST_F(VideoTest, EachPictureRestsInItsColour) {
  ASSERT_EQ(RenderSmall(ThreeColours(), Path("show.mp4")), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));
  const double t = std::chrono::duration<double>(TestTransition()).count();
  const raster::COLORREF colours[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    // Rest i runs from i x (transition + seconds) for one second.
    const auto frame = static_cast<std::size_t>((i * (t + kSeconds) + kSeconds / 2.0) * kFps);
    ASSERT_LT(frame, v.frames.size());
    EXPECT_LT(MeanDifference(v.frames[frame], Solid(kWidth, kHeight, colours[i])), 4.0) << "rest " << i;
  }
}

// The engine on a clock of its own, every update of the screen recorded
// with its time: what a screen refreshing kFps times a second would show.
class RecordingClock final : public slidesaver::TransitionHost {
 public:
  // Keeps a reference to the image the canvas draws into, so that image must outlive the clock.
  explicit RecordingClock(const raster::Bitmap& image) : image_(image) {}
  // Sleeping advances only the virtual time; nothing waits for real.
  void Sleep(int ms) override { now_ += milliseconds(ms); }
  // Each message pump counts as one screen update: a copy of the image is stored with the current
  // virtual time.
  void ProcessMessages() override { shown.emplace_back(now_, image_); }
  void MessageBox(const std::string&, const std::string&) override {}
  Clock::time_point Now() override { return Clock::time_point(now_); }
  // Time only moves forward, so a deadline already passed leaves the clock where it is.
  void WaitUntil(Clock::time_point when) override {
    now_ = std::max(now_, nanoseconds(when.time_since_epoch()));
  }
  // One refresh every 100 ms at 10 fps, the same spacing as the video's frames.
  Clock::duration RefreshPeriod() override { return milliseconds(1000 / kFps); }

  // What the screen shows at t: the last update at or before it.
  const raster::Bitmap& At(nanoseconds t, const raster::Bitmap& before) const {
    // Because now_ never goes back, shown is in time order and the last entry at or before t wins.
    // If there is none, the caller's before picture is returned.
    const raster::Bitmap* last = &before;
    for (const auto& [when, image] : shown) {
      if (when <= t) last = &image;
    }
    return *last;
  }

  // Each screen update in order, with its virtual time and a copy of the image then.
  std::vector<std::pair<nanoseconds, raster::Bitmap>> shown;

 private:
  const raster::Bitmap& image_;
  nanoseconds now_{0};
};

// CRF 10 keeps encoding loss small enough to compare single frames with the engine's. The engine
// replays the first transition, red to green with effect 1 at the same step count, on the
// recording clock.
TEST_F(VideoTest, FrameInsideATransitionIsTheEnginesFrameDueThen) {
  ASSERT_EQ(RenderSmall(ThreeColours(), Path("show.mp4"), {"--crf", "10"}), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));

  const raster::Bitmap red = Solid(kWidth, kHeight, kRed);
  raster::Bitmap image = red;
  raster::Canvas canvas(image);
  RecordingClock clock(image);
  slidesaver::TransitionRun run(clock);
  slidesaver::PlayTransition(run, canvas, Solid(kWidth, kHeight, kGreen), 1, slidesaver::Pacing::Clock(),
                             slidesaver::TransitionSteps(kWidth, 4));
  // Fewer updates would leave too few distinct frames for the neighbour check to mean anything.
  ASSERT_GT(clock.shown.size(), 5u);

  // The first transition starts at the first frame from one second on.
  const std::int64_t start = video::FirstFrameFrom(std::chrono::seconds(kSeconds), kFps);
  const std::int64_t transitionFrames = video::FirstFrameFrom(TestTransition(), kFps);
  // k = 0 is skipped because at the transition's first instant the screen may still show the old
  // picture. The loop runs over the frames that fall inside the transition.
  for (std::int64_t k = 1; k < transitionFrames; ++k) {
    const RgbFrame& frame = v.frames[static_cast<std::size_t>(start + k)];
    // Frame k of the transition is due k x 100 ms after it starts on the virtual clock; before the
    // first update the screen is red.
    const raster::Bitmap& due = clock.At(k * milliseconds(1000 / kFps), red);
    EXPECT_LT(MeanDifference(frame, due), 3.0) << "frame " << k << " of the transition";
    // Encoding blurs the edges of an effect's strips a little ...
    const int here = PixelsApart(frame, due);
    // Under 3% of the frame: 160 x 120 x 3 / 100 = 576 pixels.
    EXPECT_LT(here, kWidth * kHeight * 3 / 100) << "frame " << k << " of the transition";
    // ... but the frames a refresh earlier and later are clearly farther.
    for (const int off : {-1, 1}) {
      const raster::Bitmap& other = clock.At((k + off) * milliseconds(1000 / kFps), red);
      // Neighbours identical to the due frame cannot be told apart from it, so they are skipped.
      if (PixelsApart(due, other) == 0) continue;
      EXPECT_GT(PixelsApart(frame, other), 2 * here) << "frame " << k << " against " << k + off;
    }
    // Integer halving picks the middle frame, where each colour must cover over a fifth of the
    // picture.
    if (k == transitionFrames / 2) {
      // Halfway, both pictures are on screen.
      EXPECT_GT(ShareNear(frame, kRed), 0.2);
      EXPECT_GT(ShareNear(frame, kGreen), 0.2);
    }
  }
}

// Five pictures in random order with every effect from 1 to 102 allowed, one byte each, so the
// seed drives both picture order and effect choice.
TEST_F(VideoTest, SameSeedSameBytesAnotherSeedAnotherShow) {
  SaverParts parts = Parts({kRed, kGreen, kBlue, kRed, kGreen});
  parts.spec.Settings.ImageOrder = 1;  // random
  parts.spec.Texts.EffectSet.clear();
  for (int e = 1; e <= 102; ++e) parts.spec.Texts.EffectSet += static_cast<char>(e);
  const std::string saver = Saver(parts);
  for (const char* name : {"a.mp4", "b.mp4"}) {
    ASSERT_EQ(RenderSmall(saver, Path(name), {"--seed", "42", "--duration", "6"}), 0) << Errors();
  }
  ASSERT_EQ(RenderSmall(saver, Path("c.mp4"), {"--seed", "43", "--duration", "6"}), 0) << Errors();
  const Bytes a = ReadBytes(Path("a.mp4"));
  EXPECT_FALSE(a.empty());
  // Equal seeds must give identical files byte for byte, and another seed a different file.
  EXPECT_EQ(a, ReadBytes(Path("b.mp4")));
  EXPECT_NE(a, ReadBytes(Path("c.mp4")));
}

// A stored setting of 2 seconds per picture is placed where the tool looks under XDG_CONFIG_HOME,
// in a key named with the show's title. Only the run given --settings may use it.
TEST_F(VideoTest, StoredSettingsCountOnlyWhenAskedFor) {
  const std::string saver = ThreeColours();
  std::filesystem::create_directories(Path("config/slidesaver"));
  WriteBytes(Path("config/slidesaver/user.reg"),
             std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vistaloom\\Video test]\r\n"
                         "\"Seconds\"=dword:00000002\r\n"));
  SetEnvironment("XDG_CONFIG_HOME", Path("config"));
  const int plain = RenderSmall(saver, Path("plain.mp4"), {"--preset", "ultrafast"});
  const int stored = RenderSmall(saver, Path("stored.mp4"), {"--preset", "ultrafast", "--settings"});
  // Unset before the assertions, so a failed assertion cannot leave the variable set for later
  // tests.
  UnsetEnvironment("XDG_CONFIG_HOME");
  ASSERT_EQ(plain, 0);
  ASSERT_EQ(stored, 0) << Errors();
  EXPECT_EQ(static_cast<std::int64_t>(Decode(Path("plain.mp4")).frames.size()),
            video::FrameCount(video::ShowLength(3, 1, TestTransition()), kFps));
  EXPECT_EQ(static_cast<std::int64_t>(Decode(Path("stored.mp4")).frames.size()),
            video::FrameCount(video::ShowLength(3, 2, TestTransition()), kFps));
}

// Checks the loudness of the mixed-down sound in windows: steady while playing, still there after
// the melody loops, then a fade over the final second.
TEST_F(VideoTest, MusicIsHeardAndFadesOverTheLastSecond) {
  ASSERT_EQ(RenderSmall(ThreeColours(), Path("show.mp4")), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));
  const double length = static_cast<double>(v.sound.size()) / 48000;
  // The show lasts about 5.1 s, so every window below lies inside the sound.
  ASSERT_GT(length, 4.5);
  // A sine of half full scale: RMS 0.35.
  const double middle = Rms(v.sound, 1.0, 2.0);
  // A sine of peak 0.5 has RMS 0.5 / sqrt(2), about 0.354.
  EXPECT_NEAR(middle, 0.35, 0.05);
  // Past the melody's 3 seconds it starts again (looped).
  EXPECT_NEAR(Rms(v.sound, 3.1, length - 1.1), 0.35, 0.05);
  // Half way through the last second, half as loud; silent at the end.
  EXPECT_NEAR(Rms(v.sound, length - 0.55, length - 0.45), 0.175, 0.04);
  // The last 50 ms must be near silence.
  EXPECT_LT(Rms(v.sound, length - 0.05, length), 0.03);
}

// A muted saver must leave out the audio stream altogether, not write a silent one.
TEST_F(VideoTest, MutedSaverHasNoSound) {
  SaverParts parts = Parts({kRed, kGreen});
  parts.spec.Settings.Mute = true;
  ASSERT_EQ(RenderSmall(Saver(parts), Path("show.mp4")), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));
  EXPECT_TRUE(FindStream(v, "video"));
  EXPECT_FALSE(FindStream(v, "audio"));
}

// With Loop off, each kind of melody must play for its own length and leave silence after it.
TEST_F(VideoTest, EachKindOfMelodyIsHeardUntilItEnds) {
  struct Case {
    const char* file;
    Bytes bytes;
    double seconds;  // how long it plays
  };
  // Twelve organ notes of an eighth each through the sound font; an MP3
  // hum of 60 frames of 1152 samples at 44.1 kHz; a sine.
  const Case cases[] = {
      {"notes.mid", NotesMidi({60, 64, 67, 72, 67, 64, 60, 64, 67, 72, 67, 64}), 1.5},
      {"hum.mp3", HumMp3(60), 60 * 1152 / 44100.0},
      {"tone.wav", SineWav(1.5, 440, 0.5), 1.5},
  };
  // Without a sound font the MIDI case fails on its own while the other kinds are still checked.
  for (const Case& c : cases) {
    if (std::string(c.file).ends_with(".mid") && video::SoundFontPath().empty()) {
      ADD_FAILURE() << "no General MIDI sound font installed (install-deps brings timgm6mb-soundfont)";
      continue;
    }
    SaverParts parts = Parts({kRed, kGreen});
    // The extension is everything from the file name's first dot, such as ".mp3".
    parts.spec.Music = {{Write(c.file, c.bytes), std::string(c.file).substr(std::string(c.file).find('.'))}};
    parts.spec.Settings.Loop = false;  // then silence
    ASSERT_EQ(RenderSmall(Saver(parts), Path("show.mp4")), 0) << Errors();
    const DecodedVideo v = Decode(Path("show.mp4"));
    ASSERT_TRUE(FindStream(v, "audio")) << c.file;
    // The windows skip 0.2 s at each end of the melody for its attack and decay; afterwards it
    // must be under a fiftieth of the level while playing.
    const double playing = Rms(v.sound, 0.2, c.seconds - 0.2);
    const double after = Rms(v.sound, c.seconds + 0.3, c.seconds + 0.8);
    EXPECT_GT(playing, 0.002) << c.file;
    EXPECT_LT(after, playing / 50) << c.file;
  }
}

// A looped MIDI melody starts again at its last event, as the player's does,
// not once the sound font's last voice has died away.
TEST_F(VideoTest, LoopedMidiMelodyStartsAgainAtItsLastEvent) {
  // Without a sound font the MIDI melody cannot be rendered, so the test fails at once.
  if (video::SoundFontPath().empty()) GTEST_FAIL() << "no General MIDI sound font installed";
  SaverParts parts = Parts({kRed, kGreen});
  // Twelve organ notes of an eighth each, one after the other: 1.5 s with
  // no pause, the end of the track with the last note's end.
  parts.spec.Music = {
      {Write("notes.mid", NotesMidi({60, 64, 67, 72, 67, 64, 60, 64, 67, 72, 67, 64})), ".mid"}};
  parts.spec.Settings.Loop = true;
  // Seven seconds hold four turns of the 1.5-second melody before the fade of the last second
  // begins at 6 s.
  ASSERT_EQ(RenderSmall(Saver(parts), Path("show.mp4"), {"--duration", "7"}), 0) << Errors();
  const DecodedVideo v = Decode(Path("show.mp4"));
  ASSERT_TRUE(FindStream(v, "audio"));
  const double playing = Rms(v.sound, 0.2, 1.3);
  ASSERT_GT(playing, 0.002);
  // Four turns of the melody before the last second's fade; no pause
  // between them longer than the notes' own attack.
  const double gap = LongestQuiet(v.sound, 0.2, 5.9, playing / 20);
  // Stores the longest gap in the test report even when the check passes.
  RecordProperty("longest_gap_ms", static_cast<int>(gap * 1000));
  EXPECT_LT(gap, 0.1) << "the melody paused " << gap << " s before starting again";
  // These windows fall inside the second and fourth turns of the melody, so both must still be
  // playing.
  EXPECT_GT(Rms(v.sound, 1.6, 2.9), playing / 2);
  EXPECT_GT(Rms(v.sound, 4.6, 5.9), playing / 2);
}

// For each extension, the demuxer that opens the file and the codecs inside must match.
TEST_F(VideoTest, ExtensionChoosesContainerAndCodecs) {
  struct Case {
    const char* file;
    const char* format;  // libavformat's name for it
    const char* video;
    const char* audio;
  };
  const Case cases[] = {{"show.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac"},
                        {"show.mkv", "matroska,webm", "h264", "aac"},
                        {"show.webm", "matroska,webm", "vp9", "opus"}};
  const std::string saver = ThreeColours();
  for (const Case& c : cases) {
    ASSERT_EQ(RenderSmall(saver, Path(c.file), {"--duration", "2", "--preset", "ultrafast"}), 0) << Errors();
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, Path(c.file).c_str(), nullptr, nullptr), 0);
    // iformat->name is the demuxer's comma-joined list of names, which is why MP4 and Matroska
    // show several.
    EXPECT_STREQ(format->iformat->name, c.format);
    avformat_close_input(&format);
    const DecodedVideo v = Decode(Path(c.file));
    ASSERT_TRUE(FindStream(v, "video") && FindStream(v, "audio")) << c.file;
    EXPECT_EQ(FindStream(v, "video")->codec, c.video) << c.file;
    EXPECT_EQ(FindStream(v, "audio")->codec, c.audio) << c.file;
    // Two seconds at 10 fps is 20 frames, whatever the container.
    EXPECT_EQ(v.frames.size(), 20u) << c.file;
  }
}

// Only the parser is exercised: each bad command line must throw UsageError whose message names
// the problem. Nothing is rendered and no file is opened.
TEST(VideoOptions, HostileOrUnsupportedValuesAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"s.scr", "-o", "x.avi"}, "does not end in .mp4, .mkv or .webm"},
      {{"s.scr", "-o", "x"}, "does not end in .mp4, .mkv or .webm"},
      {{"s.scr", "-o", "dir.mp4/x"}, "does not end in .mp4, .mkv or .webm"},
      {{"s.scr", "-o", "x.mp4", "--size", "161x120"}, "even width and height"},
      {{"s.scr", "-o", "x.mp4", "--size", "8x8"}, "outside 16x16 to 7680x4320"},
      {{"s.scr", "-o", "x.mp4", "--size", "8000x4000"}, "outside 16x16 to 7680x4320"},
      {{"s.scr", "-o", "x.mp4", "--size", "-160x120"}, "--size width"},
      {{"s.scr", "-o", "x.mp4", "--size", "160"}, "is not WxH"},
      {{"s.scr", "-o", "x.mp4", "--fps", "0"}, "--fps"},
      {{"s.scr", "-o", "x.mp4", "--fps", "1000"}, "--fps"},
      {{"s.scr", "-o", "x.mp4", "--crf", "52"}, "--crf"},
      {{"s.scr", "-o", "x.webm", "--crf", "64"}, "--crf"},
      {{"s.scr", "-o", "x.mp4", "--preset", "medium;rm -rf"}, "--preset"},
      {{"s.scr", "-o", "x.mp4", "--preset", "placebo"}, "--preset"},
      {{"s.scr", "-o", "x.mp4", "--duration", "nan"}, "--duration"},
      {{"s.scr", "-o", "x.mp4", "--duration", "-1"}, "--duration"},
      {{"s.scr", "-o", "x.mp4", "--duration", "0"}, "--duration"},
      {{"s.scr", "-o", "x.mp4", "--duration", "1e9"}, "--duration"},
      {{"s.scr", "-o", "x.mp4", "--duration", "5s"}, "--duration"},
      {{"s.scr", "-o", "x.mp4", "--seed", "-3"}, "--seed"},
      {{"-o", "x.mp4"}, "which saver"},
      {{"s.scr"}, "missing option -o"},
      {{"s.scr", "-o", "x.mp4", "--frobnicate"}, "unknown option --frobnicate"},
      {{"s.scr", "t.scr", "-o", "x.mp4"}, "unexpected argument 't.scr'"},
  };
  // A case counts as refused only by UsageError; any other exception escapes and fails the test.
  for (const Case& c : cases) {
    try {
      video::ParseVideoJob(c.args);
      ADD_FAILURE() << "accepted: " << ::testing::PrintToString(c.args);
    } catch (const tools::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << ::testing::PrintToString(c.args) << " said: " << e.what();
    }
  }
  // The extension is matched regardless of case, and a CRF of 0 is accepted.
  const video::VideoJob job = video::ParseVideoJob({"s.scr", "-o", "X.MKV", "--crf", "0", "--preset",
                                                    "ultrafast", "--duration", "2.5", "--size", "640x360"});
  EXPECT_EQ(job.container, video::Container::Matroska);
  EXPECT_EQ(job.crf, 0);
  EXPECT_EQ(job.duration, milliseconds(2500));
  EXPECT_EQ(job.width, 640);
  // Default CRFs differ by container: 32 for WebM and 20 for the MP4 here.
  EXPECT_EQ(video::ParseVideoJob({"s.scr", "-o", "x.webm"}).crf, 32);
  EXPECT_EQ(video::ParseVideoJob({"s.scr", "-o", "x.mp4"}).crf, 20);
}

// Each failing saver or output path must exit with status 1 and print its reason in the expected
// number of lines. It must leave neither the output nor its .part file.
TEST_F(VideoTest, FailuresSayWhyAndLeaveNoFile) {
  SaverParts empty = Parts({});
  const std::string noPictures = Saver(empty, "empty.scr");
  // Five thousand bytes of 'A': a file with no saver package at its end.
  const std::string notASaver = Write("plain.scr", Bytes(5000, 0x41));
  struct Case {
    std::string saver, out, says;
    int lines;
  };
  const Case cases[] = {
      {noPictures, Path("a.mp4"), "the saver has no pictures", 1},
      {notASaver, Path("b.mp4"), "not a saver (no saver package at its end)\n  the file does not end in", 2},
      {Path("missing.scr"), Path("c.mp4"), "missing.scr", 1},
      {ThreeColours(), Path("no-such-folder/d.mp4"), "cannot write", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderSmall(c.saver, c.out), 1) << c.says;
    const std::string errors = Errors();
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    // Counting newlines checks that each message is exactly as long as the case says, here one or
    // two lines.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.lines) << errors;
    EXPECT_FALSE(std::filesystem::exists(c.out));
    EXPECT_FALSE(std::filesystem::exists(c.out + ".part"));
  }
}

// An hour-long 640x360 render is stopped with SIGINT once it has begun writing, and must remove
// its partial file.
TEST_F(VideoTest, InterruptedLeavesNoFile) {
  const std::string out = Path("long.mp4");
  testsupport::ChildProcess child(
      {RenderTool(), "video", ThreeColours(), "-o", out, "--size", "640x360", "--duration", "3600"},
      {{}, Path("child.txt")});
  // Interrupted while it writes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms, for up to 30 s, until the side file appears.
  while (!std::filesystem::exists(out + ".part") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::exists(out + ".part"));
  // The extra 300 ms lets encoding get well under way before the signal arrives.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(child.Signal(SIGINT));
  // 130 is 128 plus SIGINT's number 2, the usual status of a program ended by Ctrl-C.
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 130);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

}  // namespace
