// slidesaver-pack create: the command line's front end to MakeSaver, which
// checks every input before the first byte is written and leaves no output
// behind when it fails.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "package/layout.h"
#include "package/writer.h"
#include "tools/common/cli.h"
#include "tools/common/savermake.h"
#include "tools/pack/pack.h"
#include "tools/pack/progress.h"

namespace tools {

namespace {

using slidesaver::PackageSpec;

// The position in kOrders is the value stored in ImageOrder: sequential 0, random 1, shuffle 2.
// Matching is exact and case-sensitive; anything else is a usage error.
std::int32_t ParseOrder(const std::string& text) {
  static constexpr std::array<const char*, 3> kOrders = {"sequential", "random", "shuffle"};
  for (std::size_t i = 0; i < kOrders.size(); ++i) {
    if (text == kOrders[i]) return static_cast<std::int32_t>(i);
  }
  throw UsageError("--order: '" + text + "' is not sequential, random or shuffle");
}

// The list is emptied after printing so that warnings are not printed a second time.
void PrintWarnings(std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::fprintf(stderr, "slidesaver-pack: warning: %s\n", w.c_str());
  warnings.clear();
}

}  // namespace

int PackCreate(const std::vector<std::string>& argv) {
  // The first list holds the options read below with Require, Get, Int or All; the second holds
  // those only tested with Has.
  const Args args(argv,
                  {"o", "player", "title", "about", "web", "f1", "exit", "effects", "seconds", "order",
                   "speed", "color1", "color2", "gradient", "preview", "background", "music", "max-size"},
                  {"stretch", "resize", "loop", "mute", "shuffle-music", "desktop-start", "no-preview"});
  SaverJob job;
  job.Out = args.Require("o");
  const std::string& out = job.Out;

  PackageSpec& spec = job.Spec;
  slidesaver::PackageHeader& s = spec.Settings;
  // Each Int call passes the default and then the bounds. For example, --seconds defaults to 10
  // and is held between 1 and kMaxSeconds, and --speed defaults to 5 within 1..10, as the usage
  // text says.
  s.Seconds = args.Int("seconds", 10, 1, slidesaver::kMaxSeconds);
  s.ImageOrder = ParseOrder(args.Get("order").value_or("sequential"));
  s.EffectSpeed = args.Int("speed", 5, 1, 10);
  s.GradientStyle = args.Int("gradient", 1, 1, 8);
  s.GradientColor1 = ParseColor(args.Get("color1").value_or("#000000"), "--color1");
  s.GradientColor2 = ParseColor(args.Get("color2").value_or("#000080"), "--color2");
  s.Stretch = args.Has("stretch");
  s.Resize = args.Has("resize");
  s.Loop = args.Has("loop");
  s.Mute = args.Has("mute");
  s.Shuffle = args.Has("shuffle-music");
  s.DesktopStart = args.Has("desktop-start");

  std::vector<std::string> warnings;
  const auto title = args.Get("title");
  // Without --title the title is derived from the output's file name. Every text conversion adds
  // to the same warnings list, which is printed once after all five texts.
  spec.Texts.Title = title ? ToAnsi(*title, "--title", &warnings) : TitleFromFileName(out, &warnings);
  spec.Texts.AboutText = ToAnsi(args.Get("about").value_or(""), "--about", &warnings);
  spec.Texts.WebAddress = ToAnsi(args.Get("web").value_or(""), "--web", &warnings);
  spec.Texts.F1Address = ToAnsi(args.Get("f1").value_or(""), "--f1", &warnings);
  spec.Texts.ExitAddress = ToAnsi(args.Get("exit").value_or(""), "--exit", &warnings);
  // The default set 1-102 leaves effects 0 and 103..108 out unless --effects names them.
  spec.Texts.EffectSet = ParseEffectList(args.Get("effects").value_or("1-102"));
  PrintWarnings(warnings);

  if (const auto preview = args.Get("preview")) {
    // The conflict is checked only when --preview is given, since --no-preview alone is valid.
    if (args.Has("no-preview")) throw UsageError("--preview and --no-preview exclude each other");
    std::string ext = ExtensionOf(*preview);
    // The extension is lowered before comparing, so FILE.BMP is accepted as well as file.bmp.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".bmp") throw UsageError("--preview " + *preview + ": the preview must be a .bmp file");
    CheckRegularFile(*preview, "--preview");
    spec.PreviewPath = *preview;
  }
  if (const auto background = args.Get("background"))
    spec.Background = PictureSource(*background, "--background");
  for (const std::string& m : args.All("music")) spec.Music.push_back(MelodySource(m, "--music"));
  for (const std::string& p : args.Positional()) spec.Pictures.push_back(PictureSource(p, "picture"));
  // No pictures is only a warning: the saver is still built, and the message depends on whether
  // any music was given.
  if (spec.Pictures.empty()) {
    std::fprintf(stderr, "slidesaver-pack: warning: no pictures: the saver shows only its background%s\n",
                 spec.Music.empty() ? "" : " while its music plays");
  }

  const std::optional<std::string> givenPlayer = args.Get("player");
  job.Player = givenPlayer ? *givenPlayer : DefaultPlayer();
  job.DrawPreview = !args.Has("no-preview");
  if (const auto maxSize = args.Get("max-size"))
    ParseSize(*maxSize, &job.MaxWidth, &job.MaxHeight, "--max-size");

  // The bar counts pictures. Checked moves it as pictures pass their checks, and Written then
  // holds it at the full count while bytes are reported.
  Progress progress("pictures", static_cast<std::int64_t>(spec.Pictures.size()));
  const auto pictureCount = static_cast<std::int64_t>(spec.Pictures.size());
  SaverJobEvents events;
  events.Checked = [&](std::int64_t done, std::int64_t) { progress.Update(done); };
  events.Written = [&](std::int64_t written, std::int64_t) { progress.Update(pictureCount, written); };
  // The bar is cleared before a note is printed, so the note does not land on the progress line.
  events.Note = [&](const std::string& line) {
    progress.Clear();
    std::printf("%s\n", line.c_str());
  };
  // MakeSaver's returned header supplies the counts and sizes reported on the summary line.
  const slidesaver::PackageHeader header = MakeSaver(job, events);
  progress.Finish();
  std::printf("%s: %s, %s, %d bytes (package %d bytes)\n", out.c_str(),
              CountOf(header.PictureCount, "picture", "pictures").c_str(),
              CountOf(header.MusicCount, "melody", "melodies").c_str(), header.ExeSize, header.PackageSize);
  return 0;
}

}  // namespace tools
