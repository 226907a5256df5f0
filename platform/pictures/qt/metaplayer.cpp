/*
 * Plays metafile records onto a white bitmap through a QPainter, with helpers that read
 * little-endian record fields with bounds checks and decode device-independent bitmaps into
 * QImages. A Player owns the bitmap and a QImage over its pixels, and receives drawing calls,
 * object-table changes, clip changes and path brackets in record order, then hands the pixels over
 * through Result. The device context dc_ holds the pen, brush, font, mapping and current position;
 * SaveDC and RestoreDC keep it in step with the painter's own save stack. Each drawing step
 * charges its device-space area to a work budget through Spend, and malformed data throws
 * PictureError through Malformed.
 */
#include "platform/pictures/qt/metaplayer.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPen>
#include <QRegion>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace pictures::metafile {

// ---------------------------------------------------------------------------
// Record fields

void Malformed(const std::string& what) { throw PictureError("damaged metafile: " + what); }

// Fails when the span starting at at cannot hold count items of size bytes. Dividing the remaining
// length, instead of multiplying count by size, keeps a huge count from overflowing. Example: 10
// bytes, at 8, two items of size 2 give (10-8)/2 = 1 < 2, so Malformed. A size of zero checks only
// at.
std::span<const std::uint8_t> Fields::Bytes(std::size_t at, std::size_t count, std::size_t size) const {
  if (at > bytes_.size() || (size != 0 && count > (bytes_.size() - at) / size)) {
    Malformed("a record's data reaches beyond the record");
  }
  return bytes_.subspan(at, count * size);
}

std::uint8_t Fields::U8(std::size_t at) const { return Bytes(at, 1)[0]; }

// Little-endian: the bytes 0x34 0x12 read as 0x1234.
std::uint16_t Fields::U16(std::size_t at) const {
  const auto b = Bytes(at, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// Built from two little-endian halves, low half first, and each half is bounds-checked on its own.
std::uint32_t Fields::U32(std::size_t at) const {
  return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
}

// The four little-endian bytes are reinterpreted as an IEEE float with no range check, so NaN and
// infinities pass through.
float Fields::F32(std::size_t at) const { return std::bit_cast<float>(U32(at)); }

// The low byte is red, the next green, the next blue; the top byte is dropped, so the colour is
// always opaque.
QColor Fields::Colour(std::size_t at) const {
  const std::uint32_t c = U32(at);
  return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                static_cast<int>((c >> 16) & 0xff));
}

void CheckNaturalSize(double width, double height) {
  // The negated test also refuses NaN, since every comparison with NaN is false.
  if (!(width >= 1 && height >= 1)) Malformed("the picture has no size");
  // Sides and area are compared as doubles, so width times height cannot overflow before the
  // check.
  if (width > kMaxSide || height > kMaxSide || width * height > static_cast<double>(kPixelBudget)) {
    throw PictureError("the metafile's picture is larger than the picture budget");
  }
}

// Maps a raster-operation code to the few operations the player draws; any code not listed is
// drawn as a plain copy.
BlitOp BlitOpOf(std::uint32_t rop) {
  switch (rop) {
    case 0x00CC0020: return BlitOp::Copy;
    case 0x008800C6: return BlitOp::And;
    case 0x00EE0086: return BlitOp::Or;
    case 0x00660046: return BlitOp::Xor;
    case 0x00330008: return BlitOp::NotCopy;
    case 0x00F00021: return BlitOp::PatternFill;
    case 0x00000042: return BlitOp::Black;
    case 0x00FF0062: return BlitOp::White;
    case 0x00AA0029: return BlitOp::None;  // the destination as it is
    default: return BlitOp::Copy;
  }
}

// ---------------------------------------------------------------------------
// Device-independent bitmaps

namespace {

enum : std::uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
  BI_ALPHABITFIELDS = 6
};

// The parts of a DIB header the decoder uses, with sizes held as 64-bit values so products such as
// width times height cannot overflow.
struct DibHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0, height = 0;
  int bpp = 0;
  std::uint32_t compression = BI_RGB;
  std::uint64_t colours = 0;    // colour table entries
  std::size_t tableAt = 0;      // where the colour table starts
  std::size_t entrySize = 4;    // 3 for the old core header
  std::uint32_t masks[4] = {};  // red, green, blue, alpha for 16 and 32 bits
};

