// What the transition and sheet subcommands share: their options, the
// pictures, and a run of PlayTransition with a host that hands every frame a
// viewer would see to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "raster/raster.h"
#include "tools/common/cli.h"

namespace tools {

struct TransitionJob {
  int effect = 0;
  int width = 0;
  int height = 0;
  int steps = 0;
  int delay = 0;
  std::optional<std::uint32_t> seed;  // the clock value that seeds Random
  std::string from, to;               // picture files; "" for the samples
  int abortAfter = 0;                 // message point that stops the transition; 0 never
};

// The options both subcommands take; value names as in the usage text.
inline const std::vector<std::string> kTransitionOptions = {"effect", "size", "steps", "delay",
                                                            "seed",   "from", "to",    "abort-after"};

// Reads the shared options; size and steps fall back to the given defaults
// when those are nonzero, else they are required.
TransitionJob ParseTransitionJob(const Args& args, bool needEffect, int defaultWidth = 0,
                                 int defaultHeight = 0, int defaultSteps = 0);

struct TransitionPictures {
  raster::Bitmap from;  // what the image shows before
  raster::Bitmap to;    // the new picture
};
// Both pictures at the job's size: files stretched to it, else the samples.
TransitionPictures LoadJobPictures(const TransitionJob& job);

struct TransitionCounts {
  int frames = 0;  // message-processing points
  int sleeps = 0;
};

// Plays the job's effect on a copy of pictures.from; onFrame gets the
// 1-based number of each message-processing point and the image at that
// moment. *last receives the image after PlayTransition returned. The clock
// that seeds Random is fixed at job.seed, or at clock when there is no seed.
TransitionCounts RunJob(const TransitionJob& job, const TransitionPictures& pictures, std::uint32_t clock,
                        const std::function<void(int, const raster::Bitmap&)>& onFrame, raster::Bitmap* last);

// A picture file as a bitmap: the player's decoders for the extensions it
// knows (bmp, ico, gif, jpg, jpeg, wmf, emf), Qt's image readers for the
// others (png, ppm); transparency becomes the bitmap's mask.
raster::Bitmap LoadInputPicture(const std::string& path);

}  // namespace tools
