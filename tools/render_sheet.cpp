// slidesaver-render sheet: a contact sheet of a handful of evenly spaced
// frames of one effect (or of every effect, one sheet each), with the
// effect's number and panel caption, for people who want to look.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/gdi/arith.h"
#include "tools/render_commands.h"
#include "tools/render_transition.h"
#include "transitions/trans.h"

namespace tools {

namespace {

// Sheet layout in pixels: at most eight panels, four to a row, each panel at most 300 wide, with a
// 78-pixel band for the title and details and 24 pixels under each panel for its label.
constexpr int kPanels = 8;       // frames shown per sheet, at most
constexpr int kColumns = 4;
constexpr int kThumbWidth = 300;  // widest panel
constexpr int kMargin = 16;
constexpr int kHeader = 78;
constexpr int kLabel = 24;

QImage ToQImage(const gdi::Bitmap& bmp) {
  // The bitmap's pixels are read as 32-bit rows of width times four bytes; copy() gives the QImage
  // its own pixels, independent of bmp.
  return QImage(reinterpret_cast<const uchar*>(bmp.Pixels().data()), bmp.Width(), bmp.Height(),
                static_cast<qsizetype>(bmp.Width()) * 4, QImage::Format_RGB32)
      .copy();
}

QFont SheetFont(int pixels, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                 QStringLiteral("DejaVu Sans")});
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The effect a number outside 0..108 stands for with this clock: the
// engine's first draw after reseeding.
int PickedEffect(int effect, std::uint32_t clock) {
  if (effect >= 0 && effect <= 108) return effect;
  gdi::RandomGenerator g;
  g.Seed(clock);
  // An out-of-range number becomes the first draw of a generator seeded with the clock, plus one.
  return g.Next(108) + 1;
}

void WriteSheet(const TransitionJob& job, const TransitionPictures& pictures, std::uint32_t clock,
                const std::string& path) {
  // First pass counts the frames, the second keeps the chosen ones; the
  // fixed clock makes both passes draw the same.
  const TransitionCounts counts = RunJob(job, pictures, clock, nullptr, nullptr);
  // With 32 message points there are 33 shots, the last being the final image.
  const int shots = counts.frames + 1;  // every message point, then the final image
  const int panels = std::min(kPanels, shots);
  std::map<int, int> wanted;  // shot index (0-based) -> panel
  for (int i = 0; i < panels; ++i) {
    // Shots spread evenly from first to last, rounded to the nearest. With 33 shots and 8 panels
    // the index is (i * 32 + 3) / 7, giving 0, 5, 9, 14, 18, 23, 27 and 32.
    const int shot = panels == 1 ? shots - 1 : static_cast<int>((static_cast<long long>(i) * (shots - 1) + (panels - 1) / 2) / (panels - 1));
    wanted.emplace(shot, i);
  }
  const int tw = std::min(job.width, kThumbWidth);
  // Height keeps the picture's aspect ratio: 320x240 gives 300x225 thumbnails, never less than one
  // pixel high.
  const int th = std::max(1, static_cast<int>(static_cast<long long>(job.height) * tw / job.width));
  std::vector<QImage> thumbs(static_cast<std::size_t>(panels));
  std::vector<QString> labels(static_cast<std::size_t>(panels));
  const auto keep = [&](int shot, const gdi::Bitmap& image) {
    const auto it = wanted.find(shot);
    if (it == wanted.end()) return;
    thumbs[static_cast<std::size_t>(it->second)] =
        ToQImage(image).scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Shots before the last are numbered from one in the label; the last one is the final image.
    labels[static_cast<std::size_t>(it->second)] =
        shot < counts.frames ? QStringLiteral("frame %1 of %2").arg(shot + 1).arg(counts.frames) : QStringLiteral("final");
  };
  gdi::Bitmap last;
  // The callback counts message points from one, so k - 1 is the shot index.
  RunJob(job, pictures, clock, [&](int k, const gdi::Bitmap& image) { keep(k - 1, image); }, &last);
  // The final image is not passed to the callback; RunJob leaves it in last.
  keep(shots - 1, last);

  const int columns = std::min(kColumns, panels);
  const int rows = (panels + columns - 1) / columns;
  // Eight panels of 300 make four columns and two rows: 16 + 4 * 316 = 1280 wide, never less than
  // 520, and 78 + 2 * 265 + 16 = 624 high.
  const int width = std::max(kMargin + columns * (tw + kMargin), 520);
  const int height = kHeader + rows * (th + kLabel + kMargin) + kMargin;
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(QColor(32, 36, 42));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::TextAntialiasing);