// Reads either the 12-byte core header, with 16-bit sizes and 3-byte table entries, or a header of
// 40 bytes or more with a signed height; any other size is refused.
DibHeader ReadDibHeader(Fields info) {
  DibHeader h;
  h.headerSize = info.U32(0);
  if (h.headerSize == 12) {
    h.width = info.U16(4);
    h.height = info.U16(6);
    h.bpp = info.U16(10);
    h.entrySize = 3;
  } else if (h.headerSize >= 40) {
    h.width = info.I32(4);
    h.height = info.I32(8);
    h.bpp = info.U16(14);
    h.compression = info.U32(16);
    h.colours = info.U32(32);
  } else {
    Malformed("a bitmap header of " + std::to_string(h.headerSize) + " bytes");
  }
  // The colour table is placed right after the header, so a header longer than its record would
  // put the table outside it.
  if (h.headerSize > info.Size()) Malformed("a bitmap header longer than its record");
  if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
    Malformed("a bitmap of " + std::to_string(h.bpp) + " bits per pixel");
  }
  h.tableAt = h.headerSize;
  const bool fields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
  if (fields) {
    if (h.bpp != 16 && h.bpp != 32) Malformed("bit fields in a bitmap that is not 16 or 32 bits");
    const std::size_t count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
    // A 40-byte header keeps its masks right behind it, a longer one in
    // the same place inside itself.
    for (std::size_t i = 0; i < count; ++i) h.masks[i] = info.U32(40 + 4 * i);
    // Example: a 40-byte BI_BITFIELDS header starts its table at 52, a BI_ALPHABITFIELDS one at
    // 56.
    if (h.headerSize == 40) h.tableAt += 4 * count;
  } else if (h.bpp == 16) {
    // Without bit fields, 16-bit pixels are 5-5-5 with the top bit unused, and 32-bit pixels are
    // 8-8-8 with the top byte as alpha.
    h.masks[0] = 0x7c00, h.masks[1] = 0x03e0, h.masks[2] = 0x001f;
  } else if (h.bpp == 32) {
    h.masks[0] = 0xff0000, h.masks[1] = 0xff00, h.masks[2] = 0xff, h.masks[3] = 0xff000000u;
  }
  if (h.bpp <= 8) {
    // A count of zero means a full table: 2 entries at 1 bit, 16 at 4, 256 at 8.
    const std::uint64_t full = 1u << h.bpp;
    h.colours = h.colours == 0 ? full : h.colours;
  } else if (h.headerSize == 12) {
    // A core header with more than 8 bits per pixel carries no colour table.
    h.colours = 0;
  }
  // Both the entry count and the start must fit inside the record; the min keeps the subtraction
  // from wrapping when tableAt lies past the end, which the second test then refuses.
  if (h.colours > (info.Size() - std::min<std::size_t>(h.tableAt, info.Size())) / h.entrySize ||
      h.tableAt > info.Size()) {
    Malformed("a bitmap's colour table reaches beyond its record");
  }
  return h;
}

