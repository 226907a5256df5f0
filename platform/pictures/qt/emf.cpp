// Enhanced metafiles: the header's frame gives the picture's size, each
// record is checked against its own size and played on the metafile player.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pictures/qt/metafile.h"
#include "platform/pictures/qt/metaplayer.h"
#include "platform/pictures/qt/metarecords.h"

namespace pictures {

namespace {

// The player, its field reader and the record numbers.
using namespace metafile;

// The smallest header this decoder accepts: DecodeEmf reads fields up to offset 84, whose four
// bytes end at 88.
constexpr std::size_t kHeaderSize = 88;

// Two signed 32-bit values, x then y, 8 bytes in all.
QPointF PointAt(const Fields& r, std::size_t at) { return QPointF(r.I32(at), r.I32(at + 4)); }

// Two corners, top-left at at and bottom-right at at + 8; QRectF takes its width as right minus
// left, so (0,0)-(99,49) is 99 wide.
QRectF RectAt(const Fields& r, std::size_t at) { return QRectF(PointAt(r, at), PointAt(r, at + 8)); }

// count points from at, 32-bit (8 bytes each) or 16-bit (4 bytes each).
QPolygonF PointsAt(const Fields& r, std::size_t at, std::uint32_t count, bool small) {
  // Each point takes 4 bytes when small (two I16) or 8 bytes (two I32).
  const std::size_t size = small ? 4 : 8;
  // The whole run of count points is taken out as one block, and the loop indexes into that block
  // from zero.
  const auto bytes = r.Bytes(at, count, size);
  const Fields points(bytes);
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(count));
  for (std::size_t i = 0; i < count; ++i) {
    polygon.append(small ? QPointF(points.I16(i * 4), points.I16(i * 4 + 2)) : PointAt(points, i * 8));
  }
  return polygon;
}

// EMR_POLY*: bounds, count, points.
QPolygonF PolyPoints(const Fields& r, bool small) { return PointsAt(r, 28, r.U32(24), small); }

// EMR_POLYPOLY*: bounds, number of polygons, total points, counts, points.
std::vector<QPolygonF> PolyPolyPoints(const Fields& r, bool small) {
  // The counts array starts at 32, 4 bytes per polygon; the points follow it.
  const std::uint32_t polygons = r.U32(24), total = r.U32(28);
  const Fields counts(r.Bytes(32, polygons, 4));
  const std::size_t pointsAt = 32 + static_cast<std::size_t>(polygons) * 4;
  const QPolygonF all = PointsAt(r, pointsAt, total, small);
  std::vector<QPolygonF> out;
  qsizetype used = 0;
  for (std::uint32_t i = 0; i < polygons; ++i) {
    const std::uint32_t n = counts.U32(i * 4);
    // The counts must not add up to more than the total points: with total 7 and counts 3 and 4
    // the polygons are points 0-2 and 3-6, but a third count of 1 would stop here. Unused points
    // left over are ignored.
    if (n > static_cast<std::uint64_t>(all.size() - used))
      Malformed("polygon counts beyond the points given");
    out.push_back(all.mid(used, n));
    used += n;
  }
  return out;
}

QTransform XformAt(const Fields& r, std::size_t at) {
  // Six floats: the four matrix entries, then the x and y translation.
  return QTransform(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20));
}

Pen PenOf(std::uint32_t style, double width, QColor colour, bool cosmetic) {
  // Only the low 16 bits of the style are kept, so flags above them, such as the 0x10000 bit that
  // EMR_EXTCREATEPEN reads, do not reach the pen.
  return {static_cast<int>(style & 0xffff), width, colour, cosmetic};
}

// A DIB given by offsets and sizes inside the record.
std::optional<QImage> RecordDib(Player& player, const Fields& r, std::size_t infoAt, std::size_t bitsAt,
                                bool alpha, std::uint32_t rows = 0) {
  // Each part is an offset then a size, both counted from the record's start.
  const Fields info = r.Sub(r.U32(infoAt), r.U32(infoAt + 4));
  const Fields bits = r.Sub(r.U32(bitsAt), r.U32(bitsAt + 4));
  return player.Dib(info, bits, alpha, rows);
}

// The rectangle of a DIB that a record names, counted from the top.
QRectF SourceRect(const Fields& r, std::size_t infoAt, const QImage& image, double x, double y, double w,
                  double h) {
  const Fields info = r.Sub(r.U32(infoAt), r.U32(infoAt + 4));
  // For a bottom-up DIB the record's y is flipped: image height 100, y 10, h 20 gives 100 - 10 -
  // 20 = 70.
  if (DibBottomUp(info)) y = image.height() - y - h;
  return QRectF(x, y, w, h);
}

