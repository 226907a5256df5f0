// A forms backend without a screen, for tests of the layers above: a fake
// clock drives the timers, input is queued by the test and delivered at the
// next ProcessMessages, and every arrangement and box is recorded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace forms::null {

class NullApplication;

// A control without a widget: it keeps its values, and a test acts on it as
// a user would through Click, ClickItem and ChangeTo.
class NullControl final : public Control {
 public:
  explicit NullControl(const ControlSpec& spec);

  bool Checked() const override { return checked_; }
  void SetChecked(bool c) override { checked_ = c; }
  int Position() const override { return position_; }
  void SetPosition(int p) override;
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int i) override;
  void SetItems(const std::vector<std::string>& items) override;
  int ItemCount() const override { return static_cast<int>(items_.size()); }
  bool ItemChecked(int i) const override;
  void SetItemChecked(int i, bool c) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool e) override { enabled_ = e; }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  raster::Canvas& Canvas() override;

  // The user's actions. A hidden or disabled control takes none.
  // A button is pressed, a check box toggles.
  bool Click();
  // An item of a list is clicked (selected; its check mark stays).
  bool ClickItem(int index);
  // A spin edit, combo box or track bar is moved to value.
  bool ChangeTo(int value);

  const ControlSpec& Spec() const { return spec_; }
  const std::vector<std::string>& Items() const { return items_; }
  const raster::Bitmap& Image() const { return image_; }
  // Presents (takes) the canvas' dirty area; true when there was one.
  bool Present();
  int presents = 0;  // presents with something new

 private:
  bool Acts() const { return visible_ && enabled_; }

  ControlSpec spec_;
  std::string caption_;
  bool checked_ = false;
  int position_ = 0;
  int index_ = -1;
  bool visible_ = true;
  bool enabled_ = true;
  std::vector<std::string> items_;
  std::vector<bool> itemChecks_;
  raster::Bitmap image_;
  std::unique_ptr<raster::Canvas> canvas_;
};

class NullForm final : public Form {
 public:
  explicit NullForm(NullApplication& app, bool owned = false) : app_(app), owned_(owned) {}
  ~NullForm() override;

  void SetCaption(const std::string& utf8) override { caption = utf8; }
  void SetColor(raster::COLORREF c) override { color = c; }
  raster::Rect ClientRect() const override { return client; }
  int Width() const override { return client.Width(); }
  raster::Canvas& ImageCanvas() override;
  void SetStretchedPicture(const raster::Bitmap& picture) override { stretched = picture; }
  // Written down, not drawn: the null backend has no fonts.
  void ImageTextOut(int x, int y, const std::string& utf8) override;
  void RepaintImage() override { ++repaints; }
  void EmbedInto(std::uint64_t parent, const raster::Rect& rect, bool inputEnabled) override;
  void MakeFullScreen() override { arrangements.push_back("fullscreen"); }
  // Written down as "fullscreen on L,T WxH"; the client takes the monitor's size.
  void MakeFullScreenOn(const raster::Rect& monitor) override;
  void MakeDialog(int w, int h) override;
  void MakeOwnedBy(std::uint64_t nativeOwner) override;
  void SetToolWindowStyle() override { toolWindow = true; }
  void Show() override;
  void Hide() override;
  void Close() override;
  void CreateControls(std::span<const ControlSpec> specs) override;
  Control* FindControl(std::string_view name) override { return Find(name); }
  std::unique_ptr<Form> CreateOwnedForm() override;
  void ShowModal() override;

  // What a test looks at: the image control's bitmap (empty until drawn on).
  const raster::Bitmap& Image() const { return image_; }
  NullControl* Find(std::string_view name);
  // Enter presses the default button, Esc the cancel button, as a dialog's
  // keyboard does; true when there was one to press.
  bool PressKey(Key key);
  // Presents every image control's dirty area.
  void PresentControls();
  std::vector<std::unique_ptr<NullControl>>& Controls() { return controls_; }

  raster::Rect client{0, 0, 320, 240};
  std::string caption;
  raster::COLORREF color = 0;
  raster::Bitmap stretched;
  std::vector<std::string> arrangements;
  bool toolWindow = false;
  bool visible = false;
  int closes = 0;
  int modalShows = 0;
  struct Text {
    int x, y;
    std::string utf8;
    raster::COLORREF brush;  // the canvas's brush when it was written
  };
  std::vector<Text> texts;
  int repaints = 0;

 private:
  NullApplication& app_;
  bool owned_ = false;
  std::vector<std::unique_ptr<NullControl>> controls_;
  raster::Bitmap image_;
  std::unique_ptr<raster::Canvas> canvas_;
};