// One channel of a packed pixel scaled to 0..255.
int Channel(std::uint32_t value, std::uint32_t mask) {
  // A zero mask contributes nothing and also keeps countr_zero and the division below away from
  // zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  // Shifts the field down and rescales it from 0..max to 0..255 with rounding: for mask 0x7c00,
  // shift 10 and max 31, a field of 16 gives (16*255+15)/31 = 132 and 31 gives 255.
  return static_cast<int>((static_cast<std::uint64_t>((value & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

// Offset of the pixel bits in a packed DIB: header, any masks placed after a 40-byte header, then
// the colour table, which counts only at 8 bits or fewer. A 40-byte 8-bit header with no count
// gives 40 + 256*4 = 1064.
std::size_t PackedDibHeaderSize(Fields data) {
  const DibHeader h = ReadDibHeader(data);
  return h.tableAt + static_cast<std::size_t>(h.bpp <= 8 ? h.colours : 0) * h.entrySize;
}

// Core headers are always bottom-up; otherwise a positive height means the last image row is
// stored first.
bool DibBottomUp(Fields info) { return info.U32(0) == 12 || info.I32(8) > 0; }

// Returns nullopt for RLE, JPEG and PNG bitmaps, which are not decoded here, and throws on unknown
// compression. A nonzero rows limits how many stored rows the data holds; rows it does not supply
// stay black.
std::optional<QImage> DibImage(Fields info, Fields bits, bool alpha, std::uint32_t rows) {
  const DibHeader h = ReadDibHeader(info);
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4 || h.compression == BI_JPEG ||
      h.compression == BI_PNG) {
    return std::nullopt;
  }
  if (h.compression != BI_RGB && h.compression != BI_BITFIELDS && h.compression != BI_ALPHABITFIELDS) {
    Malformed("a bitmap compressed with method " + std::to_string(h.compression));
  }
  // A negative height only marks a top-down bitmap; its magnitude is the row count.
  const std::int64_t width = h.width, height = h.height < 0 ? -h.height : h.height;
  if (width < 1 || height < 1) Malformed("a bitmap without pixels");
  if (width > kMaxSide || height > kMaxSide || width * height > kPixelBudget) {
    throw PictureError("a bitmap in the metafile is larger than the picture budget");
  }
  // Rows are padded to whole 4-byte words: 3 pixels at 24 bits are 72 bits, so (72+31)/32*4 = 12
  // bytes.
  const std::int64_t stride = (width * h.bpp + 31) / 32 * 4;
  const std::int64_t present = rows == 0 ? height : std::min<std::int64_t>(rows, height);
  // All present rows must be inside bits before any is read, so the row loop cannot run past the
  // data.
  if (static_cast<std::uint64_t>(stride * present) > bits.Size()) Malformed("a bitmap's rows are cut short");

  // A full 256-entry table, black past the stored entries, so every 1, 4 or 8-bit index reads a
  // valid entry even above the colour count.
  std::vector<QRgb> table(static_cast<std::size_t>(h.bpp <= 8 ? 256 : 0), qRgb(0, 0, 0));
  for (std::size_t i = 0; i < table.size() && i < h.colours; ++i) {
    const auto e = info.Bytes(h.tableAt + i * h.entrySize, 3);
    // Entries are stored blue, green, red; a fourth byte is not read.
    table[i] = qRgb(e[2], e[1], e[0]);
  }
  const bool useAlpha = alpha && h.bpp == 32 && h.masks[3] != 0;
  QImage image(static_cast<int>(width), static_cast<int>(height),
               useAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) throw PictureError("out of memory for a bitmap in the metafile");
  // Rows the data does not supply stay black.
  image.fill(qRgb(0, 0, 0));
  bool anyAlpha = false;
  const bool topDown = h.height < 0;
  for (std::int64_t r = 0; r < present; ++r) {
    const auto row = bits.Bytes(static_cast<std::size_t>(r * stride), static_cast<std::size_t>(stride));
    // Bottom-up data fills from the last image row: with height 10, stored row 0 lands on y 9.
    const int y = static_cast<int>(topDown ? r : height - 1 - r);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int64_t x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(x);
      switch (h.bpp) {
        // The leftmost pixel sits in the most significant bits of its byte.
        case 1: out[x] = table[(row[i / 8] >> (7 - i % 8)) & 1]; break;
        case 4: out[x] = table[(row[i / 2] >> (i % 2 ? 0 : 4)) & 15]; break;
        case 8: out[x] = table[row[i]]; break;
        // 24-bit pixels are stored blue, green, red.
        case 24: out[x] = qRgb(row[3 * i + 2], row[3 * i + 1], row[3 * i]); break;
        case 16:
        case 32: {
          std::uint32_t v = 0;
          if (h.bpp == 16) {
            v = static_cast<std::uint32_t>(row[2 * i] | row[2 * i + 1] << 8);
          } else {
            v = static_cast<std::uint32_t>(row[4 * i] | row[4 * i + 1] << 8 | row[4 * i + 2] << 16) |
                static_cast<std::uint32_t>(row[4 * i + 3]) << 24;
          }
          const int a = useAlpha ? Channel(v, h.masks[3]) : 255;
          // Notes whether any pixel has nonzero alpha, for the check after the loop.
          anyAlpha = anyAlpha || a != 0;
          out[x] = qRgba(Channel(v, h.masks[0]), Channel(v, h.masks[1]), Channel(v, h.masks[2]), a);
          break;
        }
      }
    }
  }
  // Many writers leave the alpha byte at zero in pictures that are meant
  // to be opaque.
  if (useAlpha && !anyAlpha) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

// ---------------------------------------------------------------------------
// The device

namespace {

// Refuses NaN, infinite and very large matrix entries, so drawing and Spend never start from such
// values; callers skip the step when it fails.
bool Finite(const QTransform& t) {
  for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()}) {
    if (!std::isfinite(v) || std::abs(v) > 1e12) return false;
  }
  return true;
}

// The geometric mean of the two axis scales: scaling by 2 and 8 has determinant 16 and gives 4. It
// turns logical pen widths and font heights into pixels.
double Scale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// Fonts need a QGuiApplication; a plain QCoreApplication, or none, gives false.
bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Limits on SaveDC depth, path elements in a bracket and rectangles in one clip region; passing
// any of them makes the file malformed.
constexpr int kMaxSavedStates = 4096;
constexpr int kMaxBracketElements = 1 << 20;
constexpr std::size_t kMaxClipRects = 1 << 14;
// Longer strings are cut: no picture shows more characters than this.
constexpr qsizetype kMaxTextLength = 4096;

}  // namespace

namespace {

// Starts opaque white; a failed allocation becomes a PictureError so callers meet a single error
// type.
raster::Bitmap WhitePicture(int width, int height) {
  try {
    return raster::Bitmap(width, height, 0xffffffffu);
  } catch (const std::bad_alloc&) {
    throw PictureError("out of memory for the metafile's picture");
  }
}

}  // namespace

// image_ is a QImage over bitmap_'s pixel memory, so painting on image_ writes straight into the
// bitmap; bitmap_ must exist first and outlive the painter. objects_ is capped at kMaxObjects
// whatever the file asks for, and every slot starts free.
Player::Player(int width, int height, std::size_t objects)
    : bitmap_(WhitePicture(width, height)),
      image_(reinterpret_cast<uchar*>(bitmap_.Pixels().data()), width, height,
             static_cast<qsizetype>(width) * 4, QImage::Format_RGB32),
      objects_(std::min(objects, kMaxObjects)) {
  for (std::size_t i = 0; i < objects_.size(); ++i) freeSlots_.insert(freeSlots_.end(), i);
  // The budget is 134,217,728 units plus 32 per pixel: a 1000 by 1000 picture gets 166,217,728.
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  // Generous for real drawings, yet a hostile file that fills the picture
  // over and over is stopped within seconds.
  workBudget_ = (std::int64_t{1} << 27) + 32 * pixels;
  painter_.begin(&image_);
  // Without antialiasing, shapes cover whole pixels only.
  painter_.setRenderHint(QPainter::Antialiasing, false);
}

// Result has already ended the painter; this ends it when a Player is dropped early, for example
// after a record throws.
Player::~Player() {
  if (painter_.isActive()) End();
}

// A zero extent is ignored because PageTransform divides by the window extent and scales by the
// viewport extent.
void Player::SetWindowExt(QPointF e) {
  if (e.x() != 0 && e.y() != 0) dc_.windowExt = e;
}

void Player::SetViewportExt(QPointF e) {
  if (e.x() != 0 && e.y() != 0) dc_.viewportExt = e;
}

// Mode 1 resets to identity, 2 puts t before the current world transform, 3 after it, 4 replaces
// it; in Qt's row-vector order t * world applies t first. Other modes change nothing.
void Player::ModifyWorldTransform(const QTransform& t, int mode) {
  switch (mode) {
    case 1: dc_.world = QTransform(); break;
    case 2: dc_.world = t * dc_.world; break;
    case 3: dc_.world = dc_.world * t; break;
    case 4: dc_.world = t; break;
    default: break;
  }
}

// Maps logical to device space: subtract the window origin, scale by the mapping mode, add the
// viewport origin. The fixed modes convert their unit into pixels and negate y, because their y
// axis grows upwards.
QTransform Player::PageTransform() const {
  const QTransform toOrigin = QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y());
  const QTransform toViewport = QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y());
  double sx = 1, sy = 1;
  switch (dc_.mapMode) {
    case MM_LOMETRIC: sx = pxPerMmX_ / 10, sy = -pxPerMmY_ / 10; break;
    case MM_HIMETRIC: sx = pxPerMmX_ / 100, sy = -pxPerMmY_ / 100; break;
    // A hundredth of an inch is 0.254 mm, and a twip is 1/1440 inch.
    case MM_LOENGLISH: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;
    case MM_HIENGLISH: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
    case MM_TWIPS: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
      sx = dc_.viewportExt.x() / dc_.windowExt.x();
      sy = dc_.viewportExt.y() / dc_.windowExt.y();
      // Isotropic mapping uses the smaller magnitude on both axes and keeps each sign: viewport
      // 200 by 100 over window 100 by 100 gives sx 2 and sy 1, then both 1.
      if (dc_.mapMode == MM_ISOTROPIC) {
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx), sy = std::copysign(m, sy);
      }
      break;
    }
    default: break;
  }
  return toOrigin * QTransform::fromScale(sx, sy) * toViewport;
}