void Blt(Player& player, const Fields& r, std::uint32_t type) {
  const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
  const std::uint32_t rop = r.U32(40);
  // A zero at 88 means the record carries no source bitmap, so the raster op is applied with the
  // current brush over dest.
  if (r.U32(88) == 0) {  // no source bitmap: the brush
    player.PatternBlt(dest, BlitOpOf(rop));
    return;
  }
  if (r.U32(80) != 0) return;  // palette indices into a palette we do not keep
  const bool stretch = type != EMR_BITBLT;
  // EMR_BITBLT has no source size, so it copies a source as large as dest; the stretching types
  // read their own width and height at 100 and 104.
  const double sw = stretch ? r.I32(100) : dest.width(), sh = stretch ? r.I32(104) : dest.height();
  const bool alpha = type == EMR_ALPHABLEND;
  const auto image = RecordDib(player, r, 84, 92, alpha);
  if (!image) return;
  // The source origin is at 44 and 48, in the bitmap's own pixels.
  const QRectF from(r.I32(44), r.I32(48), sw, sh);
  if (alpha) {
    // For alpha blending, a plain copy op is passed along with the byte at 42, which lies inside
    // the field read as rop at 40.
    player.DrawImage(*image, dest, from, BlitOp::Copy, r.U8(42));
  } else {
    player.DrawImage(*image, dest, from, BlitOpOf(rop));
  }
}

void Text(Player& player, const Fields& r, bool wide) {
  // The reference point follows the record header, the bounds, the graphics mode and the two scale
  // floats.
  const QPointF at = PointAt(r, 36);
  const std::uint32_t chars = r.U32(44), options = r.U32(52);
  QString text;
  if (wide) {
    // Wide text is UTF-16 units, 2 bytes each, at the offset stored at 48.
    const Fields units(r.Bytes(r.U32(48), chars, 2));
    for (std::size_t i = 0; i < chars; ++i) text.append(QChar(units.U16(i * 2)));
  } else {
    // Byte text is turned into a QString by the player.
    text = player.AnsiText(r.Bytes(r.U32(48), chars));
  }
  std::vector<double> dx;
  // Advances are read only when their offset is nonzero and there is at least one character.
  if (const std::uint32_t dxAt = r.U32(72); dxAt != 0 && chars > 0) {
    const bool pairs = options & 0x2000;  // ETO_PDY: x and y advances
    const Fields advances(r.Bytes(dxAt, chars, pairs ? 8 : 4));
    // With pairs each entry is 8 bytes, and only its first value, the x advance, is kept.
    for (std::size_t i = 0; i < chars; ++i) dx.push_back(advances.I32(i * (pairs ? 8 : 4)));
  }
  const QRectF box = RectAt(r, 56);
  // Option bit 2 passes the box as the first optional rectangle and bit 4 as the second; either or
  // both may be absent.
  player.Text(at, text, dx, options & 2 ? std::optional(box) : std::nullopt,
              options & 4 ? std::optional(box) : std::nullopt);
}

