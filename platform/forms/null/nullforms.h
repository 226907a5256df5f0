// A forms backend without a screen, for tests of the layers above: a fake
// clock drives the timers, input is queued by the test and delivered at the
// next ProcessMessages, and every arrangement and box is recorded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace forms::null {

class NullApplication;

class NullForm final : public Form {
 public:
  explicit NullForm(NullApplication& app) : app_(app) {}

  void SetCaption(const std::string& utf8) override { caption = utf8; }
  void SetColor(gdi::COLORREF c) override { color = c; }
  gdi::Rect ClientRect() const override { return client; }
  int Width() const override { return client.Width(); }
  gdi::Canvas& ImageCanvas() override;
  void SetStretchedPicture(const gdi::Bitmap& picture) override { stretched = picture; }
  void EmbedInto(std::uint64_t parent, const gdi::Rect& rect, bool inputEnabled) override;
  void MakeFullScreen() override { arrangements.push_back("fullscreen"); }
  void MakeDialog(int w, int h) override;
  void SetToolWindowStyle() override { toolWindow = true; }
  void Show() override;
  void Hide() override;
  void Close() override;

  // What a test looks at: the image control's bitmap (empty until drawn on).
  const gdi::Bitmap& Image() const { return image_; }

  gdi::Rect client{0, 0, 320, 240};
  std::string caption;
  gdi::COLORREF color = 0;
  gdi::Bitmap stretched;
  std::vector<std::string> arrangements;
  bool toolWindow = false;
  bool visible = false;
  int closes = 0;

 private:
  NullApplication& app_;
  gdi::Bitmap image_;
  std::unique_ptr<gdi::Canvas> canvas_;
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
  // Runs timers, posted calls and queued input in time order until the
  // application terminates, nothing is left to do, or `limit` ms of fake
  // time have passed. Returns 0.
  int Run() override;
  void Terminate() override { terminated = true; }
  bool Terminated() const override { return terminated; }
  void SetMessageFilter(MessageFilter f) override { filter = std::move(f); }
  void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) override;
  gdi::Point CursorPos() const override { return cursor; }
  void ShowCursor(bool visible) override { cursorVisible = visible; }
  void GrabDesktop(gdi::Canvas& canvas) override;
  void Post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
  gdi::Rect NativeWindowRect(std::uint64_t window) const override {
    return window == kRootWindow ? gdi::Rect{0, 0, 1024, 768} : window == foreignWindow ? foreignRect : gdi::Rect{};
  }
  std::uint64_t RootWindow() const override { return kRootWindow; }

  // Test controls.
  // Input delivered to the filter at the next ProcessMessages (or Run step).
  void Inject(const Message& m) { input.push_back(m); }
  // Runs every timer due within ms of fake time, in order.
  void Advance(long long ms);
  // Called at every ProcessMessages before anything else (count is 1-based).
  std::function<void(int count)> onProcessMessages;
  // Answers a message box (default: closes at once).
  std::function<void(const std::string& text)> onMessageBox;

  struct Box {
    std::string text, caption;
    MessageBoxIcon icon;
  };

  static constexpr std::uint64_t kRootWindow = 1;
  std::uint64_t foreignWindow = 0x2a00003;  // a window another program owns
  gdi::Rect foreignRect{0, 0, 640, 480};
  NullForm form{*this};
  long long now = 0;  // fake milliseconds
  long long limit = 10LL * 60 * 1000;
  int processed = 0;  // ProcessMessages calls
  bool terminated = false;
  bool cursorVisible = true;
  gdi::Point cursor{100, 100};
  gdi::COLORREF desktopColor = gdi::RGB(0, 128, 128);
  MessageFilter filter;
  std::vector<Box> boxes;
  std::deque<Message> input;
  std::deque<std::function<void()>> posted;
  std::vector<NullTimer*> timers;

 private:
  friend class NullTimer;
  void DeliverPending();
  std::string title_;
};

}  // namespace forms::null