// dc_ and the painter state are pushed together, so RestoreDC brings the clip back along with
// pens, mapping and position.
void Player::SaveDC() {
  if (saved_.size() >= kMaxSavedStates) Malformed("too many saved states");
  saved_.push_back(dc_);
  painter_.save();
}

void Player::RestoreDC(int which) {
  const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
  // A negative which pops that many states; a positive one names a saved level counting from 1 at
  // the bottom. With three saved, which 2 pops two, which 1 pops all three and which -1 pops one.
  const std::int64_t pops = which < 0 ? -static_cast<std::int64_t>(which) : depth - which + 1;
  if (which == 0 || pops < 1 || pops > depth) return;  // GDI refuses it and so do we
  for (std::int64_t i = 0; i < pops; ++i) {
    dc_ = saved_.back();
    saved_.pop_back();
    painter_.restore();
  }
}

// ---------------------------------------------------------------------------
// Objects

void Player::Occupy(std::size_t index, Object object) {
  // Both creation paths end here, so the slot is taken out of freeSlots_ either way.
  objects_[index] = std::move(object);
  freeSlots_.erase(index);
}

void Player::CreateObject(std::size_t index, Object object) {
  if (index >= objects_.size()) Malformed("an object index beyond the object table");
  Occupy(index, std::move(object));
}

// For create records that name no index, the slot at the front of freeSlots_ is used.
void Player::CreateObjectInFreeSlot(Object object) {
  if (freeSlots_.empty()) Malformed("more objects than the object table holds");
  Occupy(*freeSlots_.begin(), std::move(object));
}

void Player::SelectObject(std::uint32_t index) {
  // The high bit marks a stock object: 0 to 4 are solid brushes from white to black, 5 a brush of
  // style 1 that fills nothing, 6 and 7 white and black pens, 8 a pen of style 5 that draws
  // nothing, and the listed font numbers restore the default Font. Other numbers, such as 9 and
  // 15, change nothing.
  if (index & 0x80000000u) {
    switch (index & 0x7fffffffu) {
      case 0: dc_.brush = {0, Qt::white, {}}; break;
      case 1: dc_.brush = {0, QColor(0xc0, 0xc0, 0xc0), {}}; break;
      case 2: dc_.brush = {0, QColor(0x80, 0x80, 0x80), {}}; break;
      case 3: dc_.brush = {0, QColor(0x40, 0x40, 0x40), {}}; break;
      case 4: dc_.brush = {0, Qt::black, {}}; break;
      case 5: dc_.brush = {1, Qt::black, {}}; break;
      case 6: dc_.pen = {0, 0, Qt::white, true}; break;
      case 7: dc_.pen = {0, 0, Qt::black, true}; break;
      case 8: dc_.pen = {5, 0, Qt::black, true}; break;
      case 10:
      case 11:
      case 12:
      case 13:
      case 14:
      case 16:
      case 17: dc_.font = Font(); break;
      default: break;
    }
    return;
  }
  if (index >= objects_.size()) Malformed("an object index beyond the object table");
  const Object& o = objects_[index];
  // The object is copied into dc_, so deleting it later leaves the selected pen, brush or font in
  // use; an empty slot changes nothing.
  if (const auto* pen = std::get_if<Pen>(&o)) dc_.pen = *pen;
  if (const auto* brush = std::get_if<Brush>(&o)) dc_.brush = *brush;
  if (const auto* font = std::get_if<Font>(&o)) dc_.font = *font;
}

void Player::DeleteObject(std::uint32_t index) {
  if (index & 0x80000000u) return;  // stock objects stay
  if (index >= objects_.size()) Malformed("an object index beyond the object table");
  // The slot returns to freeSlots_ for the next create.
  objects_[index] = std::monostate();
  freeSlots_.insert(index);
}

// ---------------------------------------------------------------------------
// Drawing

QPen Player::CurrentPen(const QTransform& t) const {
  const Pen& p = dc_.pen;
  const int style = p.style & 0xf;
  if (style == 5) return Qt::NoPen;
  QPen pen(p.colour);
  const double deviceWidth = p.width * Scale(t);
  // Pens under 1.5 device pixels become one-pixel cosmetic lines, so thin strokes neither vanish
  // nor smear: width 1 at scale 1.2 is 1.2 pixels and is drawn as a hairline.
  if (p.cosmetic || deviceWidth < 1.5) {
    pen.setCosmetic(true);
    pen.setWidth(1);
  } else {
    // The width stays in logical units because the painter applies t to it.
    pen.setWidthF(p.width);
  }
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                             Qt::SolidLine,   Qt::SolidLine,      Qt::DotLine};
  pen.setStyle(style < 9 ? kStyles[style] : Qt::SolidLine);
  const int cap = p.style & 0xf00, join = p.style & 0xf000;
  pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
  pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  return pen;
}

