// The forms layer: the application object, the saver's windows with their
// image controls, message-based timers, the application-wide input filter,
// typed input events and the modal message box. Everything above platform/
// reaches the screen and the keyboard only through this header; a backend
// (qt/ on Linux, win32/ on Windows, null/ for tests) implements it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "raster/raster.h"

namespace forms {

// Input as the saver's rules read it. A driver translates its system's
// events into these, so the rules read the same on every system. Positions
// are device pixels in the coordinates of all monitors together.

// The keys the program's rules name; every other key is Other, told apart
// by its code.
enum class Key { Other, Return, Escape, F1, F2 };

struct KeyEvent {
  Key key = Key::Other;
  // Windows' virtual-key code, the one numbering every driver reports keys
  // in (the Qt driver translates into it; letters and digits are their
  // upper-case ASCII codes), for keys the names above leave out.
  int code = 0;
  bool down = true;        // pressed or repeated while held; false: released
  bool systemKey = false;  // a menu key: held with Alt, or F10
};

enum class MouseButton { Left, Middle, Right };

struct ButtonEvent {
  MouseButton button = MouseButton::Left;
  bool down = true;  // false: released
  raster::Point at;
};

struct PointerMove {
  raster::Point at;
};

// The keyboard focus came to or left the program or one of its windows.
struct Activation {
  enum class Scope { Application, Window };
  Scope scope = Scope::Application;
  bool gained = false;
};

using InputEvent = std::variant<KeyEvent, ButtonEvent, PointerMove, Activation>;
using InputFilter = std::function<void(const InputEvent&)>;

// A message-based timer: OnTimer runs from the message loop (also from the
// nested pumping inside ProcessMessages), never from another thread.
// Setting the interval of an enabled timer starts its period anew.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;

  std::function<void()> OnTimer;
};

enum class MessageBoxIcon { None, Information, Error };

// The controls a dialog is built from, declared as a table the way a form
// designer stores a form, so the dialog code never names a toolkit.
enum class ControlKind {
  Panel,         // a plain area in the dialog's face colour that holds others
  PageControl,   // tabs; its TabSheet children are the pages, in order
  TabSheet,      // a page of a PageControl; caption = the tab's text
  GroupBox,      // a framed group with a caption
  Label,         // static text; `buddy` names the control its accelerator focuses
  LinkLabel,     // a web address: underlined, blue, hand cursor; OnClick
  Button,        // OnClick
  CheckBox,      // Checked; OnClick
  SpinEdit,      // Position within min..max; OnChange
  ComboBox,      // a drop-down list of `items`; ItemIndex; OnChange
  TrackBar,      // Position within min..max, ticks below; OnChange
  CheckListBox,  // items with check marks; ItemIndex, ItemChecked; OnClick
  Bevel,         // a sunken frame
  Image,         // a picture of width x height with a canvas to draw on
};

enum ControlFlags : unsigned {
  kDefaultButton = 1u << 0,  // Enter presses it
  kCancelButton = 1u << 1,   // Esc presses it
  kHidden = 1u << 2,
  kBold = 1u << 3,
  kWordWrap = 1u << 4,
};

// One row of a form's table. Positions are pixels relative to the parent
// (the form when `parent` is empty); a width or height of 0 sizes the
// control to its caption. A caption's "&" marks the accelerator (Alt).
struct ControlSpec {
  ControlKind kind;
  const char* name;
  const char* parent;
  int left, top, width, height;
  const char* caption = "";
  int min = 0, max = 0;
  int value = 0;  // design value: position, item index, or 1 = checked
  unsigned flags = 0;
  const char* items = "";  // a ComboBox's items, separated by '\n'
  const char* buddy = "";  // a Label's focus control
  int fontHeight = 0;      // pixels; 0 = the form's font
  const char* fontName = "";
};

