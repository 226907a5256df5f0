#include "platform/forms/qt/form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "platform/forms/qt/keys.h"
#include "platform/forms/qt/x11.h"

namespace forms::qt {

namespace {

// How long the saver keeps trying to grab keyboard and pointer after it is
// shown: a window manager may map the window a little later, and another
// client may hold a grab for a moment.
constexpr int kGrabAttempts = 40;
constexpr int kGrabRetryMs = 50;

QColor QColorFrom(raster::COLORREF c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

QRect QRectFrom(const raster::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

raster::Rect RectFrom(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

}  // namespace

ImageWidget::ImageWidget(QtForm& form) : form_(form) {
  // Every pixel is painted from the bitmap or the colour; Qt need not
  // clear anything first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

QPaintEngine* ImageWidget::paintEngine() const {
  return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void ImageWidget::paintEvent(QPaintEvent* event) {
  if (testAttribute(Qt::WA_PaintOnScreen)) {
    form_.PaintDirect(event->region());
    return;
  }
  QPainter painter(this);
  form_.Paint(painter, event->region());
}

void ImageWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_.Resized();
}

void ImageWidget::keyPressEvent(QKeyEvent* event) {
  if (auto handler = form_.OnKeyDown) handler(KeyEventFromQt(event->key(), event->modifiers(), true));
  QWidget::keyPressEvent(event);
}

void ImageWidget::closeEvent(QCloseEvent* event) {
  // The window's close box: the form closes the way Close() does, which
  // hides the window itself.
  event->ignore();
  form_.Close();
}

QtForm::QtForm(std::function<void()> terminate)
    : terminate_(std::move(terminate)), widget_(std::make_unique<ImageWidget>(*this)) {}

QtForm::~QtForm() {
  if (auto handler = OnDestroyed) handler();
  presenter_.reset();
  ReleaseInput();
  widget_.reset();
  foreignParent_.reset();
}

void QtForm::SetCaption(const std::string& utf8) { widget_->setWindowTitle(QString::fromStdString(utf8)); }

void QtForm::SetColor(raster::COLORREF color) {
  color_ = color;
  widget_->update();
}

raster::Rect QtForm::ClientRect() const { return {0, 0, widget_->width(), widget_->height()}; }

int QtForm::Width() const { return widget_->frameGeometry().width(); }

double QtForm::RefreshRate() const {
  // Qt reads it from RandR's mode of the output the screen stands for.
  const QScreen* screen = widget_->screen();
  return screen ? screen->refreshRate() : 0;
}

void QtForm::EnsureBitmap() {
  if (haveBitmap_) return;
  bitmap_.SetSize(std::max(0, widget_->width()), std::max(0, widget_->height()),
                  raster::PixelFromColor(color_));
  haveBitmap_ = true;
}

raster::Canvas& QtForm::ImageCanvas() {
  EnsureBitmap();
  // From now on whoever draws owns the picture; a resize keeps what is
  // there instead of stretching the old picture again.
  stretchSource_ = QImage();
  if (!canvas_) canvas_ = std::make_unique<raster::Canvas>(bitmap_);
  return *canvas_;
}

void QtForm::SetStretchedPicture(const raster::Bitmap& picture) {
  QImage source(picture.Width(), picture.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < picture.Height(); ++y) {
    auto* row = reinterpret_cast<raster::Pixel*>(source.scanLine(y));
    for (int x = 0; x < picture.Width(); ++x) {
      row[x] = picture.Opaque(x, y) ? (picture.At(x, y) | 0xff000000u) : 0u;
    }
  }
  stretchSource_ = std::move(source);
  EnsureBitmap();
  StretchPicture();
}

void QtForm::StretchPicture() {
  bitmap_.SetSize(bitmap_.Width(), bitmap_.Height(), raster::PixelFromColor(color_));
  if (!stretchSource_.isNull() && !bitmap_.Empty()) {
    // Scaled by Qt's area-averaging filter: a large picture in a small pane
    // stays smooth instead of dropping rows and columns.
    const QImage scaled = stretchSource_.scaled(bitmap_.Width(), bitmap_.Height(), Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
    QImage target(reinterpret_cast<uchar*>(bitmap_.Pixels().data()), bitmap_.Width(), bitmap_.Height(),
                  static_cast<qsizetype>(bitmap_.Width()) * 4, QImage::Format_RGB32);
    QPainter painter(&target);
    painter.drawImage(0, 0, scaled);
  }
  widget_->update();
}

void QtForm::Resized() {
  if (!haveBitmap_) return;
  const int width = widget_->width();
  const int height = widget_->height();
  if (width == bitmap_.Width() && height == bitmap_.Height()) return;
  raster::Bitmap resized(width, height, raster::PixelFromColor(color_));
  const int rows = std::min(height, bitmap_.Height());
  const int columns = std::min(width, bitmap_.Width());
  for (int y = 0; y < rows; ++y) {
    std::memcpy(resized.Row(y), bitmap_.Row(y), static_cast<std::size_t>(columns) * sizeof(raster::Pixel));
  }
  // The canvas points at bitmap_, which stays the same object.
  bitmap_ = std::move(resized);
  if (!stretchSource_.isNull()) StretchPicture();
}

void QtForm::Paint(QPainter& painter, const QRegion& region) const {
  QRegion rest = region;
  if (haveBitmap_ && !bitmap_.Empty()) {
    // The bitmap's own memory, not a copy: pixels are 0xFFRRGGBB, which is
    // what Format_RGB32 stores.
    const QImage image(reinterpret_cast<const uchar*>(bitmap_.Pixels().data()), bitmap_.Width(),
                       bitmap_.Height(), static_cast<qsizetype>(bitmap_.Width()) * 4, QImage::Format_RGB32);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
      const QRect inside = r & image.rect();
      if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), image, inside);
    }
    rest -= image.rect();
  }
  const QColor color = QColorFrom(color_);
  for (const QRect& r : rest) painter.fillRect(r, color);
}

void QtForm::PaintDirect(const QRegion& region) {
  x11::ShmPresenter* direct = DirectPresenter();
  if (!direct) return;
  QRegion rest = region;
  if (haveBitmap_ && !bitmap_.Empty()) {
    const QRect image(0, 0, bitmap_.Width(), bitmap_.Height());
    for (const QRect& r : region) {
      const QRect inside = r & image;
      if (!inside.isEmpty()) direct->Put(bitmap_, RectFrom(inside));
    }
    rest -= image;
  }
  for (const QRect& r : rest) direct->Fill(RectFrom(r), raster::PixelFromColor(color_));
}

void QtForm::Present() {
  if (!canvas_ || presenting_) return;
  // What went straight to the window is painted through Qt too, now that
  // there is time: Qt shows its own copy again when the window is exposed.
  const raster::Rect dirty =
      raster::Union(raster::Union(canvas_->TakeDirty(), pacer_.TakeWaiting()), presentedDirectly_);
  presentedDirectly_ = {};
  // A hidden window is painted whole when it is shown.
  if (dirty.Empty() || !widget_->isVisible()) return;
  presenting_ = true;
  // Painted and flushed to the X server now, so each frame of a transition
  // reaches the screen before the next one is drawn.
  widget_->repaint(QRectFrom(dirty));
  presenting_ = false;
}

void QtForm::PresentFrame() {
  if (!canvas_ || presenting_) return;
  x11::ShmPresenter* direct = widget_->isVisible() ? DirectPresenter() : nullptr;
  if (!direct) {
    Present();
    return;
  }
  direct->Send();
  for (const raster::Rect& r : pacer_.Frame(canvas_->TakeDirty(), FramePacer::Clock::now())) {
    if (r.Empty()) continue;
    direct->Put(bitmap_, r);
    presentedDirectly_ = raster::Union(presentedDirectly_, r);
  }
}

void QtForm::PrepareFrame() {
  if (!canvas_ || presenting_) return;
  x11::ShmPresenter* direct = widget_->isVisible() ? DirectPresenter() : nullptr;
  if (!direct) return;
  const raster::Rect r = raster::Union(pacer_.TakeWaiting(), canvas_->TakeDirty());
  if (r.Empty()) return;
  direct->Stage(bitmap_, r);
  presentedDirectly_ = raster::Union(presentedDirectly_, r);
}

void QtForm::Exposed() {
  if (presentedDirectly_.Empty()) return;
  widget_->update(QRectFrom(presentedDirectly_));
  presentedDirectly_ = {};
}

void QtForm::DropPresenter() {
  if (!presenter_) return;
  presenter_.reset();
  widget_->setAttribute(Qt::WA_PaintOnScreen, false);
}

x11::ShmPresenter* QtForm::DirectPresenter() {
  // Only a picture alone in its window: a put would cover child controls.
  const bool alone = (fullScreen_ || embedded_) && !widget_->findChild<QWidget*>();
  if (!alone || !x11::Available()) {
    DropPresenter();
    return nullptr;
  }
  const std::uint64_t window = widget_->winId();
  // Before the first drawing the bitmap is still to be made at the
  // window's size.
  const PresenterKey key = haveBitmap_ ? PresenterKey{window, bitmap_.Width(), bitmap_.Height()}
                                       : PresenterKey{window, widget_->width(), widget_->height()};
  if (presenter_ && presenterTried_ == key) return presenter_.get();
  presenter_.reset();
  if (presenterTried_ == key) return nullptr;  // it failed for these once
  presenterTried_ = key;
  presenter_ = x11::ShmPresenter::Create(window, key.width, key.height);
  widget_->setAttribute(Qt::WA_PaintOnScreen, presenter_ != nullptr);
  return presenter_.get();
}

void QtForm::EmbedInto(std::uint64_t nativeParent, const raster::Rect& rect, bool inputEnabled) {
  embedded_ = true;
  fullScreen_ = false;
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  // A child of the root window is a top-level window to a window manager,
  // which must leave it where the screen-saver host wants it.
  if (nativeParent == x11::RootWindow()) flags |= Qt::X11BypassWindowManagerHint;
  if (!inputEnabled) flags |= Qt::WindowTransparentForInput;
  widget_->setWindowFlags(flags);
  widget_->setEnabled(inputEnabled);
  widget_->setGeometry(QRectFrom(rect));
  // Without an X server (Qt's offscreen platform) there is no foreign
  // window to go into; the form just stands where it was asked to.
  if (!x11::Available()) return;
  if (x11::WindowGeometry(nativeParent).Empty()) {
    // The host's window is already gone: end as when it goes later.
    parentMissing_ = true;
    CloseLater();
    return;
  }
  widget_->winId();  // the native window must exist to be reparented
  foreignParent_.reset(QWindow::fromWinId(static_cast<WId>(nativeParent)));
  widget_->windowHandle()->setParent(foreignParent_.get());
  widget_->setGeometry(QRectFrom(rect));
  DirectPresenter();  // made now, while the first picture is loaded
}

void QtForm::MakeFullScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  MakeFullScreenOn(screen ? RectFrom(screen->geometry()) : raster::Rect{});
}

void QtForm::MakeFullScreenOn(const raster::Rect& monitor) {
  fullScreen_ = true;
  embedded_ = false;
  widget_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Right away, so the client size is the monitor's before the window
  // shows; the window manager puts a full-screen window on the monitor it
  // stands on.
  if (!monitor.Empty()) {
    if (QScreen* screen = QGuiApplication::screenAt(QPoint(monitor.left, monitor.top))) {
      widget_->setScreen(screen);
    }
    widget_->setGeometry(QRectFrom(monitor));
    if (shown_) widget_->showFullScreen();
  }
  // Made now, so that its memory is ready while the first picture is
  // loaded; this also makes the native window, which Show then maps.
  DirectPresenter();
}

raster::Rect QtForm::ScreenGeometry() const { return RectFrom(widget_->geometry()); }

void QtForm::MakeDialog(int clientWidth, int clientHeight) {
  fullScreen_ = false;
  embedded_ = false;
  widget_->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  widget_->setFixedSize(clientWidth, clientHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    widget_->move(area.x() + (area.width() - clientWidth) / 2, area.y() + (area.height() - clientHeight) / 2);
  }
}

void QtForm::SetToolWindowStyle() {
  skipTaskbar_ = true;
  // Applied now only to a window that exists; otherwise Show applies it,
  // after every arrangement that might still recreate the window.
  if (widget_->testAttribute(Qt::WA_WState_Created)) x11::SkipTaskbar(widget_->winId(), shown_);
}

void QtForm::Show() {
  if (shown_ || closing_ || parentMissing_) return;
  if (skipTaskbar_ && !embedded_) x11::SkipTaskbar(widget_->winId(), false);
  if (fullScreen_) {
    widget_->showFullScreen();  // also activates it
  } else {
    widget_->show();
    // Shown windows take the focus, as they do on Windows; a window inside
    // another program's window leaves it to that program.
    if (!embedded_) widget_->activateWindow();
  }
  shown_ = true;
  // The first picture goes out right behind the map request; Qt's own
  // paint at the first expose follows with the same pixels.
  if (x11::ShmPresenter* direct = canvas_ ? DirectPresenter() : nullptr) {
    canvas_->TakeDirty();
    direct->PutWhole(bitmap_);
  }
  if (fullScreen_) GrabInput(kGrabAttempts);
  if (auto handler = OnShow) handler();
}

void QtForm::Hide() {
  if (!shown_) return;
  ReleaseInput();
  DropPresenter();
  presenterTried_ = {};
  presentedDirectly_ = {};
  pacer_.TakeWaiting();
  widget_->hide();
  shown_ = false;
  if (auto handler = OnHide) handler();
}

void QtForm::Close() {
  if (closing_) return;
  closing_ = true;
  if (auto handler = OnClose) handler();
  Hide();
  if (terminate_) terminate_();
}

void QtForm::CloseLater() {
  QMetaObject::invokeMethod(
      widget_.get(), [this] { Close(); }, Qt::QueuedConnection);
}

void QtForm::NativeWindowDestroyed(std::uint32_t window) {
  if (!embedded_ || closing_ || !widget_->testAttribute(Qt::WA_WState_Created)) return;
  if (window == widget_->winId()) CloseLater();
}

void QtForm::GrabInput(int attemptsLeft) {
  // Only the full-screen saver grabs, as X screen savers do: without a
  // window manager nothing else would send it the keyboard.
  if (!shown_ || !fullScreen_ || !grabsInput_ || QGuiApplication::modalWindow()) return;
  QWindow* window = widget_->windowHandle();
  if (!window) return;
  const bool keyboard = window->setKeyboardGrabEnabled(true);
  const bool pointer = window->setMouseGrabEnabled(true);
  if ((!keyboard || !pointer) && attemptsLeft > 0 && x11::Available()) {
    QTimer::singleShot(kGrabRetryMs, widget_.get(), [this, attemptsLeft] { GrabInput(attemptsLeft - 1); });
  }
}

void QtForm::ReleaseInput() {
  if (QWindow* window = widget_->windowHandle()) {
    window->setKeyboardGrabEnabled(false);
    window->setMouseGrabEnabled(false);
  }
}

void QtForm::ModalWindowsChanged() {
  if (QGuiApplication::modalWindow()) {
    ReleaseInput();
  } else {
    GrabInput(kGrabAttempts);
  }
}

void QtForm::SetCursorHidden(bool hidden) {
  if (hidden) {
    widget_->setCursor(Qt::BlankCursor);
  } else {
    widget_->unsetCursor();
  }
}

}  // namespace forms::qt
