// The image files Linux writes with Qt's encoders: PNG and ICO.
#include "platform/pictures/imagefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

#include "platform/pictures/picture.h"

namespace pictures {

namespace {

// Qt's writers into memory, so every format leaves through the same write.
std::vector<unsigned char> EncodeWithQt(const QImage& img, const char* format) {
  // QBuffer writes into bytes, so once save returns the whole encoded file sits in that array.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // A failure to open the buffer or to encode throws PictureError naming the format.
  if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, format)) {
    throw PictureError(std::string("cannot encode the picture as ") + format);
  }
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<unsigned char> EncodePng(const raster::Bitmap& bmp) {
  // The QImage reads the bitmap's pixels in place, rows of width*4 bytes; RGB32 ignores the top
  // byte, so the PNG is opaque.
  const QImage img(reinterpret_cast<const uchar*>(bmp.Pixels().data()), bmp.Width(), bmp.Height(),
                   static_cast<qsizetype>(bmp.Width()) * 4, QImage::Format_RGB32);
  return EncodeWithQt(img, "PNG");
}

std::vector<unsigned char> EncodePngWithAlpha(const raster::Bitmap& bmp) {
  // ARGB32 keeps each pixel's top byte as its alpha in the PNG.
  const QImage img(reinterpret_cast<const uchar*>(bmp.Pixels().data()), bmp.Width(), bmp.Height(),
                   static_cast<qsizetype>(bmp.Width()) * 4, QImage::Format_ARGB32);
  return EncodeWithQt(img, "PNG");
}

std::vector<unsigned char> EncodeIco(const raster::Bitmap& bmp) {
  // A separate image is filled pixel by pixel so each alpha byte can be set from Opaque.
  QImage img(bmp.Width(), bmp.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < bmp.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < bmp.Width(); ++x) {
      // Opaque pixels keep their value; the others get alpha zero, fully transparent, with their
      // colour kept.
      row[x] = bmp.Opaque(x, y) ? bmp.At(x, y) : (bmp.At(x, y) & 0x00ffffffu);
    }
  }
  return EncodeWithQt(img, "ICO");
}

}  // namespace pictures