// A control built from a table row. What a kind has no use for reads as
// zero or empty and ignores being set.
class Control {
 public:
  virtual ~Control() = default;

  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int position) = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual void SetItems(const std::vector<std::string>& utf8Items) = 0;
  virtual int ItemCount() const = 0;
  virtual bool ItemChecked(int index) const = 0;
  virtual void SetItemChecked(int index, bool checked) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  // An Image's canvas: drawn on like the form's image control, presented at
  // the next ProcessMessages (only the dirty area). Other kinds throw.
  virtual raster::Canvas& Canvas() = 0;

  // Setting a value from code raises no event; the user's actions do.
  std::function<void()> OnClick;
  std::function<void()> OnChange;
};

// The saver's window, with one image control aligned to its whole client
// area. Its look is arranged once by the screen-saver host (embedded,
// full screen or dialog) before the window is shown.
class Form {
 public:
  virtual ~Form() = default;

  virtual void SetCaption(const std::string& utf8) = 0;
  // What shows where the image control has no picture.
  virtual void SetColor(raster::COLORREF color) = 0;
  // The client area, (0, 0)-(width, height). Valid as soon as the host has
  // arranged the window, before it is shown.
  virtual raster::Rect ClientRect() const = 0;
  // The window's outer width (in saver mode the screen's width).
  virtual int Width() const = 0;
  // How many times a second the screen the window is on refreshes; 0 when
  // the system does not say.
  virtual double RefreshRate() const { return 0; }

  // The image control's canvas, a bitmap of the client size. What is drawn
  // on it reaches the screen at the next ProcessMessages or when the message
  // loop next goes idle; only the area the canvas marked dirty is presented.
  virtual raster::Canvas& ImageCanvas() = 0;
  // Gives the image control a picture that it shows stretched to its own
  // size (the preview).
  virtual void SetStretchedPicture(const raster::Bitmap& picture) = 0;
  // TextOut on the image control's canvas: utf8 drawn at (x, y) in the
  // form's font, black, on a box of the canvas's brush colour, as far as it
  // fits. A backend without fonts throws.
  virtual void ImageTextOut(int x, int y, const std::string& utf8) {
    (void)x;
    (void)y;
    (void)utf8;
    throw std::logic_error("this form draws no text");
  }
  // Puts what the image control's canvas changed on the screen now, instead
  // of when the message loop next goes idle.
  virtual void RepaintImage() {}

  // Arrangements, made by the screen-saver host:
  // a child of a foreign native window at rect, with input or without;
  virtual void EmbedInto(std::uint64_t nativeParent, const raster::Rect& rect, bool inputEnabled) = 0;
  // maximized, borderless and on top of everything, on the primary monitor;
  virtual void MakeFullScreen() = 0;
  // the same on the monitor at rect (device pixels, in the coordinates of
  // all monitors together);
  virtual void MakeFullScreenOn(const raster::Rect& monitor) {
    (void)monitor;
    MakeFullScreen();
  }
  // a dialog with a fixed client size, centred on the screen;
  virtual void MakeDialog(int clientWidth, int clientHeight) = 0;
  // that dialog owned by a foreign native window (the settings window that
  // asked for it): kept above it, centred on it, and the owner disabled
  // until the dialog closes, as a modal dialog of that window. Systems
  // whose windows have no such relation between programs ignore it.
  virtual void MakeOwnedBy(std::uint64_t nativeOwner) { (void)nativeOwner; }
  // No taskbar button for this program (the tool-window style).
  virtual void SetToolWindowStyle() = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Runs OnClose, hides the window and ends the application: closing the
  // main window ends the program.
  virtual void Close() = 0;

  // The font of the form's controls. A backend without the family picks a
  // font of its own that shows the same script at a size that keeps every
  // caption whole.
  virtual void SetFont(const std::string& family, int pixelHeight) {
    (void)family;
    (void)pixelHeight;
  }
  // Builds the controls of a table on the form, a parent's row before its
  // children's. A backend without controls throws.
  virtual void CreateControls(std::span<const ControlSpec> specs) {
    (void)specs;
    throw std::logic_error("this form has no controls");
  }
  // The control of that name; nullptr when the table had none.
  virtual Control* FindControl(std::string_view name) {
    (void)name;
    return nullptr;
  }
  // A second window owned by this one (the about box): a dialog, shown with
  // ShowModal. Closing it does not end the application.
  virtual std::unique_ptr<Form> CreateOwnedForm() { throw std::logic_error("this form owns no forms"); }
  // Shows the form and returns when it is closed, handling messages meanwhile.
  virtual void ShowModal() { throw std::logic_error("this form is not modal"); }

