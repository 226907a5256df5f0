/*
 * Renders a contact sheet as a PNG: a dark canvas with a title and a detail line in a header band,
 * then a grid of thumbnails, each framed and labelled below. WriteContactSheet first makes sure a
 * Qt GUI application exists, because text drawing needs one. It then sizes the canvas from the
 * panel count, the columns and the thumbnail size. Each bitmap is scaled by Thumbnail and drawn
 * into its cell.
 */
#include "platform/pictures/sheet.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace pictures {

namespace {

constexpr int kMargin = 16;
// The header band holds the title baseline at kMargin + 28 (44) and the details at kMargin + 54
// (70); the first row of panels starts below it at 78.
constexpr int kHeader = 78;
constexpr int kLabel = 24;

// Text needs a GUI application, though nothing is shown; the offscreen
// platform keeps it from looking for a display.
void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  // The last argument 0 keeps a platform the environment already names.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "slidesaver";
  static char* argv[] = {name, nullptr};
  // Created once and kept for the process's life; argc and argv are static because QGuiApplication
  // must be able to use them for as long as it lives.
  static const std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

QFont SheetFont(int pixels, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                 QStringLiteral("DejaVu Sans")});
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QImage Thumbnail(const raster::Bitmap& bmp, int w, int h) {
  // Wraps the bitmap's pixels without a copy, with a stride of exactly Width pixels of 4 bytes;
  // the scale ignores aspect ratio, so every thumbnail fills its cell.
  const QImage view(reinterpret_cast<const uchar*>(bmp.Pixels().data()), bmp.Width(), bmp.Height(),
                    static_cast<qsizetype>(bmp.Width()) * 4, QImage::Format_RGB32);
  return view.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void WriteContactSheet(const ContactSheet& s, const std::string& path) {
  EnsureGuiApplication();
  const int panels = static_cast<int>(s.panels.size());
  const int tw = std::max(1, s.thumbWidth), th = std::max(1, s.thumbHeight);
  const int columns = std::max(1, std::min(s.columns, panels));
  const int rows = (panels + columns - 1) / columns;
  // Example: 5 panels, 3 columns, 200 x 150 thumbnails give 2 rows, width 16 + 3 * 216 = 664 and
  // height 78 + 2 * 190 + 16 = 474; with no panels, columns is 1 and rows 0, giving a 520 x 94
  // header-only sheet.
  const int width = std::max(kMargin + columns * (tw + kMargin), 520);
  const int height = kHeader + rows * (th + kLabel + kMargin) + kMargin;
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(QColor(32, 36, 42));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QColor(250, 250, 250));
  p.setFont(SheetFont(28, true));
  p.drawText(kMargin, kMargin + 28, QString::fromStdString(s.title));
  p.setPen(QColor(180, 190, 200));
  p.setFont(SheetFont(15, false));
  p.drawText(kMargin, kMargin + 54, QString::fromStdString(s.details));
  for (int i = 0; i < panels; ++i) {
    const SheetPanel& panel = s.panels[static_cast<std::size_t>(i)];
    const int x = kMargin + (i % columns) * (tw + kMargin);
    const int y = kHeader + (i / columns) * (th + kLabel + kMargin);
    p.setPen(QColor(90, 100, 110));
    // The frame lies one pixel outside the thumbnail on every side.
    p.drawRect(x - 1, y - 1, tw + 1, th + 1);
    if (!panel.image.Empty()) p.drawImage(x, y, Thumbnail(panel.image, tw, th));
    p.setPen(QColor(220, 225, 230));
    p.drawText(x, y + th + 18, QString::fromStdString(panel.label));
  }
  p.end();
  if (!sheet.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("cannot write " + path);
}

}  // namespace pictures
