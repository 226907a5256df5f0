// The Qt form: the saver's one window and its image control, which shows a
// bitmap of the client size and pushes to the screen only what the canvas
// marked dirty.
#pragma once

#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/forms/forms.h"
#include "platform/forms/framepacer.h"
#include "platform/forms/qt/shm.h"

namespace forms::qt {

class QtForm;
// The form's controls (controls.h), deleted where they are complete.
class ControlSet;
struct ControlSetDeleter {
  void operator()(ControlSet* controls) const;
};

// The window itself; everything it sees goes to its form.
class ImageWidget final : public QWidget {
 public:
  explicit ImageWidget(QtForm& form);

 protected:
  // None while frames go straight to the window (WA_PaintOnScreen): Qt
  // then keeps no backing store of a screen's size beside our own memory.
  QPaintEngine* paintEngine() const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QtForm& form_;
};

class QtForm final : public Form {
 public:
  // terminate ends the application (Close calls it); a form for one more
  // monitor gets none, and closing it only hides it.
  explicit QtForm(std::function<void()> terminate);
  ~QtForm() override;

  void SetCaption(const std::string& utf8) override;
  void SetColor(raster::COLORREF color) override;
  raster::Rect ClientRect() const override;
  int Width() const override;
  double RefreshRate() const override;
  raster::Canvas& ImageCanvas() override;
  void SetStretchedPicture(const raster::Bitmap& picture) override;
  void ImageTextOut(int x, int y, const std::string& utf8) override;  // text.cpp
  void RepaintImage() override { Present(); }
  void EmbedInto(std::uint64_t nativeParent, const raster::Rect& rect, bool inputEnabled) override;
  void MakeFullScreen() override;
  void MakeFullScreenOn(const raster::Rect& monitor) override;
  void MakeDialog(int clientWidth, int clientHeight) override;
  void SetToolWindowStyle() override;
  void Show() override;
  void Hide() override;
  void Close() override;
  // Controls from a table (controls.cpp).
  void SetFont(const std::string& family, int pixelHeight) override;
  void CreateControls(std::span<const ControlSpec> specs) override;
  Control* FindControl(std::string_view name) override;
  std::unique_ptr<Form> CreateOwnedForm() override;

  QWidget* Widget() { return widget_.get(); }
  // Pushes what the canvas changed since the last push to the screen, and
  // waits for nothing more than that one push.
  void Present();
  // The same for one frame of a transition (ProcessMessages): straight to
  // the window through MIT-SHM where it can, which spares the frame Qt's
  // copy into its backing store and its wait for the server to finish the
  // frame before. What went that way is painted through Qt at the next
  // Present.
  void PresentFrame();
  // Copies what the canvas changed to where PresentFrame puts it from,
  // ahead of the moment it is due, so that a large frame's copy does not
  // hold it back then.
  void PrepareFrame();
  // The window was exposed: Qt shows its own copy there, which lacks the
  // frames that went past it; they are painted through Qt right after.
  void Exposed();
  // A modal window of ours appeared or went: the saver's grab of keyboard
  // and pointer steps out of its way while it is open.
  void ModalWindowsChanged();
  // The X server reports a window destroyed; if it was ours, the host that
  // we were embedded in has gone, and so do we.
  void NativeWindowDestroyed(std::uint32_t window);
  void SetCursorHidden(bool hidden);
  bool IsFullScreen() const { return fullScreen_; }
  // Where the window lies on the screen, in device pixels.
  raster::Rect ScreenGeometry() const;
  // Called as the form is destroyed.
  std::function<void()> OnDestroyed;
  // A further monitor's form leaves the keyboard and pointer to the main
  // form, which holds them for every monitor (the pointer's position is
  // reported wherever it is) and gives them up to a dialog.
  void LeaveInputToMainForm() { grabsInput_ = false; }
  bool IsEmbedded() const { return embedded_; }

 private:
  friend class ImageWidget;

  void EnsureBitmap();
  void Resized();
  void StretchPicture();
  void Paint(QPainter& painter, const QRegion& region) const;
  void PaintDirect(const QRegion& region);
  void GrabInput(int attemptsLeft);
  void ReleaseInput();
  void CloseLater();
  // The MIT-SHM presenter for the window and the bitmap's size, when frames
  // may go straight to the window; nullptr: through Qt's painting.
  x11::ShmPresenter* DirectPresenter();
  void DropPresenter();

  struct PresenterKey {
    std::uint64_t window = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PresenterKey&, const PresenterKey&) = default;
  };

  std::function<void()> terminate_;
  // Declared before the widget: the widget's native window is its child
  // and must go first.
  std::unique_ptr<QWindow> foreignParent_;
  std::unique_ptr<ImageWidget> widget_;
  raster::COLORREF color_ = 0;
  bool haveBitmap_ = false;
  raster::Bitmap bitmap_;
  std::unique_ptr<raster::Canvas> canvas_;
  std::unique_ptr<x11::ShmPresenter> presenter_;
  // What a presenter was last made (or failed to be made) for.
  PresenterKey presenterTried_;
  // Frames put on the window past Qt since the last Present.
  raster::Rect presentedDirectly_;
  FramePacer pacer_;
  // The picture SetStretchedPicture gave, stretched anew when the size
  // changes, until the canvas is asked for.
  QImage stretchSource_;
  bool fullScreen_ = false;
  bool embedded_ = false;
  bool skipTaskbar_ = false;
  bool shown_ = false;
  bool closing_ = false;
  bool presenting_ = false;
  bool parentMissing_ = false;
  bool grabsInput_ = true;
  // Declared last, so the controls go before the widgets they wrap.
  std::unique_ptr<ControlSet, ControlSetDeleter> controls_;
};

}  // namespace forms::qt
