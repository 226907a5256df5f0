// The drawing device that WMF and EMF records are played on: a device
// context's state (mapping, pens, brushes, fonts, current position, path
// bracket, saved states) over a QPainter on a QImage, plus a bounds-checked
// reader for record fields. The record loops live in wmf.cpp and emf.cpp;
// this is what they share. Internal to platform/pictures.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/pictures/picture.h"

namespace pictures::metafile {

// Little-endian fields of one record, every read checked against its end.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t U8(std::size_t at) const;
  std::uint16_t U16(std::size_t at) const;
  std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::size_t at) const;
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  float F32(std::size_t at) const;
  // A COLORREF: red in the low byte.
  QColor Colour(std::size_t at) const;
  // count elements of size bytes each from at, all inside the record.
  std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t count, std::size_t size = 1) const;
  Fields Sub(std::size_t at, std::size_t length) const { return Fields(Bytes(at, length)); }

 private:
  std::span<const std::uint8_t> bytes_;
};

[[noreturn]] void Malformed(const std::string& what);

// A GDI raster operation for bitmaps; the ones we can draw, others as a copy.
enum class BlitOp { Copy, And, Or, Xor, NotCopy, PatternFill, Black, White, None };
BlitOp BlitOpOf(std::uint32_t rop);

// A device-independent bitmap as QImage (RGB32, or premultiplied ARGB when
// alpha counts). bitmapInfo holds the header and colour table; bits the
// rows. nullopt for encodings we do not draw (RLE, JPEG, PNG, palette
// indices); throws PictureError when the header does not fit its data.
// rows limits the rows taken from bits (SetDIBitsToDevice), 0 for all.
std::optional<QImage> DibImage(Fields bitmapInfo, Fields bits, bool alpha, std::uint32_t rows = 0);
// The size of a packed DIB's header and colour table (WMF keeps the rows
// right behind them); throws PictureError when that is not inside data.
std::size_t PackedDibHeaderSize(Fields data);
// Whether the DIB's rows run from the bottom up, which is where its source
// rectangles count from.
bool DibBottomUp(Fields bitmapInfo);

struct Pen {
  int style = 0;  // PS_* with end cap and join bits
  double width = 0;
  QColor colour = Qt::black;
  bool cosmetic = true;
};
struct Brush {
  int style = 0;  // BS_*
  QColor colour = Qt::white;
  QImage pattern;
};
struct Font {
  double height = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int escapement = 0;  // tenths of a degree
  int charSet = 0;
  QString face;
};
// Palettes and regions take a slot in the table but draw nothing here.
struct OtherObject {};
// monostate: a free slot.
using Object = std::variant<std::monostate, Pen, Brush, Font, OtherObject>;

enum MapMode {
  MM_TEXT = 1,
  MM_LOMETRIC,
  MM_HIMETRIC,
  MM_LOENGLISH,
  MM_HIENGLISH,
  MM_TWIPS,
  MM_ISOTROPIC,
  MM_ANISOTROPIC
};

class Player {
 public:
  // A white picture of width x height pixels; objects is the size of the
  // file's object table.
  Player(int width, int height, std::size_t objects);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player();

  // Reference device units to picture pixels (EMF), and for the fixed
  // mapping modes, reference device pixels per millimetre.
  void SetDeviceTransform(const QTransform& t) { device_ = t; }
  void SetDevicePixelsPerMm(double x, double y) { pxPerMmX_ = x, pxPerMmY_ = y; }