  // Uses the same clock as the drawing, so the random effect named in the title is the one the
  // panels show.
  const int shown = PickedEffect(job.effect, job.seed.value_or(clock));
  QString title = QStringLiteral("%1").arg(job.effect);
  if (shown != job.effect) title += QStringLiteral(" (random: %1)").arg(shown);
  const char* caption = slidesaver::EffectCaption(shown);
  title += QStringLiteral("   ") + (*caption ? QString::fromUtf8(caption) : QStringLiteral("(no panel caption)"));
  p.setPen(QColor(250, 250, 250));
  p.setFont(SheetFont(28, true));
  p.drawText(kMargin, kMargin + 28, title);
  QString details = QStringLiteral("%1x%2   N=%3   delay=%4   frames=%5   sleeps=%6")
                        .arg(job.width)
                        .arg(job.height)
                        .arg(job.steps)
                        .arg(job.delay)
                        .arg(counts.frames)
                        .arg(counts.sleeps);
  if (job.abortAfter > 0) details += QStringLiteral("   abort after %1").arg(job.abortAfter);
  p.setPen(QColor(180, 190, 200));
  p.setFont(SheetFont(15, false));
  p.drawText(kMargin, kMargin + 54, details);

  p.setFont(SheetFont(15, false));
  for (int i = 0; i < panels; ++i) {
    const int x = kMargin + (i % columns) * (tw + kMargin);
    const int y = kHeader + (i / columns) * (th + kLabel + kMargin);
    p.setPen(QColor(90, 100, 110));
    p.drawRect(x - 1, y - 1, tw + 1, th + 1);
    p.drawImage(x, y, thumbs[static_cast<std::size_t>(i)]);
    p.setPen(QColor(220, 225, 230));
    p.drawText(x, y + th + 18, labels[static_cast<std::size_t>(i)]);
  }
  p.end();
  if (!sheet.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int RenderSheet(const std::vector<std::string>& argv) {
  std::vector<std::string> options = kTransitionOptions;
  options.push_back("o");
  const Args args(argv, options, {"all"});
  const bool all = args.Has("all");
  if (all && args.Has("effect")) throw UsageError("--all and --effect exclude each other");
  // Size, steps and the other options come from the transition options, with 320x240 and 32 steps
  // as the defaults.
  TransitionJob job = ParseTransitionJob(args, !all, 320, 240, 32);
  const std::string out = args.Require("o");

  // Text needs a GUI application; no display is needed for drawing into images.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  char qtName[] = "slidesaver-render";
  char* qtArgv[] = {qtName, nullptr};
  // The application object has to exist while the sheets are painted, so it lives until the
  // function returns.
  const QGuiApplication app(qtArgc, qtArgv);

  const TransitionPictures pictures = LoadJobPictures(job);
  // One clock for every sheet, so both passes inside each WriteSheet draw the same frames.
  const std::uint32_t clock = job.seed.value_or(gdi::MillisecondsOfUtcDay());
  if (!all) {
    WriteSheet(job, pictures, clock, out);
    return 0;
  }
  std::filesystem::create_directories(out);
  // Only effects 1 to 108 get a sheet with --all; effect 0 does not.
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
