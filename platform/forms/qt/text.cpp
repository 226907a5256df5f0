// TextOut on the image control's canvas: the text is laid out by Qt in the
// form's font, drawn into a box of the brush colour, and that box copied
// onto the canvas, which marks it for the next presentation.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/forms/qt/controls.h"
#include "platform/forms/qt/form.h"

namespace forms::qt {
namespace {

// The saver window's design font, which its canvas writes in. The system
// rarely has it; DialogFont then takes a CJK font of the same height.
constexpr const char kFormFont[] = "宋体";
constexpr int kFormFontHeight = 12;

}  // namespace

void QtForm::ImageTextOut(int x, int y, const std::string& utf8) {
  raster::Canvas& canvas = ImageCanvas();
  const QFont font = DialogFont(kFormFont, kFormFontHeight);
  const QString text = QString::fromStdString(utf8);
  const QFontMetrics metrics(font);
  // Only the part that can be on the canvas is drawn.
  const int width =
      std::clamp(metrics.horizontalAdvance(text), 0, std::max(0, canvas.Width() - std::max(0, x)));
  const int height = std::clamp(metrics.height(), 0, std::max(0, canvas.Height() - std::max(0, y)));
  if (width == 0 || height == 0) return;
  raster::Bitmap box(width, height, raster::PixelFromColor(canvas.BrushColor()));
  {
    QImage image(reinterpret_cast<uchar*>(box.Pixels().data()), width, height,
                 static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(0, metrics.ascent(), text);
  }
  canvas.BitBlt(x, y, box);
}

}  // namespace forms::qt