  std::function<void()> OnShow;
  std::function<void()> OnHide;
  std::function<void()> OnClose;
  // Key presses that reach the window itself (the dialog's Esc and Enter).
  std::function<void(const KeyEvent& key)> OnKeyDown;
};

// The application object.
class Application {
 public:
  virtual ~Application() = default;

  virtual void SetTitle(const std::string& utf8) = 0;
  virtual std::string Title() const = 0;

  // The main window; the application owns it.
  virtual Form& MainForm() = 0;
  virtual std::unique_ptr<Timer> CreateTimer() = 0;

  // Presents what the image control's canvas changed, then handles every
  // pending message (input, timers, posted calls) and returns.
  virtual void ProcessMessages() = 0;
  // Gets what the canvas changed ready to be presented by the next
  // ProcessMessages, which a caller means to hold back until its moment.
  virtual void PrepareFrame() {}
  virtual void Sleep(int milliseconds) = 0;
  // The clock that drawing paced in time goes by, and a wait for a moment
  // of it (a test backend's clock is its own).
  virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
  virtual void WaitUntil(std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); }
  // The message loop; returns when the application terminates.
  virtual int Run() = 0;
  // Ends the application once control returns to the message loop.
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;

  // The application-wide input filter: sees every input event before its
  // normal processing and never swallows it. An empty one removes it.
  virtual void SetInputFilter(InputFilter filter) = 0;

  // A modal box with one OK button; returns when it is closed.
  virtual void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) = 0;
  // A small modal dialog over the main form that asks for a password: the
  // prompt, a line that shows no typed character, OK and Cancel. The typed
  // text goes into secret as UTF-8 and nowhere else that outlives the call;
  // the caller wipes secret. Returns its length, or -1 when the user
  // cancels or typed more than secret holds. A backend without dialogs
  // answers -1.
  virtual int AskPassword(const std::string& caption, const std::string& prompt, std::span<char> secret) {
    (void)caption;
    (void)prompt;
    (void)secret;
    return -1;
  }

  virtual raster::Point CursorPos() const = 0;
  // Hides or shows the pointer over every form.
  virtual void ShowCursor(bool visible) = 0;
  // Copies what the screen shows at origin, as much as the canvas holds,
  // onto the canvas at (0, 0); with several monitors origin is in the
  // coordinates of all of them.
  virtual void GrabDesktop(raster::Canvas& canvas, raster::Point origin) = 0;

  // The monitors the window system reports, in device pixels and in the
  // coordinates of all of them together, the one MakeFullScreen uses first.
  // A system that knows a single screen reports it alone; empty when it
  // says nothing.
  virtual std::vector<raster::Rect> Monitors() const { return {}; }
  // One more full-screen form beside the main form, for one more monitor:
  // it is presented with the main form, hides the pointer with it, sends
  // its input through the input filter, and closing it ends nothing.
  virtual std::unique_ptr<Form> CreateMonitorForm() { throw std::logic_error("one monitor only"); }
  // Raised on the user-interface thread when a monitor came, went, moved
  // or changed its size.
  std::function<void()> OnMonitorsChanged;

  // Foreign native windows, for an X11 screen-saver host that hands us its
  // window to draw in. The geometry of window (position within its parent,
  // and size); an empty rectangle when there is no such window.
  virtual raster::Rect NativeWindowRect(std::uint64_t window) const = 0;
  // The screen's root window ("-root" draws there).
  virtual std::uint64_t RootWindow() const = 0;

  // Runs fn on the user-interface thread from the message loop; may be
  // called from any thread (media completion reports arrive this way).
  virtual void Post(std::function<void()> fn) = 0;

  // Raised on the user-interface thread when the system asks the program to
  // end (SIGTERM or SIGINT here, the end of the session on Windows).
  std::function<void()> OnEndSession;
};

}  // namespace forms
