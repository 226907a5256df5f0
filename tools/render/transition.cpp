// slidesaver-render transition: draws one effect off screen, counts its
// frames and sleeps, and can write what a viewer sees at every frame.
#include "tools/render/transition.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "raster/arith.h"
#include "tools/render/commands.h"
#include "tools/render/samples.h"
#include "transitions/trans.h"

namespace tools {

namespace {

// The engine's host for the tool: nothing waits, every message point is a
// frame, and the frame-limit box is reported instead of shown.
class RenderHost final : public slidesaver::TransitionHost {
 public:
  // Keeps references to the image and to the caller's onFrame, so both must outlive the host;
  // RunJob's locals and parameters do.
  RenderHost(const raster::Bitmap& image, int abortAfter,
             const std::function<void(int, const raster::Bitmap&)>& onFrame)
      : image_(image), abortAfter_(abortAfter), onFrame_(onFrame) {}
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  // The requested time is ignored; only the number of calls is reported.
  void Sleep(int) override { ++counts.sleeps; }
  // Counting first makes frame numbers 1-based: the first call hands frame 1 to onFrame. Frames
  // are still counted after a failure, but nothing more is handed out.
  void ProcessMessages() override {
    ++counts.frames;
    // The engine absorbs every failure, so one of ours (a frame that cannot
    // be written) is kept for after the transition and stops it.
    if (onFrame_ && !failure) {
      try {
        onFrame_(counts.frames, image_);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    // Counts start at 1, so abortAfter 0 never matches; with 3 the stop is requested during the
    // third call.
    if (counts.frames == abortAfter_ || failure) run.Abort();
  }
  // The box text goes to standard error rather than blocking, so a headless run never waits.
  void MessageBox(const std::string& text, const std::string& caption) override {
    std::cerr << "message box \"" << caption << "\": " << text << std::endl;
  }

  slidesaver::TransitionRun run{*this};
  TransitionCounts counts;
  std::exception_ptr failure;

 private:
  const raster::Bitmap& image_;
  int abortAfter_;
  // An empty std::function here means no frames are handed out.
  const std::function<void(int, const raster::Bitmap&)>& onFrame_;
};

// Restores the system clock as the seed source however the run ends.
struct FixedClock {
  explicit FixedClock(std::uint32_t value) {
    raster::Rng().SetClock([value] { return value; });
  }
  ~FixedClock() { raster::Rng().SetClock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

// Stretches to exactly w x h without keeping proportions; a 4:3 picture on 320x180 is squashed.
raster::Bitmap Fitted(const raster::Bitmap& picture, int w, int h) {
  raster::Bitmap out(w, h);  // transparent parts show black
  raster::Canvas(out).StretchDraw({0, 0, w, h}, picture);
  return out;
}

}  // namespace

// Only PictureError is reworded, with AboutFile naming the path; other exceptions pass through
// unchanged.
raster::Bitmap LoadInputPicture(const std::string& path) {
  // The player's own decoders where it has one, so the tool shows what the
  // player would.
  try {
    return pictures::LoadAnyImage(path);
  } catch (const pictures::PictureError& e) {
    throw std::runtime_error(AboutFile(path, e.what()));
  }
}

// With needEffect false, as for sheet --all, effect stays 0 for the caller to set.
TransitionJob ParseTransitionJob(const Args& args, bool needEffect, int defaultWidth, int defaultHeight,
                                 int defaultSteps) {
  if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
  TransitionJob job;
  // Any int32 is accepted because numbers outside 0..108 choose an effect at random.
  if (needEffect) job.effect = ParseInt(args.Require("effect"), "--effect", INT32_MIN, INT32_MAX);
  // An explicit --size wins; otherwise a nonzero default applies, and without one Require is
  // called only so the missing option gets reported.
  if (const auto size = args.Get("size")) {
    ParseSize(*size, &job.width, &job.height);
  } else if (defaultWidth > 0) {
    job.width = defaultWidth;
    job.height = defaultHeight;
  } else {
    args.Require("size");
  }
  // Sheet passes 32 and gets it unless --steps is given; transition passes 0, so --steps is
  // required.
  job.steps = defaultSteps > 0 && !args.Has("steps") ? defaultSteps
                                                     : ParseInt(args.Require("steps"), "--steps", 0, 100000);
  job.delay = args.Int("delay", 0, 0, 60000);
  if (const auto seed = args.Get("seed")) {
    // The upper bound INT32_MAX keeps the cast to uint32 from wrapping.
    job.seed = static_cast<std::uint32_t>(ParseInt(*seed, "--seed", 0, INT32_MAX));
  }
  job.from = args.Get("from").value_or("");
  job.to = args.Get("to").value_or("");
  // Default 0 means no stop request; a given value must be at least 1.
  job.abortAfter = args.Int("abort-after", 0, 1, INT32_MAX);
  return job;
}

TransitionPictures LoadJobPictures(const TransitionJob& job) {
  const auto picture = [&](const std::string& file, int sample) {
    return file.empty() ? SamplePicture(sample, job.width, job.height)
                        : Fitted(LoadInputPicture(file), job.width, job.height);
  };
  // The landscape is the old picture and the target board the new one.
  return {picture(job.from, 1), picture(job.to, 2)};
}

TransitionCounts RunJob(const TransitionJob& job, const TransitionPictures& pictures, std::uint32_t clock,
                        const std::function<void(int, const raster::Bitmap&)>& onFrame, raster::Bitmap* last) {
  // A copy, so pictures.from stays intact for repeated runs: WriteSheet calls this twice per
  // sheet, and --all does so for 108 sheets.
  raster::Bitmap image = pictures.from;
  raster::Canvas canvas(image);
  // Declared before the host and the transition, so the clock stays fixed for the whole run and is
  // reset even when an exception leaves early.
  const FixedClock fixed(job.seed.value_or(clock));
  // The host gets the same image the canvas draws on, so onFrame sees the picture mid-transition.
  RenderHost host(image, job.abortAfter, onFrame);
  slidesaver::PlayTransition(host.run, canvas, pictures.to, job.effect, slidesaver::Pacing::Delay(job.delay),
                             job.steps);
  // The failure kept by the host surfaces only now, after PlayTransition has returned; counts and
  // last are then not delivered.
  if (host.failure) std::rethrow_exception(host.failure);
  if (last) *last = std::move(image);
  return host.counts;
}

int RenderTransition(const std::vector<std::string>& argv) {
  std::vector<std::string> options = kTransitionOptions;
  options.insert(options.end(), {"frames", "format"});
  const Args args(argv, options, {});
  const TransitionJob job = ParseTransitionJob(args, true);
  const std::string format = args.Get("format").value_or("png");
  if (format != "png" && format != "bmp" && format != "ppm") {
    throw UsageError("--format: '" + format + "' is not png, bmp or ppm");
  }
  const std::optional<std::string> dir = args.Get("frames");
  // Created before the run so that frame 1 can already be saved.
  if (dir) std::filesystem::create_directories(*dir);

  const auto save = [&](const raster::Bitmap& bmp, const std::string& name) {
    std::string error;
    const std::string path = (std::filesystem::path(*dir) / (name + "." + format)).string();
    if (!pictures::SaveImageFile(bmp, path, &error)) throw std::runtime_error(error);
  };
  std::function<void(int, const raster::Bitmap&)> onFrame;
  if (dir) {
    // k is the host's 1-based count, giving frame-0001 for the first message point.
    onFrame = [&](int k, const raster::Bitmap& image) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04d", k);
      save(image, name);
    };
  }
  raster::Bitmap last;
  const TransitionCounts counts =
      RunJob(job, LoadJobPictures(job), raster::MillisecondsOfUtcDay(), onFrame, &last);
  // Written after all frames, including when --abort-after stopped the transition early.
  if (dir) save(last, "final");
  std::printf("frames=%d sleeps=%d\n", counts.frames, counts.sleeps);
  return 0;
}

}  // namespace tools