QBrush Player::CurrentBrush() const {
  const Brush& b = dc_.brush;
  // Style 1 is the hollow brush.
  if (b.style == 1) return Qt::NoBrush;
  if (!b.pattern.isNull()) {
    // Patterns repeat in picture pixels whatever the mapping.
    QBrush brush(b.pattern);
    bool invertible = false;
    // The inverse cancels the transform the painter is given in Draw.
    const QTransform inverse = Transform().inverted(&invertible);
    if (invertible) brush.setTransform(inverse);
    return brush;
  }
  // Hatches are drawn solid in their colour.
  return QBrush(b.colour);
}

// Every drawing cost accumulates in work_; crossing workBudget_ throws and stops playback.
void Player::Spend(std::int64_t units) {
  work_ += units;
  if (work_ > workBudget_) throw PictureError("the metafile asks for more drawing than a picture may");
}

// Charges the part of a device-space box that falls on the picture plus one unit per point: a 100
// by 50 box fully inside with 10 elements costs 5010. A box wholly off the picture costs only its
// points.
void Player::Spend(const QRectF& deviceBox, std::size_t points) {
  const QRectF visible = deviceBox.intersected(QRectF(image_.rect()));
  double area = visible.width() * visible.height();
  // A box that is not a number covers whatever it likes.
  if (!(area >= 0 && area <= static_cast<double>(kPixelBudget))) area = static_cast<double>(kPixelBudget);
  Spend(static_cast<std::int64_t>(area) + static_cast<std::int64_t>(points));
}

// Charges the bitmap's full size before decoding, even when DibImage then declines an RLE or JPEG
// bitmap.
std::optional<QImage> Player::Dib(Fields info, Fields bits, bool alpha, std::uint32_t rows) {
  const DibHeader h = ReadDibHeader(info);
  Spend(std::clamp<std::int64_t>(h.width * (h.height < 0 ? -h.height : h.height), 0, kPixelBudget));
  return DibImage(info, bits, alpha, rows);
}

// The bracket is held in device coordinates, mapped by the transform in force when each piece was
// added, so later mapping changes do not move it.
void Player::AddToBracket(const QPainterPath& path) {
  const QTransform t = Transform();
  if (!Finite(t)) return;
  bracket_.addPath(t.map(path));
  if (bracket_.elementCount() > kMaxBracketElements) Malformed("a path of too many points");
}

void Player::Draw(const QPainterPath& path, bool fill, bool stroke) {
  // Inside a bracket, shapes are only collected, not painted or charged for area.
  if (inPath_) {
    AddToBracket(path);
    return;
  }
  const QTransform t = Transform();
  if (!Finite(t)) return;
  // The charged box grows by the pen's reach in pixels, since a stroke paints beyond the path's
  // outline.
  const double penReach = dc_.pen.cosmetic ? 1 : dc_.pen.width * Scale(t);
  Spend(t.mapRect(path.boundingRect()).adjusted(-penReach, -penReach, penReach, penReach),
        static_cast<std::size_t>(path.elementCount()));
  QPainterPath shape = path;
  shape.setFillRule(dc_.fillRule);
  painter_.setTransform(t);
  painter_.setPen(stroke ? CurrentPen(t) : QPen(Qt::NoPen));
  painter_.setBrush(fill ? CurrentBrush() : QBrush(Qt::NoBrush));
  painter_.drawPath(shape);
}

// Maps a device-space path back through the inverse, and Draw applies the transform again, so it
// lands where it was recorded. inPath_ is cleared for the call so Draw paints rather than adding
// the path to the bracket.
void Player::DrawDevicePath(const QPainterPath& devicePath, bool fill, bool stroke) {
  const QTransform t = Transform();
  bool invertible = false;
  const QTransform inverse = t.inverted(&invertible);
  if (!invertible || !Finite(t) || !Finite(inverse)) return;
  const bool wasInPath = std::exchange(inPath_, false);
  Draw(inverse.map(devicePath), fill, stroke);
  inPath_ = wasInPath;
}

void Player::MoveTo(QPointF p) {
  dc_.current = p;
  // A move inside a bracket starts a new figure at the mapped point.
  if (inPath_ && Finite(Transform())) bracket_.moveTo(Transform().map(p));
}

// A line is a one-point polyline, so it shares the bracket handling and the current-position
// update.
void Player::LineTo(QPointF p) { PolylineTo(QPolygonF({p})); }

void Player::PolylineTo(const QPolygonF& points) {
  if (points.isEmpty()) return;
  QPainterPath path(dc_.current);
  for (const QPointF& p : points) path.lineTo(p);
  if (inPath_) {
    const QTransform t = Transform();
    if (!Finite(t)) return;
    // A new subpath starts only when the bracket is empty or ends elsewhere, so consecutive
    // segments join into one figure that CloseFigure can close.
    if (bracket_.elementCount() == 0 || bracket_.currentPosition() != t.map(dc_.current)) {
      bracket_.moveTo(t.map(dc_.current));
    }
    for (const QPointF& p : points) bracket_.lineTo(t.map(p));
    if (bracket_.elementCount() > kMaxBracketElements) Malformed("a path of too many points");
  } else {
    Draw(path, false, true);
  }
  // The last point becomes the current position for the next line.
  dc_.current = points.back();
}