class NullTimer final : public Timer {
 public:
  explicit NullTimer(NullApplication& app) : app_(app) {}
  ~NullTimer() override;
  void SetInterval(int ms) override;
  int Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }

  long long Due() const { return due_; }
  void Fire();

 private:
  NullApplication& app_;
  int interval_ = 1000;
  bool enabled_ = false;
  long long due_ = 0;
};

class NullApplication final : public Application {
 public:
  NullApplication();
  ~NullApplication() override;

  void SetTitle(const std::string& utf8) override { title_ = utf8; }
  std::string Title() const override { return title_; }
  Form& MainForm() override { return form; }
  std::unique_ptr<Timer> CreateTimer() override;
  void ProcessMessages() override;
  void Sleep(int milliseconds) override { now += milliseconds; }
  std::chrono::steady_clock::time_point Now() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now));
  }
  // Up to the next whole fake millisecond at or after when.
  void WaitUntil(std::chrono::steady_clock::time_point when) override {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when.time_since_epoch()).count();
    now = std::max<long long>(now, ms);
  }
  // Runs timers, posted calls and queued input in time order until the
  // application terminates, nothing is left to do, or `limit` ms of fake
  // time have passed. Returns 0.
  int Run() override;
  void Terminate() override { terminated = true; }
  bool Terminated() const override { return terminated; }
  void SetInputFilter(InputFilter f) override { filter = std::move(f); }
  void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) override;
  int AskPassword(const std::string& caption, const std::string& prompt, std::span<char> secret) override;
  raster::Point CursorPos() const override { return cursor; }
  void ShowCursor(bool visible) override { cursorVisible = visible; }
  void GrabDesktop(raster::Canvas& canvas, raster::Point origin) override;
  std::vector<raster::Rect> Monitors() const override { return monitors; }
  std::unique_ptr<Form> CreateMonitorForm() override;
  void Post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
  raster::Rect NativeWindowRect(std::uint64_t window) const override {
    return window == kRootWindow     ? raster::Rect{0, 0, 1024, 768}
           : window == foreignWindow ? foreignRect
                                     : raster::Rect{};
  }
  std::uint64_t RootWindow() const override { return kRootWindow; }

  // Test controls.
  // The monitors change, as one plugged in or out: OnMonitorsChanged runs.
  void SetMonitors(std::vector<raster::Rect> now);
  // Input delivered at the next ProcessMessages (or Run step): to the
  // filter, then a key press without Alt to the main form's dialog keys or
  // its OnKeyDown.
  void Inject(const InputEvent& event) { input.push_back(event); }
  // Runs every timer due within ms of fake time, in order.
  void Advance(long long ms);
  // Called at every ProcessMessages before anything else (count is 1-based).
  std::function<void(int count)> onProcessMessages;
  // Answers a message box (default: closes at once).
  std::function<void(const std::string& text)> onMessageBox;
  // Types the answer to AskPassword: a password, or nullopt for Cancel
  // (also when unset). Sees the prompt.
  std::function<std::optional<std::string>(const std::string& prompt)> onAskPassword;
  int passwordAsks = 0;
  // Runs while a form is shown modally (a test clicks in it); the form is
  // hidden when it returns, if it has not closed itself.
  std::function<void(NullForm& form)> onShowModal;

  struct Box {
    std::string text, caption;
    MessageBoxIcon icon;
  };

  static constexpr std::uint64_t kRootWindow = 1;
  std::uint64_t foreignWindow = 0x2a00003;  // a window another program owns
  raster::Rect foreignRect{0, 0, 640, 480};
  NullForm form{*this};
  long long now = 0;  // fake milliseconds
  long long limit = 10LL * 60 * 1000;
  int processed = 0;  // ProcessMessages calls
  bool terminated = false;
  bool cursorVisible = true;
  raster::Point cursor{100, 100};
  raster::COLORREF desktopColor = raster::RGB(0, 128, 128);
  // What Monitors reports (empty: the system says nothing), the monitor
  // forms alive in the order they were made, and where GrabDesktop copied
  // from.
  std::vector<raster::Rect> monitors;
  std::vector<NullForm*> monitorForms;
  std::vector<raster::Point> grabOrigins;
  InputFilter filter;
  std::vector<Box> boxes;
  std::deque<InputEvent> input;
  std::deque<std::function<void()>> posted;
  std::vector<NullTimer*> timers;

 private:
  friend class NullTimer;
  void DeliverPending();
  std::string title_;
};

}  // namespace forms::null
