/*
 * Saves a bitmap to a file whose format is chosen by the lower-cased extension of its name. Each
 * branch first builds the whole file image in memory: by hand for PPM, through EncodeBmp,
 * EncodeJpeg or EncodeGif, or through Qt's writers for PNG and ICO. It then hands that image to
 * WriteAll, which writes a ".part" sibling and renames it over the target. Failures come back as
 * false with *error set; PictureError thrown by the JPEG and GIF encoders is caught and turned
 * into that message.
 */
#include "platform/pictures/imagefile.h"

#include "platform/pictures/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace pictures {

namespace {

// The extension keeps its leading dot, so "photo.PNG" gives ".png"; a name without a dot gives "",
// which falls through to the unknown-format error.
std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& data, std::string* error) {
  // The target is replaced only by the rename, after every byte was flushed; on either failure the
  // temporary file is removed again.
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A failed open or write leaves the stream failed, so this one test catches all three.
    if (!out.flush()) {
      *error = "cannot write " + path;
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Qt's writers into memory, so every format leaves through WriteAll.
std::optional<std::vector<unsigned char>> EncodeWithQt(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !img.save(&buffer, format)) return std::nullopt;
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace

bool SaveImageFile(const gdi::Bitmap& bmp, const std::string& path, std::string* error) {
  const std::string ext = LowerExtension(path);
  if (ext == ".bmp") return WriteAll(path, EncodeBmp(bmp), error);
  if (ext == ".ppm") {
    // For a 2x1 bitmap the header is "P6\n2 1\n255\n", followed by 6 bytes of RGB triples.
    const std::string head =
        "P6\n" + std::to_string(bmp.Width()) + " " + std::to_string(bmp.Height()) + "\n255\n";
    std::vector<unsigned char> v(head.begin(), head.end());
    v.reserve(head.size() + static_cast<std::size_t>(bmp.Width()) * bmp.Height() * 3);
    for (gdi::Pixel p : bmp.Pixels()) {
      // Pixel 0x00123456 gives the bytes 0x12, 0x34, 0x56; the top byte is dropped.
      v.push_back(static_cast<unsigned char>((p >> 16) & 0xff));
      v.push_back(static_cast<unsigned char>((p >> 8) & 0xff));
      v.push_back(static_cast<unsigned char>(p & 0xff));
    }
    return WriteAll(path, v, error);
  }
  if (ext == ".png") {
    // The stride is 4 bytes per pixel, and RGB32 ignores each pixel's top byte.
    const QImage img(reinterpret_cast<const uchar*>(bmp.Pixels().data()), bmp.Width(), bmp.Height(),
                     static_cast<qsizetype>(bmp.Width()) * 4, QImage::Format_RGB32);
    const auto png = EncodeWithQt(img, "PNG");
    if (!png) {
      *error = "cannot write " + path;
      return false;
    }
    return WriteAll(path, *png, error);
  }
  if (ext == ".jpg" || ext == ".jpeg") {
    try {
      return WriteAll(path, EncodeJpeg(bmp, 90), error);
    } catch (const PictureError& e) {
      *error = e.what();
      return false;
    }
  }
  if (ext == ".gif") {
    try {
      return WriteAll(path, EncodeGif(bmp), error);
    } catch (const PictureError& e) {
      *error = e.what();
      return false;
    }
  }
  if (ext == ".ico") {
    if (bmp.Width() > 256 || bmp.Height() > 256) {
      *error = "cannot write " + path + " (icons are at most 256x256)";
      return false;
    }
    // Icons keep the mask as their transparency.
    QImage img(bmp.Width(), bmp.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bmp.Height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      // A masked-out pixel keeps its colour with alpha 0, made by clearing the top byte.
      for (int x = 0; x < bmp.Width(); ++x) row[x] = bmp.Opaque(x, y) ? bmp.At(x, y) : (bmp.At(x, y) & 0x00ffffffu);
    }
    const auto ico = EncodeWithQt(img, "ICO");
    if (!ico) {
      *error = "cannot write " + path;
      return false;
    }
    return WriteAll(path, *ico, error);
  }
  *error = "unknown image format for " + path + " (use .png, .bmp, .ppm, .jpg, .gif or .ico)";
  return false;
}

}  // namespace pictures