void Player::PolyBezierTo(const QPolygonF& points) {
  // Each curve takes three points and leftovers are ignored: 7 points draw two curves and leave
  // the current position at points[5].
  const qsizetype n = points.size() / 3 * 3;
  if (n == 0) return;
  if (inPath_) {
    const QTransform t = Transform();
    if (!Finite(t)) return;
    if (bracket_.elementCount() == 0 || bracket_.currentPosition() != t.map(dc_.current)) {
      bracket_.moveTo(t.map(dc_.current));
    }
    for (qsizetype i = 0; i < n; i += 3)
      bracket_.cubicTo(t.map(points[i]), t.map(points[i + 1]), t.map(points[i + 2]));
    if (bracket_.elementCount() > kMaxBracketElements) Malformed("a path of too many points");
  } else {
    QPainterPath path(dc_.current);
    for (qsizetype i = 0; i < n; i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    Draw(path, false, true);
  }
  dc_.current = points[n - 1];
}

void Player::PolyBezier(const QPolygonF& points) {
  if (points.isEmpty()) return;
  QPainterPath path(points[0]);
  // The first point starts the curve and each further full triple adds one: 4 points give one
  // curve, 6 points still one.
  for (qsizetype i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  Draw(path, false, true);
}

void Player::Polygon(const QPolygonF& points) {
  // Fewer than two points draw nothing.
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(points);
  path.closeSubpath();
  Draw(path, true, true);
}

void Player::Polyline(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(points);
  Draw(path, false, true);
}

// All polygons share one path, so the fill rule decides overlaps and an inner polygon can cut a
// hole.
void Player::PolyPolygon(const std::vector<QPolygonF>& polygons) {
  QPainterPath path;
  for (const QPolygonF& p : polygons) {
    if (p.size() < 2) continue;
    path.addPolygon(p);
    path.closeSubpath();
  }
  Draw(path, true, true);
}

// Polylines stay open and are only stroked.
void Player::PolyPolyline(const std::vector<QPolygonF>& polylines) {
  QPainterPath path;
  for (const QPolygonF& p : polylines) {
    if (p.size() >= 2) path.addPolygon(p);
  }
  Draw(path, false, true);
}

void Player::Rectangle(QRectF box) {
  QPainterPath path;
  // Normalizing lets a box given right to left or bottom to top still draw.
  path.addRect(box.normalized());
  Draw(path, true, true);
}

void Player::RoundRect(QRectF box, QSizeF corner) {
  QPainterPath path;
  const QRectF r = box.normalized();
  // The corner gives a full ellipse size, so it is halved into radii and capped at half the box: a
  // corner of 20 by 10 gives radii 10 and 5.
  path.addRoundedRect(r, std::min(std::abs(corner.width()) / 2, r.width() / 2),
                      std::min(std::abs(corner.height()) / 2, r.height() / 2));
  Draw(path, true, true);
}

void Player::Ellipse(QRectF box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  Draw(path, true, true);
}

void Player::Arc(ArcKind kind, QRectF box, QPointF start, QPointF end) {
  const QRectF r = box.normalized();
  if (r.isEmpty()) return;
  // Angles as Qt counts them: counterclockwise from three o'clock, seen
  // with y growing downwards.
  auto angle = [&](QPointF p) {
    // Each offset is scaled by the other axis, so the angle is taken on the circle the ellipse is
    // stretched from. In a 100 by 100 box at the origin, (100,50) gives 0 and (50,0) gives 90.
    return std::atan2(-(p.y() - r.center().y()) * r.width(), (p.x() - r.center().x()) * r.height()) * 180 /
           std::numbers::pi;
  };
  const double a0 = angle(start);
  double sweep = angle(end) - a0;
  // The sweep runs counterclockwise from start to end; equal points give a full 360 degrees.
  if (sweep <= 0) sweep += 360;
  QPainterPath path;
  // A pie runs from the centre to the arc and back; a chord closes the arc with a straight line
  // between its ends.
  if (kind == ArcKind::Pie) {
    path.moveTo(r.center());
  } else {
    path.arcMoveTo(r, a0);
  }
  path.arcTo(r, a0, sweep);
  if (kind != ArcKind::Arc) path.closeSubpath();
  // A plain arc is only stroked; chords and pies are also filled.
  Draw(path, kind != ArcKind::Arc, true);
}

void Player::SetPixel(QPointF p, QColor c) {
  const QTransform t = Transform();
  if (!Finite(t)) return;
  const QPointF d = t.map(p);
  painter_.setTransform(QTransform());
  // Exactly one device pixel, the one under the mapped point, is painted whatever the scale.
  painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), c);
}

void Player::PatternBlt(QRectF box, BlitOp op) {
  // Only fills draw; None leaves the destination as it is.
  if (op != BlitOp::PatternFill && op != BlitOp::Black && op != BlitOp::White) return;
  const Brush kept = dc_.brush;
  const Pen keptPen = dc_.pen;
  // Black and White use a temporary solid brush, the style 5 pen suppresses the outline, and both
  // are put back afterwards.
  if (op != BlitOp::PatternFill) dc_.brush = {0, op == BlitOp::Black ? Qt::black : Qt::white, {}};
  dc_.pen.style = 5;
  Rectangle(box);
  dc_.brush = kept;
  dc_.pen = keptPen;
}

