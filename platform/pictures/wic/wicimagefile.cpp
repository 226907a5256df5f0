// Writing bitmaps to image files on Windows: the shared BMP, GIF and PPM
// writers, the imaging component's JPEG and PNG encoders, and icons as one
// 32-bit image with its mask.
#include "platform/pictures/imagefile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/pictures/picture.h"
#include "platform/pictures/wic/wic.h"

namespace pictures {

namespace {

using Bytes = std::vector<unsigned char>;

// A UTF-8 name as the file system takes it.
std::filesystem::path FilePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string LowerExtension(const std::string& path) {
  std::string ext = FilePath(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Through a ".part" file renamed into place, so a failed write leaves
// nothing behind.
bool WriteAll(const std::string& path, const Bytes& data, std::string* error) {
  const std::filesystem::path target = FilePath(path), part = FilePath(path + ".part");
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(part, ec);
      *error = "cannot write " + path;
      return false;
    }
  }
  std::filesystem::rename(part, target, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void Put16(Bytes& v, unsigned x) {
  v.push_back(static_cast<unsigned char>(x & 0xff));
  v.push_back(static_cast<unsigned char>((x >> 8) & 0xff));
}

void Put32(Bytes& v, std::uint32_t x) {
  Put16(v, x & 0xffff);
  Put16(v, x >> 16);
}

// One 32-bit image with alpha and the AND mask older systems read; masked
// pixels are transparent in both.
Bytes EncodeIco(const gdi::Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  const std::uint32_t maskRow = static_cast<std::uint32_t>((w + 31) / 32 * 4);
  const std::uint32_t image =
      40 + static_cast<std::uint32_t>(w * h * 4) + maskRow * static_cast<std::uint32_t>(h);
  Bytes v;
  Put16(v, 0), Put16(v, 1), Put16(v, 1);  // ICONDIR: one icon
  v.push_back(static_cast<unsigned char>(w == 256 ? 0 : w));
  v.push_back(static_cast<unsigned char>(h == 256 ? 0 : h));
  v.push_back(0), v.push_back(0);
  Put16(v, 1), Put16(v, 32), Put32(v, image), Put32(v, 6 + 16);
  Put32(v, 40), Put32(v, static_cast<std::uint32_t>(w)), Put32(v, static_cast<std::uint32_t>(2 * h));
  Put16(v, 1), Put16(v, 32);
  for (int i = 0; i < 6; ++i) Put32(v, i == 1 ? image - 40 : 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      Put32(v, bmp.Opaque(x, y) ? bmp.At(x, y) | 0xff000000u : bmp.At(x, y) & 0x00ffffffu);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < w; ++x) {
      if (!bmp.Opaque(x, y)) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

}  // namespace

bool SaveImageFile(const gdi::Bitmap& bmp, const std::string& path, std::string* error) {
  const std::string ext = LowerExtension(path);
  try {
    if (ext == ".bmp") return WriteAll(path, EncodeBmp(bmp), error);
    if (ext == ".ppm") {
      const std::string head =
          "P6\n" + std::to_string(bmp.Width()) + " " + std::to_string(bmp.Height()) + "\n255\n";
      Bytes v(head.begin(), head.end());
      for (gdi::Pixel p : bmp.Pixels()) {
        v.push_back(static_cast<unsigned char>((p >> 16) & 0xff));
        v.push_back(static_cast<unsigned char>((p >> 8) & 0xff));
        v.push_back(static_cast<unsigned char>(p & 0xff));
      }
      return WriteAll(path, v, error);
    }
    if (ext == ".png") return WriteAll(path, EncodePng(bmp), error);
    if (ext == ".jpg" || ext == ".jpeg") return WriteAll(path, EncodeJpeg(bmp, 90), error);
    if (ext == ".gif") return WriteAll(path, EncodeGif(bmp), error);
    if (ext == ".ico") {
      if (bmp.Width() > 256 || bmp.Height() > 256 || bmp.Empty()) {
        *error = "cannot write " + path + " (icons are at most 256x256)";
        return false;
      }
      return WriteAll(path, EncodeIco(bmp), error);
    }
  } catch (const PictureError& e) {
    *error = e.what();
    return false;
  }
  *error = "unknown image format for " + path + " (use .png, .bmp, .ppm, .jpg, .gif or .ico)";
  return false;
}

}  // namespace pictures
