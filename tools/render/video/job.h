// What `slidesaver-render video` is asked to make: the saver, the output
// and its container, the picture size and rate, the encoder's quality, and
// the length of the show these give.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::video {

// Chosen by the output's extension.
enum class Container { Mp4, Matroska, WebM };

struct VideoJob {
  std::string saver;
  std::string output;
  Container container = Container::Mp4;
  int width = 1920;
  int height = 1080;
  int fps = 30;
  std::optional<std::uint32_t> seed;
  // Without one, the show ends when the last picture has rested.
  std::optional<std::chrono::nanoseconds> duration;
  int crf = 20;
  std::string preset = "medium";
  bool storedSettings = false;  // fold in the user's stored values, as /s does
};

// The options the command takes, for Args.
extern const std::vector<std::string> kVideoValueOptions;
extern const std::vector<std::string> kVideoFlagOptions;

// Checks every value and throws UsageError naming the culprit.
// args: everything after "video".
VideoJob ParseVideoJob(const std::vector<std::string>& args);

// The container an output file name asks for; UsageError for any other.
Container ContainerFor(const std::string& output);

// The length of a show of `pictures` pictures resting `seconds` each, with
// transitions of `transition` between them: the first picture rests, then
// every other one arrives and rests.
std::chrono::nanoseconds ShowLength(int pictures, int seconds, std::chrono::nanoseconds transition);

// The frames a video of `length` at `fps` holds: every frame that starts
// before the end.
std::int64_t FrameCount(std::chrono::nanoseconds length, int fps);

// When frame `frame` starts, and the frame whose start is nearest to t.
std::chrono::nanoseconds FrameTime(std::int64_t frame, int fps);
std::int64_t NearestFrame(std::chrono::nanoseconds t, int fps);
// The first frame starting at or after t.
std::int64_t FirstFrameFrom(std::chrono::nanoseconds t, int fps);

}  // namespace tools::video