void Player::DrawImage(const QImage& source, QRectF dest, QRectF from, BlitOp op, int constantAlpha) {
  // Operations that use no source bitmap are drawn as plain fills.
  if (op == BlitOp::None || op == BlitOp::PatternFill || op == BlitOp::Black || op == BlitOp::White) {
    PatternBlt(dest, op);
    return;
  }
  const QTransform t = Transform();
  if (!Finite(t) || from.width() <= 0 || from.height() <= 0 || dest.width() == 0 || dest.height() == 0)
    return;
  // Bitmaps inside a path bracket are dropped.
  if (inPath_) return;
  QImage image = source;
  // A negative destination extent mirrors the picture: the image is flipped and the source
  // rectangle reflected, so x 10..30 in a 100-wide image becomes 70..90.
  const bool mirrorX = dest.width() < 0, mirrorY = dest.height() < 0;
  if (mirrorX || mirrorY) {
    image = image.mirrored(mirrorX, mirrorY);
    if (mirrorX) from.moveLeft(image.width() - from.right());
    if (mirrorY) from.moveTop(image.height() - from.bottom());
  }
  if (op == BlitOp::NotCopy) image.invertPixels();
  Spend(t.mapRect(dest.normalized()), 0);
  painter_.setTransform(t);
  // And, Or and Xor use Qt's raster operations; composition and opacity are reset afterwards so
  // later drawing blends normally.
  switch (op) {
    case BlitOp::And: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case BlitOp::Or: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case BlitOp::Xor: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    default: break;
  }
  // constantAlpha 0..255 becomes an opacity of 0..1.
  painter_.setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  painter_.drawImage(dest.normalized(), image, from);
  painter_.setOpacity(1);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QString Player::AnsiText(std::span<const std::uint8_t> bytes) const {
  // Character set 134 is decoded as GB18030 and 136 as Big5; everything else, an unavailable
  // decoder or a decoding error falls back to Latin-1, so some text is always returned.
  const char* codec = dc_.font.charSet == 134 ? "GB18030" : dc_.font.charSet == 136 ? "Big5" : nullptr;
  if (codec) {
    QStringDecoder decoder(codec);
    if (decoder.isValid()) {
      QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
      if (!decoder.hasError()) return text;
    }
  }
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
}

void Player::Text(QPointF p, const QString& whole, const std::vector<double>& dx,
                  std::optional<QRectF> opaque, std::optional<QRectF> clip) {
  const QString text = whole.left(kMaxTextLength);
  const QTransform t = Transform();
  if (!Finite(t) || inPath_) return;
  // The clip and the opaque rectangle are both logical and last only until the restore at the end
  // of this call.
  painter_.save();
  if (clip) {
    painter_.setTransform(t);
    painter_.setClipRect(clip->normalized(), Qt::IntersectClip);
  }
  if (opaque) {
    Spend(t.mapRect(opaque->normalized()), 0);
    painter_.setTransform(t);
    painter_.fillRect(opaque->normalized(), dc_.bkColour);
  }
  // Bit 1 of textAlign draws at the current position and advances it afterwards.
  const bool updateCurrent = dc_.textAlign & 1;
  const QPointF at = updateCurrent ? dc_.current : p;
  const double scale = Scale(t);
  // A height of zero means 12 logical units and a negative height counts by its magnitude; Scale
  // turns it into pixels.
  const double pixels = (dc_.font.height == 0 ? 12 : std::abs(dc_.font.height)) * scale;
  // Text needs the fonts of a running application; without one (tools,
  // fuzzing) the rest of the picture is still drawn.
  if (text.isEmpty() || !FontsAvailable() || pixels < 1 || pixels > 2048) {
    painter_.restore();
    return;
  }
  QFont font(dc_.font.face.isEmpty() ? QStringLiteral("Sans Serif") : dc_.font.face);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setWeight(
      static_cast<QFont::Weight>(std::clamp(dc_.font.weight == 0 ? 400 : dc_.font.weight, 1, 1000)));
  font.setItalic(dc_.font.italic);
  font.setUnderline(dc_.font.underline);
  font.setStrikeOut(dc_.font.strikeOut);
  const QFontMetricsF metrics(font);
  // The length of the mapping's x axis converts dx spacings from logical units to pixels.
  const double along = std::hypot(t.m11(), t.m12());
  std::vector<double> advances;
  double width = 0;
  // Advances come from dx where it has an entry and from the font for the characters past its end.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const double a = static_cast<std::size_t>(i) < dx.size() ? dx[static_cast<std::size_t>(i)] * along
                                                             : metrics.horizontalAdvance(text[i]);
    advances.push_back(a);
    width += a;
  }
  double x = 0, y = 0;
  // Horizontal bits 2 right-align and 6 centre, left otherwise; vertical 0 aligns the top, so the
  // baseline drops by the ascent, 8 the bottom, lifting it by the descent, and 24 the baseline
  // itself.
  const int horizontal = dc_.textAlign & 6, vertical = dc_.textAlign & 24;
  if (horizontal == 2) x = -width;
  if (horizontal == 6) x = -width / 2;
  if (vertical == 0) y = metrics.ascent();
  if (vertical == 8) y = -metrics.descent();
  const QPointF origin = t.map(at);
  // The mapping's rotation minus the escapement in tenths of a degree: an escapement of 900 under
  // an unrotated mapping gives -90, and since Qt turns clockwise with y down, the text runs
  // upwards.
  const double turn = std::atan2(t.m12(), t.m11()) * 180 / std::numbers::pi - dc_.font.escapement / 10.0;
  QTransform place = QTransform::fromTranslate(origin.x(), origin.y());
  place.rotate(turn);
  Spend(place.mapRect(QRectF(x, y - metrics.ascent(), width, metrics.height())), 0);
  painter_.setTransform(place);
  // An opaque background mode fills behind the text unless an opaque rectangle was already filled.
  if (dc_.bkOpaque && !opaque) {
    painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), dc_.bkColour);
  }
  painter_.setFont(font);
  painter_.setPen(dc_.textColour);
  // Without dx the string is drawn in one call; with dx each character goes at its own advance.
  if (dx.empty()) {
    painter_.drawText(QPointF(x, y), text);
  } else {
    for (qsizetype i = 0; i < text.size(); ++i) {
      painter_.drawText(QPointF(x, y), QString(text[i]));
      x += advances[static_cast<std::size_t>(i)];
    }
  }
  painter_.restore();
  // The position moves by the width in logical x units; along above zero keeps the division
  // defined.
  if (updateCurrent && along > 0) dc_.current = at + QPointF(width / along, 0);
}

