/*
 * Turns on XKB detectable auto-repeat for Qt's X11 display, so held keys repeat as presses alone;
 * without a display it does nothing.
 */
#include "platform/forms/qt/keyrepeat.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace forms::qt {

void RepeatKeysWithoutReleases() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  // Sent at once instead of waiting for the next request.
  XFlush(display);
}

}  // namespace forms::qt
