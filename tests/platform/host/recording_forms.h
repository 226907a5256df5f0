// A forms backend that does nothing but write down, in order, every call
// the screen-saver host makes, so a test can compare the arrangement of the
// window against the one expected for a mode.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

namespace slidesaver::testing {

// The calls, as "Name arguments", shared by the application and its form.
using CallLog = std::vector<std::string>;

// Logs every state-changing call into the log it is given by reference, so that log must outlive
// the form. Queries such as ClientRect and Width are not logged.
class RecordingForm : public forms::Form {
 public:
  // bitmap_ is declared before canvas_, so it is already constructed when it is handed to the
  // canvas. Swapping the two declarations would give the canvas an unbuilt bitmap.
  explicit RecordingForm(CallLog& calls) : calls_(calls), canvas_(bitmap_) {}

  void SetCaption(const std::string& utf8) override { calls_.push_back("SetCaption " + utf8); }
  void SetColor(raster::COLORREF) override { calls_.push_back("SetColor"); }
  raster::Rect ClientRect() const override { return {0, 0, bitmap_.Width(), bitmap_.Height()}; }
  int Width() const override { return bitmap_.Width(); }
  raster::Canvas& ImageCanvas() override { return canvas_; }
  void SetStretchedPicture(const raster::Bitmap&) override { calls_.push_back("SetStretchedPicture"); }

  // Writes the parent, the rectangle as left,top,right,bottom and the input flag. For example,
  // parent 256 with a 640x480 rectangle and no input logs "EmbedInto 256 (0,0,640,480) input=0".
  void EmbedInto(std::uint64_t nativeParent, const raster::Rect& r, bool inputEnabled) override {
    calls_.push_back("EmbedInto " + std::to_string(nativeParent) + " (" + std::to_string(r.left) + "," +
                     std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                     ") input=" + (inputEnabled ? "1" : "0"));
  }
  void MakeFullScreen() override { calls_.push_back("MakeFullScreen"); }
  void MakeOwnedBy(std::uint64_t nativeOwner) override {
    calls_.push_back("MakeOwnedBy " + std::to_string(nativeOwner));
  }
  void MakeDialog(int clientWidth, int clientHeight) override {
    calls_.push_back("MakeDialog " + std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
  }
  void SetToolWindowStyle() override { calls_.push_back("SetToolWindowStyle"); }

  void Show() override { calls_.push_back("Show"); }
  void Hide() override { calls_.push_back("Hide"); }
  void Close() override { calls_.push_back("Close"); }

 private:
  CallLog& calls_;
  raster::Bitmap bitmap_;
  raster::Canvas canvas_;
};

// The application and its one form write into the same log, so the test sees their calls
// interleaved in the order they happened.
class RecordingApplication : public forms::Application {
 public:
  RecordingApplication() : form_(calls) {}

  // Queries are written down too: which windows were looked at matters.
  mutable CallLog calls;
  // What NativeWindowRect answers per window; an empty rectangle for others.
  std::map<std::uint64_t, raster::Rect> nativeWindows;
  // Returned by RootWindow, and a test can set another value before running the host.
  std::uint64_t rootWindow = 0x100;
  // The last message box's text and caption.
  std::string messageBoxText;
  std::string messageBoxCaption;

  void SetTitle(const std::string& utf8) override { calls.push_back("SetTitle " + utf8); }
  std::string Title() const override { return "Screen Saver"; }
  forms::Form& MainForm() override { return form_; }
  // Logs the request but hands back no timer.
  std::unique_ptr<forms::Timer> CreateTimer() override {
    calls.push_back("CreateTimer");
    return nullptr;
  }
  void ProcessMessages() override { calls.push_back("ProcessMessages"); }
  void Sleep(int milliseconds) override { calls.push_back("Sleep " + std::to_string(milliseconds)); }
  // Returns 0 at once instead of running a message loop.
  int Run() override {
    calls.push_back("Run");
    return 0;
  }
  // Only sets the flag that Terminated reports; nothing is stopped.
  void Terminate() override {
    calls.push_back("Terminate");
    terminated_ = true;
  }
  bool Terminated() const override { return terminated_; }
  void SetInputFilter(forms::InputFilter) override { calls.push_back("SetInputFilter"); }
  // Only the most recent box is kept, and the icon is ignored.
  void MessageBox(const std::string& text, const std::string& caption, forms::MessageBoxIcon) override {
    calls.push_back("MessageBox");
    messageBoxText = text;
    messageBoxCaption = caption;
  }
  // The cursor is always reported at the default point, and ShowCursor only logs.
  raster::Point CursorPos() const override { return {}; }
  void ShowCursor(bool visible) override {
    calls.push_back(std::string("ShowCursor ") + (visible ? "1" : "0"));
  }
  void GrabDesktop(raster::Canvas&, raster::Point) override { calls.push_back("GrabDesktop"); }
  // The function is logged and then dropped without ever being run.
  void Post(std::function<void()>) override { calls.push_back("Post"); }
  // Logged even though the method is const, which is why calls is mutable. A window not in the map
  // gets a default rectangle.
  raster::Rect NativeWindowRect(std::uint64_t window) const override {
    calls.push_back("NativeWindowRect " + std::to_string(window));
    const auto found = nativeWindows.find(window);
    return found == nativeWindows.end() ? raster::Rect{} : found->second;
  }
  std::uint64_t RootWindow() const override {
    calls.push_back("RootWindow");
    return rootWindow;
  }

 private:
  RecordingForm form_;
  bool terminated_ = false;
};

}  // namespace slidesaver::testing