// r holds just this record, so type is at 0, size at 4 and fields from 8; types not listed fall
// through to the default and draw nothing.
void PlayRecord(Player& player, std::uint32_t type, const Fields& r) {
  switch (type) {
    case EMR_POLYBEZIER: player.PolyBezier(PolyPoints(r, false)); break;
    case EMR_POLYBEZIER16: player.PolyBezier(PolyPoints(r, true)); break;
    case EMR_POLYGON: player.Polygon(PolyPoints(r, false)); break;
    case EMR_POLYGON16: player.Polygon(PolyPoints(r, true)); break;
    case EMR_POLYLINE: player.Polyline(PolyPoints(r, false)); break;
    case EMR_POLYLINE16: player.Polyline(PolyPoints(r, true)); break;
    case EMR_POLYBEZIERTO: player.PolyBezierTo(PolyPoints(r, false)); break;
    case EMR_POLYBEZIERTO16: player.PolyBezierTo(PolyPoints(r, true)); break;
    case EMR_POLYLINETO: player.PolylineTo(PolyPoints(r, false)); break;
    case EMR_POLYLINETO16: player.PolylineTo(PolyPoints(r, true)); break;
    case EMR_POLYPOLYLINE: player.PolyPolyline(PolyPolyPoints(r, false)); break;
    case EMR_POLYPOLYLINE16: player.PolyPolyline(PolyPolyPoints(r, true)); break;
    case EMR_POLYPOLYGON: player.PolyPolygon(PolyPolyPoints(r, false)); break;
    case EMR_POLYPOLYGON16: player.PolyPolygon(PolyPolyPoints(r, true)); break;
    case EMR_SETWINDOWEXTEX: player.SetWindowExt(PointAt(r, 8)); break;
    case EMR_SETWINDOWORGEX: player.SetWindowOrg(PointAt(r, 8)); break;
    case EMR_SETVIEWPORTEXTEX: player.SetViewportExt(PointAt(r, 8)); break;
    case EMR_SETVIEWPORTORGEX: player.SetViewportOrg(PointAt(r, 8)); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const double xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
      // A zero denominator leaves the extent unchanged rather than dividing by zero.
      if (xDenom == 0 || yDenom == 0) break;
      const bool window = type == EMR_SCALEWINDOWEXTEX;
      const QPointF e = window ? player.WindowExt() : player.ViewportExt();
      // An extent of 1000 scaled by 1/2 becomes 500; the numerators and denominators apply per
      // axis.
      const QPointF scaled(e.x() * xNum / xDenom, e.y() * yNum / yDenom);
      window ? player.SetWindowExt(scaled) : player.SetViewportExt(scaled);
      break;
    }
    case EMR_SETPIXELV: player.SetPixel(PointAt(r, 8), r.Colour(16)); break;
    case EMR_SETMAPMODE: player.SetMapMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETBKMODE: player.SetBkMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETPOLYFILLMODE: player.SetPolyFillMode(static_cast<int>(r.U32(8))); break;
    case EMR_SETTEXTALIGN: player.SetTextAlign(static_cast<int>(r.U32(8))); break;
    case EMR_SETTEXTCOLOR: player.SetTextColour(r.Colour(8)); break;
    case EMR_SETBKCOLOR: player.SetBkColour(r.Colour(8)); break;
    case EMR_MOVETOEX: player.MoveTo(PointAt(r, 8)); break;
    case EMR_LINETO: player.LineTo(PointAt(r, 8)); break;
    case EMR_EXCLUDECLIPRECT: player.ExcludeClipRect(RectAt(r, 8)); break;
    case EMR_INTERSECTCLIPRECT: player.IntersectClipRect(RectAt(r, 8)); break;
    case EMR_SAVEDC: player.SaveDC(); break;
    case EMR_RESTOREDC: player.RestoreDC(r.I32(8)); break;
    case EMR_SETWORLDTRANSFORM: player.SetWorldTransform(XformAt(r, 8)); break;
    case EMR_MODIFYWORLDTRANSFORM:
      player.ModifyWorldTransform(XformAt(r, 8), static_cast<int>(r.U32(32)));
      break;
    case EMR_SELECTOBJECT: player.SelectObject(r.U32(8)); break;
    case EMR_DELETEOBJECT: player.DeleteObject(r.U32(8)); break;
    case EMR_CREATEPEN: {
      const std::int32_t width = r.I32(16);
      // A width of zero makes a cosmetic pen; a negative width is used by its absolute value.
      player.CreateObject(r.U32(8), PenOf(r.U32(12), std::abs(width), r.Colour(24), width == 0));
      break;
    }
    case EMR_EXTCREATEPEN: {
      const std::uint32_t style = r.U32(28);
      // Without the 0x10000 style bit the pen is made cosmetic.
      const bool geometric = style & 0x10000;
      Pen pen = PenOf(style, r.U32(32), r.Colour(40), !geometric);
      if (r.U32(36) == 1) pen.style = 5;  // a pen with a hollow brush draws nothing
      player.CreateObject(r.U32(8), pen);
      break;
    }
    case EMR_CREATEBRUSHINDIRECT:
      player.CreateObject(r.U32(8), Brush{static_cast<int>(r.U32(12)), r.Colour(16), {}});
      break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      // The brush defaults to style 6 in gray; a pattern image is read only when the field at 12
      // is zero.
      Brush brush{6, Qt::gray, {}};
      if (r.U32(12) == 0) {
        if (auto image = RecordDib(player, r, 16, 24, false)) brush.pattern = *image;
      }
      player.CreateObject(r.U32(8), brush);
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      Font font;
      font.height = r.I32(12);
      font.escapement = r.I32(20);
      font.weight = r.I32(28);
      font.italic = r.U8(32) != 0;
      font.underline = r.U8(33) != 0;
      font.strikeOut = r.U8(34) != 0;
      font.charSet = r.U8(35);
      const Fields face(r.Bytes(40, 32, 2));
      // The face name is up to 32 UTF-16 units and stops at the first zero unit.
      for (std::size_t i = 0; i < 32 && face.U16(i * 2) != 0; ++i) font.face.append(QChar(face.U16(i * 2)));
      player.CreateObject(r.U32(8), font);
      break;
    }
    // The palette is not used, but the index still receives an object for later select and delete
    // records.
    case EMR_CREATEPALETTE: player.CreateObject(r.U32(8), OtherObject()); break;
    case EMR_ELLIPSE: player.Ellipse(RectAt(r, 8)); break;
    case EMR_RECTANGLE: player.Rectangle(RectAt(r, 8)); break;
    case EMR_ROUNDRECT: player.RoundRect(RectAt(r, 8), QSizeF(r.I32(24), r.I32(28))); break;
    case EMR_ARC: player.Arc(Player::ArcKind::Arc, RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)); break;
    case EMR_CHORD: player.Arc(Player::ArcKind::Chord, RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)); break;
    case EMR_PIE: player.Arc(Player::ArcKind::Pie, RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)); break;
    case EMR_BEGINPATH: player.BeginPath(); break;
    case EMR_ENDPATH: player.EndPath(); break;
    case EMR_ABORTPATH: player.AbortPath(); break;
    case EMR_CLOSEFIGURE: player.CloseFigure(); break;
    case EMR_FILLPATH: player.FillPath(); break;
    case EMR_STROKEPATH: player.StrokePath(); break;
    case EMR_STROKEANDFILLPATH: player.StrokeAndFillPath(); break;
    case EMR_SELECTCLIPPATH: player.SelectClipPath(static_cast<int>(r.U32(8))); break;
    case EMR_EXTSELECTCLIPRGN: {
      const std::uint32_t bytes = r.U32(8);
      const int mode = static_cast<int>(r.U32(12));
      std::vector<QRectF> rects;
      if (bytes != 0) {
        // The region data starts at 16 and is bytes long; inside it, the rectangle count is at 8
        // and the rectangles begin at 32, 16 bytes each.
        const Fields region = r.Sub(16, bytes);
        const Fields list(region.Bytes(32, region.U32(8), 16));
        // The count comes from the size of the block taken out, 16 bytes per rectangle.
        for (std::size_t i = 0; i < list.Size() / 16; ++i) rects.push_back(RectAt(list, i * 16));
      }
      player.SelectClipRects(rects, mode);
      break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND: Blt(player, r, type); break;
    case EMR_STRETCHDIBITS: {
      // The field at 64 being nonzero marks palette-index colours, which are skipped here.
      if (r.U32(64) != 0) break;  // palette indices
      const auto image = RecordDib(player, r, 48, 56, false);
      if (!image) break;
      // The destination size is at 72 and 76 while the source size is at 40 and 44, so the image
      // is stretched between them.
      const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
      player.DrawImage(*image, dest, SourceRect(r, 48, *image, r.I32(32), r.I32(36), r.I32(40), r.I32(44)),
                       BlitOpOf(r.U32(68)));
      break;
    }
    case EMR_SETDIBITSTODEVICE: {
      if (r.U32(64) != 0) break;
      const std::uint32_t firstScan = r.U32(68), scans = r.U32(72);
      if (scans == 0) break;
      // Only scans rows are decoded from the bits.
      const auto image = RecordDib(player, r, 48, 56, false, scans);
      if (!image) break;
      const double w = r.I32(40), h = r.I32(44);
      const QRectF dest(r.I32(24), r.I32(28), w, h);
      // The bits hold the scans from firstScan up; the rest of the image is
      // not in the record and stays undrawn.
      (void)firstScan;
      // Source and destination are both w by h, so the image is drawn without stretching.
      player.DrawImage(*image, dest, SourceRect(r, 48, *image, r.I32(32), r.I32(36), w, h), BlitOp::Copy);
      break;
    }
    case EMR_EXTTEXTOUTA: Text(player, r, false); break;
    case EMR_EXTTEXTOUTW: Text(player, r, true); break;
    default: break;  // comments, palettes, colour management: nothing to draw
  }
}

}  // namespace

