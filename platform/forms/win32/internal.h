// The classes of the Win32 forms backend, shared by its sources.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <commctrl.h>

namespace forms::win32 {

class WinApplication;
class WinForm;

// A key's event from its virtual-key code: pressed or released, and whether
// Windows sent it as a system key (Alt held, or F10).
KeyEvent KeyEventOf(WPARAM virtualKey, bool down, bool systemKey);

// Puts rows of bmp inside r on window's client area at the same place.
void PresentArea(HWND window, const raster::Bitmap& bmp, const raster::Rect& r);
// A GDI font for a family and pixel height (0: the default height); a
// family the system lacks gives one that shows Chinese at that height.
HFONT MakeFont(const std::string& family, int pixelHeight, bool bold, bool underline);

class WinControl final : public Control {
 public:
  WinControl(WinForm& form, const ControlSpec& spec, WinControl* parent);
  ~WinControl() override;

  bool Checked() const override;
  void SetChecked(bool checked) override;
  int Position() const override;
  void SetPosition(int position) override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  void SetItems(const std::vector<std::string>& utf8Items) override;
  int ItemCount() const override;
  bool ItemChecked(int index) const override;
  void SetItemChecked(int index, bool checked) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& utf8) override;
  raster::Canvas& Canvas() override;

  const ControlSpec& Spec() const { return spec_; }
  HWND Window() const { return window_; }
  HWND Buddy() const { return buddy_; }
  WinControl* Parent() const { return parent_; }
  // The top-left of this control's children in form coordinates.
  POINT ChildOrigin() const;
  // Whether it shows: itself, its parents, and its page if on one.
  bool Showing() const;
  // From WM_COMMAND, WM_NOTIFY and WM_HSCROLL of the form.
  void Command(int code);
  LRESULT Notify(const NMHDR& header);
  void Scrolled();
  // The image control: paints and presents its bitmap.
  void Paint(HDC dc, const RECT& area);
  void Present();
  void ApplyFont(HFONT font);

 private:
  void Fire(const std::function<void()>& handler) {
    if (!quiet_ && handler) handler();
  }
  void FitToCaption();

  WinForm& form_;
  ControlSpec spec_;
  WinControl* parent_;
  HWND window_ = nullptr;
  HWND buddy_ = nullptr;  // a spin edit's arrows
  HFONT ownFont_ = nullptr;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  bool quiet_ = false;  // setting from code raises no event
  int selectedPage_ = 0;
  std::vector<WinControl*> pages_;
  raster::Bitmap image_;
  std::unique_ptr<raster::Canvas> canvas_;
};

class WinForm final : public Form {
 public:
  WinForm(WinApplication& app, WinForm* owner);
  ~WinForm() override;

  void SetCaption(const std::string& utf8) override;
  void SetColor(raster::COLORREF color) override;
  raster::Rect ClientRect() const override;
  int Width() const override;
  double RefreshRate() const override;
  raster::Canvas& ImageCanvas() override;
  void SetStretchedPicture(const raster::Bitmap& picture) override;
  void ImageTextOut(int x, int y, const std::string& utf8) override;
  void RepaintImage() override { Present(); }
  void EmbedInto(std::uint64_t nativeParent, const raster::Rect& rect, bool inputEnabled) override;
  void MakeFullScreen() override;
  void MakeFullScreenOn(const raster::Rect& monitor) override;
  void MakeDialog(int clientWidth, int clientHeight) override;
  void MakeOwnedBy(std::uint64_t nativeOwner) override;
  void SetToolWindowStyle() override;
  void Show() override;
  void Hide() override;
  void Close() override;
  void SetFont(const std::string& family, int pixelHeight) override;
  void CreateControls(std::span<const ControlSpec> specs) override;
  Control* FindControl(std::string_view name) override;
  std::unique_ptr<Form> CreateOwnedForm() override;
  void ShowModal() override;

