// The Qt 6 Widgets backend of the forms layer, for X11 (and Qt's offscreen
// platform in tests).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/forms.h"
#include "raster/raster.h"

class QWidget;

namespace forms::qt {

// How the toolkit sizes windows on a screen of high density.
enum class Scaling {
  // Qt's own scaling (Xft.dpi, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS):
  // dialogs stay readable at 200 %.
  Toolkit,
  // None: a window's pixels are the monitor's, so that a picture drawn at
  // its size covers that many device pixels and a full screen is covered
  // whole. Text still follows the screen's font resolution.
  DevicePixels,
};

// Creates the QApplication and the main form. argc and argv must outlive the
// application, as Qt keeps referring to them. Only one application may exist
// at a time.
std::unique_ptr<forms::Application> CreateApplication(int& argc, char** argv,
                                                      Scaling scaling = Scaling::Toolkit);

// Whether an X server at $DISPLAY takes a connection. The connection stays
// open until Qt has its own (CloseEarlyConnection).
bool XServerAnswers();

// Where a full-screen window will lie (the monitor Qt chooses), or with
// wholeRoot the root window, asked of the X server over a short connection
// of its own without Qt, so that work depending on it can run while Qt
// starts; nullopt without an X display.
std::optional<raster::Rect> ScreenBeforeStart(bool wholeRoot);

// The widget behind a form of this backend, for other Qt code of the
// platform layer that puts controls on it; nullptr for any other form.
QWidget* FormWidget(forms::Form& form);

// What the backend's own tests look at, in plain types, so that they need no
// toolkit header.
struct WindowView {
  bool visible = false;
  bool enabled = false;   // takes input
  bool exposed = false;   // mapped and drawable on the server
  raster::Rect geometry;  // in screen coordinates, frame excluded
  std::uint64_t nativeWindow = 0;
  bool cursorHidden = false;
};
WindowView ViewOf(forms::Form& form);
// Closes the form's window the way its close box does.
void CloseLikeCloseBox(forms::Form& form);
// Returns once the X server has handled every request sent so far.
void SyncWithServer();

struct MessageBoxView {
  bool exposed = false;
  raster::Rect frame;  // window frame included
  std::string text;    // UTF-8
};
// The message box on screen, if one is.
std::optional<MessageBoxView> VisibleMessageBox();
// Closes the visible message box without an answer.
void DismissMessageBox();

}  // namespace forms::qt