raster::Bitmap DecodeEmf(std::span<const std::uint8_t> data) {
  const Fields file(data);
  // The size check comes first, so the reads at 0 and 40 stay within the bytes; the value at 40
  // must equal the expected constant.
  if (data.size() < kHeaderSize || file.U32(0) != EMR_HEADER || file.U32(40) != 0x464D4520) {
    throw PictureError("not an EMF file");
  }
  const std::uint32_t headerSize = file.U32(4);
  // Records start right after the header, so its size must be a multiple of 4 and lie within the
  // data.
  if (headerSize < kHeaderSize || headerSize > data.size() || headerSize % 4 != 0) {
    Malformed("a header of " + std::to_string(headerSize) + " bytes");
  }
  const std::uint32_t total = file.U32(48);
  // The record area ends at total; any bytes after it are never read.
  if (total > data.size()) Malformed("the file is cut short");
  const double deviceW = file.I32(72), deviceH = file.I32(76), mmW = file.I32(80), mmH = file.I32(84);
  // All four reference sizes must be positive, since the two ratios below divide by the millimetre
  // sizes.
  if (deviceW <= 0 || deviceH <= 0 || mmW <= 0 || mmH <= 0) Malformed("no reference device size");
  // A device of 1920 pixels over 508 mm gives about 3.78 pixels per millimetre.
  const double pxPerMmX = deviceW / mmW, pxPerMmY = deviceH / mmH;

  // The frame, in hundredths of a millimetre, is the picture; where a
  // writer left it empty, the bounds in device pixels.
  const QRectF frame = RectAt(file, 24);
  // Hundredths of a millimetre become device pixels: divide by 100, then scale by pixels per
  // millimetre.
  QRectF frameDevice(frame.left() / 100 * pxPerMmX, frame.top() / 100 * pxPerMmY,
                     frame.width() / 100 * pxPerMmX, frame.height() / 100 * pxPerMmY);
  // 2540 hundredths of a millimetre make an inch, and each inch gives 96 output pixels, so a frame
  // 2540 wide gives 96.
  double width = frame.width() * 96 / 2540, height = frame.height() * 96 / 2540;
  if (frame.width() <= 0 || frame.height() <= 0) {
    const QRectF bounds = RectAt(file, 8);
    // One is added to each side, so bounds from 0 to 99 cover 100 pixels.
    frameDevice = QRectF(bounds.left(), bounds.top(), bounds.width() + 1, bounds.height() + 1);
    width = frameDevice.width() / pxPerMmX * 96 / 25.4;
    height = frameDevice.height() / pxPerMmY * 96 / 25.4;
  }
  // The natural size is checked before the casts to int on the next line.
  CheckNaturalSize(std::round(width), std::round(height));
  const int w = static_cast<int>(std::round(width)), h = static_cast<int>(std::round(height));
  // Even after the fallback the device frame can be empty, and the scale below divides by its
  // size.
  if (frameDevice.width() <= 0 || frameDevice.height() <= 0) Malformed("the picture has no size");

  Player player(w, h, file.U16(56));
  player.SetDevicePixelsPerMm(pxPerMmX, pxPerMmY);
  // The frame's top-left is moved to the origin, then scaled to w by h: with left 10, width 200
  // and w 100, device x 10 maps to 0 and x 210 maps to 100.
  player.SetDeviceTransform(QTransform::fromTranslate(-frameDevice.left(), -frameDevice.top()) *
                            QTransform::fromScale(w / frameDevice.width(), h / frameDevice.height()));
  std::size_t at = headerSize, records = 0;
  while (at < total) {
    // Counting records caps the work done on a file of many tiny records.
    if (++records > kMaxRecords) Malformed("too many records");
    if (total - at < 8) Malformed("the last record is cut short");
    const std::uint32_t type = file.U32(at), size = file.U32(at + 4);
    // Because at < total, total - at cannot underflow; a size under 8, not a multiple of 4, or
    // running past total stops decoding.
    if (size < 8 || size % 4 != 0 || size > total - at)
      Malformed("a record of " + std::to_string(size) + " bytes");
    if (type == EMR_EOF) break;
    // Passing only this record's bytes makes every offset in PlayRecord relative to its start.
    PlayRecord(player, type, file.Sub(at, size));
    at += size;
  }
  // Records after EMR_EOF are not played, and a file without it ends when at reaches total.
  return player.Result();
}

}  // namespace pictures
