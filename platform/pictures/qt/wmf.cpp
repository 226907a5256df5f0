// Windows metafiles of 16-bit records: the placeable header's bounding box
// (or the window extent) gives the picture's size and the logical window
// that fills it; each record is checked against its own size and played on
// the metafile player. Also the file entry point for both kinds.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pictures/qt/metafile.h"
#include "platform/pictures/qt/metaplayer.h"
#include "platform/pictures/qt/metarecords.h"

namespace pictures {

namespace {

// The player, its field reader and the record numbers.
using namespace metafile;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// Placeable header of 22 bytes, standard header of 18 bytes (9 words, which the header check
// demands), and record parameters starting 6 bytes in, after the 32-bit size and the 16-bit
// function.
constexpr std::size_t kPlaceableSize = 22, kHeaderSize = 18, kParams = 6;

// The 16-bit parameter i (records keep most of them in reverse order).
double Param(const Fields& r, std::size_t i) { return r.I16(kParams + 2 * i); }

// A point stored as y, x from parameter i.
QPointF YX(const Fields& r, std::size_t i) { return QPointF(Param(r, i + 1), Param(r, i)); }

// A rectangle stored as bottom, right, top, left from parameter i.
QRectF BottomRightTopLeft(const Fields& r, std::size_t i) {
  // Parameter i is bottom, i + 1 right, i + 2 top, i + 3 left; for example parameters 100, 200,
  // 10, 20 give left 20, top 10, right 200, bottom 100.
  return QRectF(QPointF(Param(r, i + 3), Param(r, i + 2)), QPointF(Param(r, i + 1), Param(r, i)));
}

QPolygonF PointsAt(const Fields& r, std::size_t at, std::size_t count) {
  // Bytes checks that all count points fit before any is read, so a count beyond the record
  // throws; each point is stored x then y, unlike the parameters.
  const Fields points(r.Bytes(at, count, 4));
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(count));
  for (std::size_t i = 0; i < count; ++i) polygon.append(QPointF(points.I16(i * 4), points.I16(i * 4 + 2)));
  return polygon;
}

// A DIB that runs from at to the end of the record.
std::optional<QImage> PackedDib(Player& player, const Fields& r, std::size_t at) {
  // The length is clamped so the subtraction cannot wrap when at lies past the record's end.
  const Fields dib = r.Sub(at, r.Size() - std::min(at, r.Size()));
  const std::size_t header = PackedDibHeaderSize(dib);
  // PackedDibHeaderSize throws unless the header lies inside dib, so dib.Size() - header cannot
  // wrap; the rest of the record is taken as the rows.
  return player.Dib(dib.Sub(0, header), dib.Sub(header, dib.Size() - header), false);
}

QRectF DibSource(const Fields& r, std::size_t dibAt, const QImage& image, QRectF source) {
  const Fields dib = r.Sub(dibAt, r.Size() - std::min(dibAt, r.Size()));
  // A bottom-up DIB counts source rows from the bottom: for an image 100 high, a source with top
  // 10 and height 20 moves to top 70.
  if (DibBottomUp(dib)) source.moveTop(image.height() - source.top() - source.height());
  return source;
}

// ExtTextOut: y, x, length, options, an optional rectangle, the string
// (padded to a whole word), optional advances.
void ExtTextOut(Player& player, const Fields& r) {
  const QPointF at = YX(r, 0);
  const std::size_t length = r.U16(kParams + 4);
  const std::uint16_t options = r.U16(kParams + 6);
  std::size_t textAt = kParams + 8;
  std::optional<QRectF> box;
  // Either option bit 2 (opaque) or bit 4 (clipped), as the call below splits them, means a
  // rectangle of left, top, right, bottom precedes the string.
  if (options & 6) {
    box = QRectF(QPointF(r.I16(textAt), r.I16(textAt + 2)), QPointF(r.I16(textAt + 4), r.I16(textAt + 6)));
    textAt += 8;
  }
  const QString text = player.AnsiText(r.Bytes(textAt, length));
  std::vector<double> dx;
  // The string is padded to an even length: a length of 5 puts the advances at textAt + 6.
  const std::size_t dxAt = textAt + length + length % 2;
  // Advances are used only when all of them fit in the record; otherwise the text is drawn without
  // them instead of failing.
  if (length > 0 && dxAt + 2 * length <= r.Size()) {
    const Fields advances(r.Bytes(dxAt, length, 2));
    for (std::size_t i = 0; i < length; ++i) dx.push_back(advances.I16(2 * i));
  }
  player.Text(at, text, dx, options & 2 ? box : std::nullopt, options & 4 ? box : std::nullopt);
}

void PlayRecord(Player& player, std::uint16_t function, const Fields& r) {
  // Functions not listed here are skipped without error.
  switch (function) {
    case META_SETBKCOLOR: player.SetBkColour(r.Colour(kParams)); break;
    case META_SETBKMODE: player.SetBkMode(r.U16(kParams)); break;
    case META_SETPOLYFILLMODE: player.SetPolyFillMode(r.U16(kParams)); break;
    case META_SETTEXTCOLOR: player.SetTextColour(r.Colour(kParams)); break;
    case META_SETTEXTALIGN: player.SetTextAlign(r.U16(kParams)); break;
    case META_SETWINDOWORG: player.SetWindowOrg(YX(r, 0)); break;
    case META_SETWINDOWEXT: player.SetWindowExt(YX(r, 0)); break;
    case META_OFFSETWINDOWORG: player.SetWindowOrg(player.WindowOrg() + YX(r, 0)); break;
    case META_SCALEWINDOWEXT: {
      // The parameters run in reverse: window extent (1000, 500) with xNum 2, xDenom 1, yNum 1,
      // yDenom 2 becomes (2000, 250); a zero denominator skips the record.
      const double yDenom = Param(r, 0), yNum = Param(r, 1), xDenom = Param(r, 2), xNum = Param(r, 3);
      if (xDenom != 0 && yDenom != 0) {
        player.SetWindowExt(
            QPointF(player.WindowExt().x() * xNum / xDenom, player.WindowExt().y() * yNum / yDenom));
      }
      break;
    }
    case META_LINETO: player.LineTo(YX(r, 0)); break;
    case META_MOVETO: player.MoveTo(YX(r, 0)); break;
    case META_EXCLUDECLIPRECT: player.ExcludeClipRect(BottomRightTopLeft(r, 0)); break;
    case META_INTERSECTCLIPRECT: player.IntersectClipRect(BottomRightTopLeft(r, 0)); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
      const auto kind = function == META_ARC   ? Player::ArcKind::Arc
                        : function == META_PIE ? Player::ArcKind::Pie
                                               : Player::ArcKind::Chord;
      // The rectangle is at parameter 4, the start point (y, x) at 2 and the end point at 0.
      player.Arc(kind, BottomRightTopLeft(r, 4), YX(r, 2), YX(r, 0));
      break;
    }
    case META_ELLIPSE: player.Ellipse(BottomRightTopLeft(r, 0)); break;
    case META_RECTANGLE: player.Rectangle(BottomRightTopLeft(r, 0)); break;
    case META_ROUNDRECT: player.RoundRect(BottomRightTopLeft(r, 2), QSizeF(Param(r, 1), Param(r, 0))); break;
    case META_PATBLT:
      // The 32-bit raster operation fills parameters 0 and 1; then height, width, y and x follow
      // in reverse.
      player.PatternBlt(QRectF(Param(r, 5), Param(r, 4), Param(r, 3), Param(r, 2)), BlitOpOf(r.U32(kParams)));
      break;
    case META_SAVEDC: player.SaveDC(); break;
    case META_RESTOREDC: player.RestoreDC(r.I16(kParams)); break;
    case META_SETPIXEL: player.SetPixel(YX(r, 2), r.Colour(kParams)); break;
    case META_TEXTOUT: {
      const std::size_t length = r.U16(kParams);
      const QString text = player.AnsiText(r.Bytes(kParams + 2, length));
      // The y, x position follows the string after its padding to an even length.
      const std::size_t after = kParams + 2 + length + length % 2;
      player.Text(QPointF(r.I16(after + 2), r.I16(after)), text, {}, std::nullopt, std::nullopt);
      break;
    }
    case META_EXTTEXTOUT: ExtTextOut(player, r); break;
    case META_POLYGON: player.Polygon(PointsAt(r, kParams + 2, r.U16(kParams))); break;
    case META_POLYLINE: player.Polyline(PointsAt(r, kParams + 2, r.U16(kParams))); break;
    case META_POLYPOLYGON: {
      // All the per-polygon counts come first, then every polygon's points back to back, 4 bytes a
      // point; each PointsAt call checks its own run against the record.
      const std::size_t count = r.U16(kParams);
      const Fields counts(r.Bytes(kParams + 2, count, 2));
      std::size_t at = kParams + 2 + 2 * count;
      std::vector<QPolygonF> polygons;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = counts.U16(2 * i);
        polygons.push_back(PointsAt(r, at, n));
        at += 4 * n;
      }
      player.PolyPolygon(polygons);
      break;
    }
    case META_SELECTOBJECT: player.SelectObject(r.U16(kParams)); break;
    case META_DELETEOBJECT: player.DeleteObject(r.U16(kParams)); break;
    case META_CREATEPENINDIRECT: {
      // Style is parameter 0, the width is the x of the point at parameters 1 and 2, and the
      // colour follows; a zero width makes a cosmetic pen.
      const double width = std::abs(Param(r, 1));
      player.CreateObjectInFreeSlot(Pen{r.U16(kParams), width, r.Colour(kParams + 6), width == 0});
      break;
    }
    case META_CREATEBRUSHINDIRECT:
      player.CreateObjectInFreeSlot(Brush{r.U16(kParams), r.Colour(kParams + 2), {}});
      break;
    case META_DIBCREATEPATTERNBRUSH: {
      Brush brush{6, Qt::gray, {}};
      // The pattern is taken only when the second word is 0 and the first is not 3; otherwise the
      // brush has no pattern image.
      if (r.U16(kParams) != 3 && r.U16(kParams + 2) == 0) {
        if (auto image = PackedDib(player, r, kParams + 4)) brush.pattern = *image;
      }
      player.CreateObjectInFreeSlot(brush);
      break;
    }
    // Takes a slot so that later object indices line up with the file's.
    case META_CREATEPATTERNBRUSH: player.CreateObjectInFreeSlot(Brush{0, Qt::gray, {}}); break;
    case META_CREATEFONTINDIRECT: {
      Font font;
      font.height = Param(r, 0);
      // Height is parameter 0, escapement parameter 2 and weight parameter 4; the words in between
      // are not read.
      font.escapement = r.I16(kParams + 4);
      font.weight = r.I16(kParams + 8);
      font.italic = r.U8(kParams + 10) != 0;
      font.underline = r.U8(kParams + 11) != 0;
      font.strikeOut = r.U8(kParams + 12) != 0;
      font.charSet = r.U8(kParams + 13);
      const std::size_t faceAt = kParams + 18;
      // The face name takes at most 32 bytes, fewer when the record ends first, and is cut at its
      // first zero byte.
      const auto face = r.Bytes(faceAt, std::min<std::size_t>(32, r.Size() - std::min(faceAt, r.Size())));
      std::size_t n = 0;
      while (n < face.size() && face[n] != 0) ++n;
      font.face = player.AnsiText(face.first(n));
      player.CreateObjectInFreeSlot(font);
      break;
    }
    case META_CREATEPALETTE:
    // Palettes and regions only occupy a slot, so that later object numbers match.
    case META_CREATEREGION: player.CreateObjectInFreeSlot(OtherObject()); break;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT: {
      const bool stretch = function == META_DIBSTRETCHBLT;
      // Without a bitmap the record is one word longer than its parameters
      // name and fills with the brush.
      const std::size_t words = r.Size() / 2;
      // The function's high byte is read as a parameter count; a record of exactly that many words
      // plus the 3-word record header has no bitmap (a high byte of 9 means 12 words).
      if (words == (function >> 8) + 3u) {
        const std::size_t p = stretch ? 5 : 3;
        player.PatternBlt(QRectF(Param(r, p + 5), Param(r, p + 4), Param(r, p + 3), Param(r, p + 2)),
                          BlitOpOf(r.U32(kParams)));
        break;
      }
      // The bitmap follows the 32-bit raster operation and six (eight when stretching) 16-bit
      // parameters.
      const std::size_t dibAt = kParams + (stretch ? 20 : 16);
      const auto image = PackedDib(player, r, dibAt);
      if (!image) break;
      QRectF from, dest;
      if (stretch) {
        from = QRectF(Param(r, 5), Param(r, 4), Param(r, 3), Param(r, 2));
        dest = QRectF(Param(r, 9), Param(r, 8), Param(r, 7), Param(r, 6));
      } else {
        // Without stretching, source and destination share one width and height, parameters 5 and
        // 4.
        from = QRectF(Param(r, 3), Param(r, 2), Param(r, 5), Param(r, 4));
        dest = QRectF(Param(r, 7), Param(r, 6), Param(r, 5), Param(r, 4));
      }
      player.DrawImage(*image, dest, from, BlitOpOf(r.U32(kParams)));
      break;
    }
    case META_STRETCHDIB: {
      // A non-zero colour usage word means palette indices, which are not drawn.
      if (r.U16(kParams + 4) != 0) break;  // palette indices
      const std::size_t dibAt = kParams + 22;
      const auto image = PackedDib(player, r, dibAt);
      if (!image) break;
      const QRectF from(Param(r, 6), Param(r, 5), Param(r, 4), Param(r, 3));
      const QRectF dest(Param(r, 10), Param(r, 9), Param(r, 8), Param(r, 7));
      player.DrawImage(*image, dest, DibSource(r, dibAt, *image, from), BlitOpOf(r.U32(kParams)));
      break;
    }
    case META_SETDIBTODEV: {
      // As with StretchDIB, a non-zero colour usage word is skipped.
      if (r.U16(kParams) != 0) break;
      const std::size_t dibAt = kParams + 18;
      const auto image = PackedDib(player, r, dibAt);
      if (!image) break;
      // Source and destination share the width and height at parameters 6 and 5.
      const QRectF from(Param(r, 4), Param(r, 3), Param(r, 6), Param(r, 5));
      const QRectF dest(Param(r, 8), Param(r, 7), Param(r, 6), Param(r, 5));
      player.DrawImage(*image, dest, DibSource(r, dibAt, *image, from), BlitOp::Copy);
      break;
    }
    default: break;  // escapes, palettes, mapping modes: the window fills the picture whatever they say
  }
}

