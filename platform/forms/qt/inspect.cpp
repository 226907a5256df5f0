// The backend's state in plain types, for its tests.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/forms/qt/qtforms.h"

namespace forms::qt {

namespace {

// Turns Qt's width and height into exclusive right and bottom edges: x 10 and width 5 give left
// 10, right 15.
raster::Rect RectFrom(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

QMessageBox* ShownMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The first visible message box in Qt's top-level order wins; hidden boxes left from earlier
    // dialogs are passed over.
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

}  // namespace

WindowView ViewOf(forms::Form& form) {
  QWidget* widget = FormWidget(form);
  // A form of any other backend gives the default view: every flag false and window 0.
  if (!widget) return {};
  return {widget->isVisible(),
          widget->isEnabled(),
          widget->windowHandle() && widget->windowHandle()->isExposed(),
          RectFrom(widget->geometry()),
          static_cast<std::uint64_t>(widget->winId()),
          widget->cursor().shape() == Qt::BlankCursor};
}

void CloseLikeCloseBox(forms::Form& form) {
  if (QWidget* widget = FormWidget(form)) widget->close();
}

void SyncWithServer() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* connection = x11->connection();
  // The reply to this request comes only after every earlier request on the connection is handled,
  // so waiting for it syncs; it is freed unread.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::optional<MessageBoxView> VisibleMessageBox() {
  QMessageBox* box = ShownMessageBox();
  if (!box) return std::nullopt;
  return MessageBoxView{box->windowHandle() && box->windowHandle()->isExposed(),
                        RectFrom(box->frameGeometry()), box->text().toStdString()};
}

void DismissMessageBox() {
  if (QMessageBox* box = ShownMessageBox()) box->done(0);
}

}  // namespace forms::qt
