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

#include "platform/forms/forms.h"

namespace forms::qt {

class QtForm;

// The window itself; everything it sees goes to its form.
class ImageWidget final : public QWidget {
 public:
  explicit ImageWidget(QtForm& form);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QtForm& form_;
};

class QtForm final : public Form {
 public:
  // terminate ends the application (Close calls it).
  explicit QtForm(std::function<void()> terminate);
  ~QtForm() override;

  void SetCaption(const std::string& utf8) override;
  void SetColor(gdi::COLORREF color) override;
  gdi::Rect ClientRect() const override;
  int Width() const override;
  gdi::Canvas& ImageCanvas() override;
  void SetStretchedPicture(const gdi::Bitmap& picture) override;
  void EmbedInto(std::uint64_t nativeParent, const gdi::Rect& rect, bool inputEnabled) override;
  void MakeFullScreen() override;
  void MakeDialog(int clientWidth, int clientHeight) override;
  void SetToolWindowStyle() override;
  void Show() override;
  void Hide() override;
  void Close() override;

  QWidget* Widget() { return widget_.get(); }
  // Pushes what the canvas changed since the last push to the screen, and
  // waits for nothing more than that one push.
  void Present();
  // A modal window of ours appeared or went: the saver's grab of keyboard
  // and pointer steps out of its way while it is open.
  void ModalWindowsChanged();
  // The X server reports a window destroyed; if it was ours, the host that
  // we were embedded in has gone, and so do we.
  void NativeWindowDestroyed(std::uint32_t window);
  void SetCursorHidden(bool hidden);
  bool IsFullScreen() const { return fullScreen_; }
  bool IsEmbedded() const { return embedded_; }

 private:
  friend class ImageWidget;

  void EnsureBitmap();
  void Resized();
  void StretchPicture();
  void Paint(QPainter& painter, const QRegion& region) const;
  void GrabInput(int attemptsLeft);
  void ReleaseInput();
  void CloseLater();

  std::function<void()> terminate_;
  // Declared before the widget: the widget's native window is its child
  // and must go first.
  std::unique_ptr<QWindow> foreignParent_;
  std::unique_ptr<ImageWidget> widget_;
  gdi::COLORREF color_ = 0;
  bool haveBitmap_ = false;
  gdi::Bitmap bitmap_;
  std::unique_ptr<gdi::Canvas> canvas_;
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
};

}  // namespace forms::qt
