// slidesaver-render sheet: a contact sheet of a handful of evenly spaced
// frames of one effect (or of every effect, one sheet each), with the
// effect's number and panel caption, for people who want to look.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "panel/effectcaptions.h"
#include "platform/pictures/sheet.h"
#include "raster/arith.h"
#include "tools/render/commands.h"
#include "tools/render/transition.h"
#include "transitions/trans.h"

namespace tools {

namespace {

constexpr int kPanels = 8;  // frames shown per sheet, at most
constexpr int kColumns = 4;
constexpr int kThumbWidth = 300;  // widest panel

// The effect a number outside 0..108 stands for with this clock: the
// engine's first draw after reseeding.
int PickedEffect(int effect, std::uint32_t clock) {
  raster::RandomGenerator g;
  g.Seed(clock);
  return slidesaver::ResolveEffect(effect, g);
}

void WriteSheet(const TransitionJob& job, const TransitionPictures& pictures, std::uint32_t clock,
                const std::string& path) {
  // First pass counts the frames, the second keeps the chosen ones; the
  // fixed clock makes both passes draw the same.
  const TransitionCounts counts = RunJob(job, pictures, clock, nullptr, nullptr);
  const int shots = counts.frames + 1;  // every message point, then the final image
  const int panels = std::min(kPanels, shots);
  std::map<int, int> wanted;  // shot index (0-based) -> panel
  for (int i = 0; i < panels; ++i) {
    const int shot =
        panels == 1
            ? shots - 1
            : static_cast<int>((static_cast<long long>(i) * (shots - 1) + (panels - 1) / 2) / (panels - 1));
    wanted.emplace(shot, i);
  }
  pictures::ContactSheet sheet;
  sheet.thumbWidth = std::min(job.width, kThumbWidth);
  sheet.thumbHeight =
      std::max(1, static_cast<int>(static_cast<long long>(job.height) * sheet.thumbWidth / job.width));
  sheet.columns = kColumns;
  sheet.panels.resize(static_cast<std::size_t>(panels));
  const auto keep = [&](int shot, const raster::Bitmap& image) {
    const auto it = wanted.find(shot);
    if (it == wanted.end()) return;
    pictures::SheetPanel& panel = sheet.panels[static_cast<std::size_t>(it->second)];
    panel.image = image;
    panel.label = shot < counts.frames
                      ? "frame " + std::to_string(shot + 1) + " of " + std::to_string(counts.frames)
                      : "final";
  };
  raster::Bitmap last;
  RunJob(
      job, pictures, clock, [&](int k, const raster::Bitmap& image) { keep(k - 1, image); }, &last);
  keep(shots - 1, last);

  const int shown = PickedEffect(job.effect, job.seed.value_or(clock));
  sheet.title = std::to_string(job.effect);
  if (shown != job.effect) sheet.title += " (random: " + std::to_string(shown) + ")";
  const char* caption = slidesaver::EffectCaption(shown);
  sheet.title += std::string("   ") + (*caption ? caption : "(no panel caption)");
  sheet.details = std::to_string(job.width) + "x" + std::to_string(job.height) +
                  "   N=" + std::to_string(job.steps) + "   delay=" + std::to_string(job.delay) +
                  "   frames=" + std::to_string(counts.frames) + "   sleeps=" + std::to_string(counts.sleeps);
  if (job.abortAfter > 0) sheet.details += "   abort after " + std::to_string(job.abortAfter);
  pictures::WriteContactSheet(sheet, path);
}

}  // namespace

int RenderSheet(const std::vector<std::string>& argv) {
  std::vector<std::string> options = kTransitionOptions;
  options.push_back("o");
  const Args args(argv, options, {"all"});
  const bool all = args.Has("all");
  if (all && args.Has("effect")) throw UsageError("--all and --effect exclude each other");
  TransitionJob job = ParseTransitionJob(args, !all, 320, 240, 32);
  const std::string out = args.Require("o");

  const TransitionPictures pictures = LoadJobPictures(job);
  const std::uint32_t clock = job.seed.value_or(raster::MillisecondsOfUtcDay());
  if (!all) {
    WriteSheet(job, pictures, clock, out);
    return 0;
  }
  std::filesystem::create_directories(out);
  for (int effect = 1; effect <= 108; ++effect) {
    job.effect = effect;
    char name[32];
    std::snprintf(name, sizeof name, "effect-%03d.png", effect);
    WriteSheet(job, pictures, clock, (std::filesystem::path(out) / name).string());
  }
  std::printf("wrote 108 sheets to %s\n", out.c_str());
  return 0;
}

}  // namespace tools