  HWND Window() const { return window_; }
  HFONT Font() const { return font_; }
  WinApplication& App() { return app_; }
  bool IsDialog() const { return dialog_; }
  // Presents what the image canvases changed.
  void Present();
  // Enter and Esc: the default or cancel button, else OnKeyDown; true when
  // the key was used.
  bool DialogKey(int virtualKey);
  // Alt and a caption's underlined letter: a label focuses its buddy, a
  // button or check box is pressed. True when a control took it.
  bool Mnemonic(wchar_t letter);
  // Shows and hides the controls after a visibility or page change.
  void UpdateControls();
  void AfterFullScreenEnds();
  // A further monitor's window: closing it ends nothing, and the system's
  // saver state is the main form's business.
  void SetMonitorForm() { monitorForm_ = true; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  WinControl* ControlOf(HWND window);

  // Gives the foreign owner its input back.
  void ReleaseForeignOwner();

  WinApplication& app_;
  WinForm* owner_;
  // Another program's window that owns this dialog ("/c:HWND").
  HWND foreignOwner_ = nullptr;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  raster::COLORREF color_ = 0;
  raster::Bitmap image_;
  std::unique_ptr<raster::Canvas> canvas_;
  raster::Bitmap stretched_;
  std::vector<std::unique_ptr<WinControl>> controls_;
  bool dialog_ = false;
  bool fullScreen_ = false;
  bool embedded_ = false;
  bool shown_ = false;
  bool closing_ = false;
  bool modalDone_ = false;
  bool destroyedByParent_ = false;
  bool monitorForm_ = false;
};

class WinTimer;

class WinApplication final : public Application {
 public:
  WinApplication();
  ~WinApplication() override;

  void SetTitle(const std::string& utf8) override { title_ = utf8; }
  std::string Title() const override { return title_; }
  Form& MainForm() override { return *mainForm_; }
  std::unique_ptr<Timer> CreateTimer() override;
  void ProcessMessages() override;
  void Sleep(int milliseconds) override;
  int Run() override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  void SetInputFilter(InputFilter filter) override { filter_ = std::move(filter); }
  void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) override;
  raster::Point CursorPos() const override;
  void ShowCursor(bool visible) override;
  void GrabDesktop(raster::Canvas& canvas, raster::Point origin) override;
  std::vector<raster::Rect> Monitors() const override;
  std::unique_ptr<Form> CreateMonitorForm() override;
  raster::Rect NativeWindowRect(std::uint64_t window) const override;
  std::uint64_t RootWindow() const override;
  void Post(std::function<void()> fn) override;

  HWND MessageWindow() const { return messages_; }
  HWND OwnerWindow() const { return owner_; }
  // Hands a retrieved message on: the filter, the dialog keys, then the
  // window. Returns false for WM_QUIT.
  bool Deliver(MSG& msg);
  // Hands input to the filter; also what a form is sent (activation).
  void Filter(const InputEvent& input) {
    if (filter_) filter_(input);
  }
  void RegisterTimer(UINT_PTR id, WinTimer* timer) { timers_[id] = timer; }
  void UnregisterTimer(UINT_PTR id) { timers_.erase(id); }
  UINT_PTR NextTimerId() { return ++lastTimerId_; }
  void EndSession() {
    if (OnEndSession) OnEndSession();
  }
  void Wake() { PostMessageW(messages_, WM_NULL, 0, 0); }
  WinForm* ModalForm() const { return modal_; }
  // The display configuration changed: OnMonitorsChanged runs from the
  // message loop, once for changes that come together.
  void MonitorsChanged();
  void ForgetMonitorForm(WinForm* form) { std::erase(monitorForms_, form); }
  void SetModalForm(WinForm* form) { modal_ = form; }

 private:
  static LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunPosted();

  std::string title_;
  HWND messages_ = nullptr;
  HWND owner_ = nullptr;
  std::unique_ptr<WinForm> mainForm_;
  std::vector<WinForm*> monitorForms_;
  bool monitorsChangePosted_ = false;
  InputFilter filter_;
  bool terminated_ = false;
  bool cursorHidden_ = false;
  std::map<UINT_PTR, WinTimer*> timers_;
  UINT_PTR lastTimerId_ = 0;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  WinForm* modal_ = nullptr;
};

class WinTimer final : public Timer {
 public:
  explicit WinTimer(WinApplication& app) : app_(app), id_(app.NextTimerId()) {
    app_.RegisterTimer(id_, this);
  }
  ~WinTimer() override {
    SetEnabled(false);
    app_.UnregisterTimer(id_);
  }
  void SetInterval(int milliseconds) override {
    interval_ = milliseconds;
    if (enabled_) Arm();
  }
  int Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override {
    if (enabled) {
      Arm();
    } else if (enabled_) {
      KillTimer(app_.MessageWindow(), id_);
    }
    enabled_ = enabled;
  }
  bool Enabled() const override { return enabled_; }
  void Fire() {
    if (enabled_ && OnTimer) OnTimer();
  }

 private:
  void Arm() {
    SetTimer(app_.MessageWindow(), id_, static_cast<UINT>(interval_ > 0 ? interval_ : 1), nullptr);
  }

  WinApplication& app_;
  UINT_PTR id_;
  int interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace forms::win32