// ---------------------------------------------------------------------------
// Path bracket and clipping

void Player::BeginPath() {
  // Starting a bracket discards any unfinished one.
  bracket_ = QPainterPath();
  inPath_ = true;
}

void Player::AbortPath() {
  bracket_ = QPainterPath();
  inPath_ = false;
}

void Player::CloseFigure() {
  if (inPath_) bracket_.closeSubpath();
}

// Filling and stroking act only once the bracket is closed, and each consumes it.
void Player::FillPath() {
  if (inPath_) return;
  DrawDevicePath(bracket_, true, false);
  bracket_ = QPainterPath();
}

void Player::StrokePath() {
  if (inPath_) return;
  DrawDevicePath(bracket_, false, true);
  bracket_ = QPainterPath();
}

void Player::StrokeAndFillPath() {
  if (inPath_) return;
  DrawDevicePath(bracket_, true, true);
  bracket_ = QPainterPath();
}

// The bracket becomes the clip; it is already in device coordinates, hence the identity transform
// below.
void Player::SelectClipPath(int mode) {
  if (inPath_) return;
  QPainterPath clip = bracket_;
  clip.setFillRule(dc_.fillRule);
  // Clip changes are charged as the whole picture plus the path's points.
  Spend(QRectF(image_.rect()), static_cast<std::size_t>(clip.elementCount()));
  bracket_ = QPainterPath();
  painter_.setTransform(QTransform());
  // Only the common combinations; a union or difference keeps the clip.
  if (mode == 5) painter_.setClipPath(clip, Qt::ReplaceClip);
  if (mode == 1) painter_.setClipPath(clip, Qt::IntersectClip);
}

// QPainter reports the clip in its current coordinates, so the transform is reset first; without
// clipping the whole picture is returned.
QPainterPath Player::CurrentClipInDevice() {
  painter_.setTransform(QTransform());
  if (painter_.hasClipping()) return painter_.clipPath();
  QPainterPath all;
  all.addRect(QRectF(image_.rect()));
  return all;
}

// The rectangle is logical and narrows the clip; the change is charged as the whole picture.
void Player::IntersectClipRect(QRectF r) {
  const QTransform t = Transform();
  if (!Finite(t)) return;
  Spend(QRectF(image_.rect()), 0);
  painter_.setTransform(t);
  painter_.setClipRect(r.normalized(), Qt::IntersectClip);
}

void Player::ExcludeClipRect(QRectF r) {
  const QTransform t = Transform();
  if (!Finite(t)) return;
  const QPainterPath current = CurrentClipInDevice();
  // Path arithmetic grows with the clip's complexity; a clip that is
  // already intricate stays as it is.
  if (current.elementCount() > 1000) return;
  // The charge grows with the square of the clip's points: 1000 points cost a million units.
  Spend(QRectF(image_.rect()), static_cast<std::size_t>(current.elementCount() * current.elementCount()));
  QPainterPath hole;
  hole.addRect(r.normalized());
  // The excluded rectangle is mapped to device space and cut out of the current clip.
  painter_.setClipPath(current.subtracted(t.map(hole)), Qt::ReplaceClip);
}

// The rectangles are already device coordinates; an empty list with mode 5 removes clipping
// altogether.
void Player::SelectClipRects(const std::vector<QRectF>& deviceRects, int mode) {
  painter_.setTransform(device_);
  if (deviceRects.empty()) {
    if (mode == 5) painter_.setClipping(false);
    return;
  }
  if (deviceRects.size() > kMaxClipRects) Malformed("a clip region of too many rectangles");
  Spend(QRectF(image_.rect()), deviceRects.size());
  QPainterPath area;
  for (const QRectF& r : deviceRects) area.addRect(r.normalized());
  // Winding fill makes overlapping rectangles add up instead of cancelling as odd-even would.
  area.setFillRule(Qt::WindingFill);
  if (mode == 5) painter_.setClipPath(area, Qt::ReplaceClip);
  if (mode == 1) painter_.setClipPath(area, Qt::IntersectClip);
}

// Balances the painter's save stack before ending it; called by Result and by the destructor.
void Player::End() {
  // States a file saved and never restored are let go quietly.
  for (; !saved_.empty(); saved_.pop_back()) painter_.restore();
  painter_.end();
}

raster::Bitmap Player::Result() {
  End();
  // image_ points into bitmap_'s pixels, so it is dropped before those pixels are moved out.
  image_ = QImage();
  return std::move(bitmap_);
}

}  // namespace pictures::metafile