  // Device context state.
  void SetMapMode(int mode) { dc_.mapMode = mode; }
  void SetWindowOrg(QPointF p) { dc_.windowOrg = p; }
  void SetWindowExt(QPointF e);
  void SetViewportOrg(QPointF p) { dc_.viewportOrg = p; }
  void SetViewportExt(QPointF e);
  QPointF WindowOrg() const { return dc_.windowOrg; }
  QPointF WindowExt() const { return dc_.windowExt; }
  QPointF ViewportOrg() const { return dc_.viewportOrg; }
  QPointF ViewportExt() const { return dc_.viewportExt; }
  void SetWorldTransform(const QTransform& t) { dc_.world = t; }
  void ModifyWorldTransform(const QTransform& t, int mode);
  void SetPolyFillMode(int mode) { dc_.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
  void SetTextColour(QColor c) { dc_.textColour = c; }
  void SetBkColour(QColor c) { dc_.bkColour = c; }
  void SetBkMode(int mode) { dc_.bkOpaque = mode == 2; }
  void SetTextAlign(int align) { dc_.textAlign = align; }
  void SaveDC();
  void RestoreDC(int which);

  // Objects: Create puts an object at an index (EMF) or in the first free
  // slot (WMF); Select takes an index or, with the high bit, a stock object.
  void CreateObject(std::size_t index, Object object);
  void CreateObjectInFreeSlot(Object object);
  void SelectObject(std::uint32_t index);
  void DeleteObject(std::uint32_t index);

  // Drawing, in logical coordinates.
  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void Polygon(const QPolygonF& points);
  void Polyline(const QPolygonF& points);
  void PolylineTo(const QPolygonF& points);
  void PolyBezier(const QPolygonF& points);
  void PolyBezierTo(const QPolygonF& points);
  void PolyPolygon(const std::vector<QPolygonF>& polygons);
  void PolyPolyline(const std::vector<QPolygonF>& polylines);
  void Rectangle(QRectF box);
  void RoundRect(QRectF box, QSizeF corner);
  void Ellipse(QRectF box);
  enum class ArcKind { Arc, Chord, Pie };
  void Arc(ArcKind kind, QRectF box, QPointF start, QPointF end);
  void SetPixel(QPointF p, QColor c);
  // DibImage, its pixels counted against the drawing the file may ask for.
  std::optional<QImage> Dib(Fields bitmapInfo, Fields bits, bool alpha, std::uint32_t rows = 0);
  // An area of the current brush (or black or white) by raster operation.
  void PatternBlt(QRectF box, BlitOp op);
  // source within image to dest, mirrored when dest has a negative side;
  // constantAlpha < 255 blends (AlphaBlend).
  void DrawImage(const QImage& image, QRectF dest, QRectF source, BlitOp op, int constantAlpha = 255);
  // Text at p (or the current position when the alignment says so); dx,
  // when not empty, the advance of each character in logical units.
  void Text(QPointF p, const QString& text, const std::vector<double>& dx, std::optional<QRectF> opaque,
            std::optional<QRectF> clip);
  // The text of 8-bit strings in the selected font's character set.
  QString AnsiText(std::span<const std::uint8_t> bytes) const;

  // Path bracket.
  void BeginPath();
  void EndPath() { inPath_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  void SelectClipPath(int mode);

  // Clipping in logical coordinates, and by device rectangles (EMF region
  // records); an empty list with RGN_COPY removes the clip.
  void IntersectClipRect(QRectF r);
  void ExcludeClipRect(QRectF r);
  void SelectClipRects(const std::vector<QRectF>& deviceRects, int mode);

  raster::Bitmap Result();

 private:
  struct State {
    int mapMode = MM_TEXT;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColour = Qt::black, bkColour = Qt::white;
    bool bkOpaque = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int textAlign = 0;
    QPointF current{0, 0};
  };

  QTransform PageTransform() const;
  QTransform Transform() const { return dc_.world * PageTransform() * device_; }
  QPen CurrentPen(const QTransform& t) const;
  QBrush CurrentBrush() const;
  // Draws a logical path with the current pen and brush, or adds it to the
  // path bracket.
  void Draw(const QPainterPath& path, bool fill, bool stroke);
  void DrawDevicePath(const QPainterPath& devicePath, bool fill, bool stroke);
  void AddToBracket(const QPainterPath& path);
  void Spend(const QRectF& deviceBox, std::size_t points);
  void Spend(std::int64_t units);
  void Occupy(std::size_t index, Object object);
  QPainterPath CurrentClipInDevice();
  void End();

  // The picture, drawn in place: its pixels are laid out as Qt's RGB32,
  // whose drawing (raster operations too) keeps the top byte at 0xff.
  raster::Bitmap bitmap_;
  QImage image_;
  QPainter painter_;
  QTransform device_;
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  State dc_;
  std::vector<State> saved_;
  std::vector<Object> objects_;
  std::set<std::size_t> freeSlots_;  // where the next WMF object goes: the lowest
  bool inPath_ = false;
  QPainterPath bracket_;  // device coordinates
  std::int64_t work_ = 0;
  std::int64_t workBudget_;
};

// Caps on what one file may ask for.
inline constexpr std::size_t kMaxRecords = 1u << 20;
inline constexpr std::size_t kMaxObjects = 1u << 16;

// The picture size for a natural size in pixels, refused when empty or
// beyond the budget.
void CheckNaturalSize(double width, double height);

}  // namespace pictures::metafile
