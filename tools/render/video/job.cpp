/*
 * Parses and checks the video command's options into a VideoJob, and does the show's time
 * arithmetic in integer nanoseconds: the length of a show, the frames it holds, and conversions
 * between frame numbers and times. FrameTime truncates, NearestFrame rounds and FirstFrameFrom
 * rounds up, so each caller picks the rounding it needs.
 */
#include "tools/render/video/job.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "tools/common/cli.h"

namespace tools::video {

namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// x264's presets; VP9 takes them as its speed (see the encoder).
const std::vector<std::string> kPresets = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                           "medium",    "slow",      "slower",   "veryslow"};

// A day of video is more than anyone sends to family, and keeps every
// count of nanoseconds times frames per second inside 64 bits.
constexpr double kLongestSeconds = 24 * 3600;

// Casting through unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Only a whole decimal number with nothing after it passes, and from_chars rejects a leading space
// or '+'. 1.5 becomes 1,500,000,000 ns, rounded to the nearest nanosecond.
nanoseconds ParseSeconds(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v <= 0 || v > kLongestSeconds) {
    throw UsageError("--duration: '" + text + "' is not a number of seconds above 0 and at most 86400");
  }
  return nanoseconds(std::llround(v * kNanosPerSecond));
}

}  // namespace

const std::vector<std::string> kVideoValueOptions = {"o", "size", "fps", "seed", "duration", "crf", "preset"};
const std::vector<std::string> kVideoFlagOptions = {"settings"};

Container ContainerFor(const std::string& output) {
  // The last dot or slash decides, so a dot in a directory name is no extension: for out.d/clip
  // the last is '/', the extension is empty and the name is rejected, while Clip.MP4 is lowered to
  // .mp4.
  const auto dot = output.find_last_of("./");
  const std::string ext = dot == std::string::npos || output[dot] != '.' ? "" : Lower(output.substr(dot));
  if (ext == ".mp4") return Container::Mp4;
  if (ext == ".mkv") return Container::Matroska;
  if (ext == ".webm") return Container::WebM;
  throw UsageError("-o: '" + output + "' does not end in .mp4, .mkv or .webm");
}

VideoJob ParseVideoJob(const std::vector<std::string>& argv) {
  const Args args(argv, kVideoValueOptions, kVideoFlagOptions);
  if (args.Positional().empty()) throw UsageError("video: which saver? (video SAVER -o OUT.mp4)", true);
  if (args.Positional().size() > 1) throw UsageError("unexpected argument '" + args.Positional()[1] + "'");
  VideoJob job;
  job.saver = args.Positional()[0];
  job.output = args.Require("o");
  // Set before crf, whose default and range depend on the container.
  job.container = ContainerFor(job.output);
  if (const auto size = args.Get("size")) {
    // Checked only when --size is given; the 1920x1080 default meets both rules.
    ParseSize(*size, &job.width, &job.height);
    // 4:2:0 colour is kept for each 2x2 block; the encoders want whole blocks.
    if (job.width % 2 != 0 || job.height % 2 != 0) {
      throw UsageError("--size: '" + *size + "' must have an even width and height");
    }
    if (job.width < 16 || job.height < 16 || job.width > 7680 || job.height > 4320) {
      throw UsageError("--size: '" + *size + "' is outside 16x16 to 7680x4320");
    }
  }
  job.fps = args.Int("fps", job.fps, 1, 120);
  if (const auto seed = args.Get("seed")) {
    // Seeds run from 0 to INT32_MAX and are stored unsigned.
    job.seed = static_cast<std::uint32_t>(ParseInt(*seed, "--seed", 0, INT32_MAX));
  }
  if (const auto duration = args.Get("duration")) job.duration = ParseSeconds(*duration);
  // VP9's scale runs to 63; 32 is its usual middle, as 20 is x264's.
  const bool vp9 = job.container == Container::WebM;
  job.crf = args.Int("crf", vp9 ? 32 : 20, 0, vp9 ? 63 : 51);
  job.preset = args.Get("preset").value_or(job.preset);
  if (std::find(kPresets.begin(), kPresets.end(), job.preset) == kPresets.end()) {
    throw UsageError("--preset: '" + job.preset +
                     "' is not one of ultrafast, superfast, veryfast, faster, fast, "
                     "medium, slow, slower, veryslow");
  }
  job.storedSettings = args.Has("settings");
  return job;
}

// 3 pictures of 5 s with 1 s transitions give 5 + 2 × (1 + 5) = 17 s; zero or fewer pictures give
// 0.
nanoseconds ShowLength(int pictures, int seconds, nanoseconds transition) {
  if (pictures <= 0) return nanoseconds(0);
  const nanoseconds rest = std::chrono::seconds(seconds);
  return rest + (pictures - 1) * (transition + rest);
}

std::int64_t FrameCount(nanoseconds length, int fps) { return FirstFrameFrom(length, fps); }

// Truncates: at 30 fps frame 1 starts at 33,333,333 ns.
nanoseconds FrameTime(std::int64_t frame, int fps) { return nanoseconds(frame * kNanosPerSecond / fps); }

// Rounds half up: 33,333,333 ns at 30 fps gives (999,999,990 + 500,000,000) / 1e9, frame 1.
std::int64_t NearestFrame(nanoseconds t, int fps) {
  return (t.count() * fps + kNanosPerSecond / 2) / kNanosPerSecond;
}

// The ceiling of t × fps, and frame 0 for any time at or before 0. At 30 fps, 100 ms gives exactly
// 3 and 100 ms plus 1 ns gives 4, so a 17 s show holds 510 frames.
std::int64_t FirstFrameFrom(nanoseconds t, int fps) {
  if (t.count() <= 0) return 0;
  return (t.count() * fps + kNanosPerSecond - 1) / kNanosPerSecond;
}

}  // namespace tools::video