// Each record: its size in 16-bit words, its function, its parameters.
template <class Visit>
void ForEachRecord(const Fields& file, std::size_t at, Visit visit) {
  // Counted so a file of many tiny records stops at kMaxRecords.
  std::size_t records = 0;
  while (at < file.Size()) {
    if (++records > kMaxRecords) Malformed("too many records");
    if (file.Size() - at < kParams) Malformed("the last record is cut short");
    // The size is in words; doubling it in 64 bits keeps a huge 32-bit size from wrapping.
    const std::uint64_t bytes = std::uint64_t{file.U32(at)} * 2;
    const std::uint16_t function = file.U16(at + 4);
    // A size smaller than the record header would keep at from advancing; one past the file's end
    // would read beyond it.
    if (bytes < kParams || bytes > file.Size() - at)
      Malformed("a record of " + std::to_string(bytes) + " bytes");
    if (function == META_EOF) return;
    visit(function, file.Sub(at, static_cast<std::size_t>(bytes)));
    at += static_cast<std::size_t>(bytes);
  }
  // Running out of data without META_EOF counts as malformed, as does a last record shorter than
  // its header.
  Malformed("the file ends without its last record");
}

}  // namespace

raster::Bitmap DecodeWmf(std::span<const std::uint8_t> data) {
  const Fields file(data);
  // A file is placeable only when it is long enough and starts with the key; otherwise the
  // standard header is read from byte 0.
  const bool placeable = data.size() >= kPlaceableSize && file.U32(0) == kPlaceableKey;
  const std::size_t headerAt = placeable ? kPlaceableSize : 0;
  if (data.size() < headerAt + kHeaderSize || (file.U16(headerAt) != 1 && file.U16(headerAt) != 2) ||
      file.U16(headerAt + 2) != kHeaderSize / 2) {
    throw PictureError("not a WMF file");
  }
  // The object table size is the header's word at offset 10; it sizes the player's object slots.
  const std::size_t objects = file.U16(headerAt + 10);
  const std::size_t recordsAt = headerAt + kHeaderSize;

  QRectF window;
  double width = 0, height = 0;
  if (placeable) {
    // The placeable header stores left, top, right and bottom at bytes 6 to 12, and units per inch
    // at 14.
    window = QRectF(QPointF(file.I16(6), file.I16(8)), QPointF(file.I16(10), file.I16(12)));
    const double inch = file.U16(14);
    if (inch == 0) Malformed("no units per inch");
    // Converted to 96 pixels per inch: a box 2880 units wide at 1440 units per inch gives 192
    // pixels.
    width = std::abs(window.width()) * 96 / inch;
    height = std::abs(window.height()) * 96 / inch;
  } else {
    // Without the placeable header the window set up by the records, in
    // pixels, is all there is.
    std::optional<QPointF> origin, extent;
    // A first pass only to find the first window origin and extent; it also checks every record's
    // framing before anything is drawn.
    ForEachRecord(file, recordsAt, [&](std::uint16_t function, const Fields& r) {
      if (function == META_SETWINDOWORG && !origin) origin = YX(r, 0);
      if (function == META_SETWINDOWEXT && !extent) extent = YX(r, 0);
    });
    if (!extent) Malformed("no picture size: neither a placeable header nor a window extent");
    window = QRectF(origin.value_or(QPointF()), QSizeF(extent->x(), extent->y()));
    width = std::abs(window.width());
    height = std::abs(window.height());
  }
  // The rounded size is checked before the casts to int, so a refused size never reaches them.
  CheckNaturalSize(std::round(width), std::round(height));
  const int w = static_cast<int>(std::round(width)), h = static_cast<int>(std::round(height));

  Player player(w, h, objects);
  // Anisotropic mapping stretches the logical window over a viewport of w x h pixels at origin 0,
  // so the window fills the picture; a negative window side flips the drawing.
  player.SetMapMode(MM_ANISOTROPIC);
  player.SetWindowOrg(window.topLeft());
  player.SetWindowExt(QPointF(window.width(), window.height()));
  player.SetViewportExt(QPointF(w, h));
  ForEachRecord(file, recordsAt,
                [&](std::uint16_t function, const Fields& r) { PlayRecord(player, function, r); });
  return player.Result();
}

raster::Bitmap DecodeMetafile(std::span<const std::uint8_t> data, PictureFormat format) {
  // The byte cap is checked here once, for both decoders.
  if (data.size() > kMaxMetafileBytes) {
    throw PictureError("the metafile is larger than " + std::to_string(kMaxMetafileBytes >> 20) + " MiB");
  }
  return format == PictureFormat::Emf ? DecodeEmf(data) : DecodeWmf(data);
}

}  // namespace pictures
