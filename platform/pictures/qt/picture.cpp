#include "platform/pictures/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/pictures/libjpeg/jpeg.h"
#include "platform/pictures/qt/metafile.h"
#include "platform/pictures/precheck.h"
#include "platform/pictures/rlebmp.h"

namespace pictures {

namespace {

// Qt's image readers report damage on stderr as well as to us; the user
// hears about a picture from us only. Other messages pass.
QtMessageHandler previousHandler = nullptr;
void QuietImageReaders(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category ? context.category : "";
  if (std::string_view(category).starts_with("qt.gui.imageio") || message.startsWith("QImageReader") ||
      message.startsWith("QImage") || message.startsWith("libpng")) {
    return;
  }
  if (previousHandler) previousHandler(type, context, message);
}
// Installed once and kept: pictures are decoded on several threads at once,
// and a handler put back by one decode while another runs would make the
// filter its own successor and call itself until the stack ends.
void QuietenImageReaders() {
  static std::once_flag once;
  std::call_once(once, [] { previousHandler = qInstallMessageHandler(QuietImageReaders); });
}

// Qt's readers for BMP, ICO, GIF and PNG. The format is forced: a file that is not
// of its extension's kind fails instead of being sniffed into something else.
// Only the tools' own inputs come with no format ("") and are sniffed.
raster::Bitmap DecodeWithQt(std::span<const std::uint8_t> bytes, const char* format, bool keepTransparency,
                            int imageIndex = 0) {
  QuietenImageReaders();
  QImage image;
  {
    // The reader reads the caller's bytes where they lie, without a copy.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) throw PictureError("the picture cannot be read");
    // The reader goes before the pixels are copied: its handler may keep a
    // reference to the image, and the copy would then need a third one.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(*format == '\0');
    // Megabytes for a 32-bit image of the whole budget, and a little over.
    reader.setAllocationLimit(static_cast<int>(kPixelBudget * 4 / (1024 * 1024)) + 1);
    if (imageIndex > 0 && !reader.jumpToImage(imageIndex)) {
      throw PictureError("the icon's image cannot be read");
    }
    if (const QSize declared = reader.size(); declared.isValid()) {
      CheckBudget(declared.width(), declared.height());
    }
    if (!reader.read(&image)) image = QImage();
    if (image.isNull()) {
      throw PictureError(std::string("not a readable ") + format + " picture (" +
                         reader.errorString().toStdString() + ")");
    }
  }
  CheckBudget(image.width(), image.height());
  // The formats our readers give are read as they are; converting them
  // first would hold the picture twice over.
  const QImage::Format kept = image.format();
  if (kept != QImage::Format_ARGB32 && kept != QImage::Format_RGB32 && kept != QImage::Format_Indexed8) {
    image.convertTo(QImage::Format_ARGB32);
  }
  const bool indexed = image.format() == QImage::Format_Indexed8;
  const bool opaqueFormat = image.format() == QImage::Format_RGB32;
  const QList<QRgb> table = indexed ? image.colorTable() : QList<QRgb>();
  auto pixel = [&](const uchar* line, int x) -> QRgb {
    if (indexed) return line[x] < table.size() ? table[line[x]] : 0xff000000u;
    const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
    return opaqueFormat ? p | 0xff000000u : p;
  };
  // The mask is all or nothing; half-transparent edges count as drawn from
  // half opacity on. An alpha channel that hides nothing (icons are always
  // written with one) is no reason to draw through a mask.
  bool holes = false;
  if (keepTransparency && image.hasAlphaChannel()) {
    for (int y = 0; y < image.height() && !holes; ++y) {
      const uchar* line = image.constScanLine(y);
      for (int x = 0; x < image.width() && !holes; ++x) holes = qAlpha(pixel(line, x)) < 128;
    }
  }
  raster::Bitmap bmp(image.width(), image.height());
  if (holes) bmp.EnableMask();
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    raster::Pixel* dst = bmp.Row(y);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = pixel(line, x);
      dst[x] = 0xff000000u | (p & 0x00ffffffu);
      if (holes && qAlpha(p) < 128) bmp.SetOpaque(x, y, false);
    }
  }
  return bmp;
}

raster::Bitmap DecodeOtherFormat(std::span<const std::uint8_t> bytes, PictureFormat format) {
  switch (format) {
    // A Windows bitmap draws opaque unless asked otherwise, so its alpha
    // (if any) is not a mask; icons and GIFs draw transparently.
    case PictureFormat::Bmp:
      PrecheckBmp(bytes);
      if (auto rle = DecodeRunLengthBmp(bytes)) return std::move(*rle);
      return DecodeWithQt(bytes, "bmp", false);
    case PictureFormat::Ico: return DecodeWithQt(bytes, "ico", true, BestIconImage(bytes));
    case PictureFormat::Gif: PrecheckGif(bytes); return DecodeWithQt(bytes, "gif", true);
    case PictureFormat::Png: PrecheckPng(bytes); return DecodeWithQt(bytes, "png", true);
    case PictureFormat::Jpeg: break;
    case PictureFormat::Wmf:
    case PictureFormat::Emf: return DecodeMetafile(bytes, format);
    case PictureFormat::Unknown: break;
  }
  throw PictureError("no decoder for this kind of picture");
}

}  // namespace

bool DecodesBeforeToolkit(PictureFormat format) { return format == PictureFormat::Jpeg; }

raster::Bitmap DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format, SizeHint hint,
                             PictureSize* natural) {
  if (format != PictureFormat::Unknown && format != PictureFormat::Wmf && format != PictureFormat::Emf) {
    CheckLooksLike(bytes, format);
  }
  if (format == PictureFormat::Jpeg) return DecodeJpeg(bytes, hint, natural);
  raster::Bitmap bmp = DecodeOtherFormat(bytes, format);
  if (natural) *natural = {bmp.Width(), bmp.Height()};
  return bmp;
}

raster::Bitmap LoadAnyImage(const std::string& path) {
  if (HasPictureExtension(path)) return LoadPicture(path);
  return DecodeWithQt(ReadPictureFile(path, kMaxPictureBytes), "", true);
}

}  // namespace pictures
