// The fixture of the Qt forms tests: one Xvfb for the test program, a fresh
// Qt application with its main form for every test, and the small waits a
// test of a real display needs (pumping until something happened, a round
// trip to the server before its pixels are read).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "raster/raster.h"

namespace formstest {

inline constexpr int kScreenWidth = 400;
inline constexpr int kScreenHeight = 300;

class QtFormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  forms::Application& App() { return *app_; }
  // A new application in place of the old one, for a table of cases that
  // each need a fresh one (a loop that has ended, a form arranged).
  void RestartApplication();
  forms::Form& Form() { return app_->MainForm(); }

  // Pumps messages until done() holds or timeout passes; whether it held.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Pumps messages for a while (to let anything that would come arrive).
  void PumpFor(std::chrono::milliseconds duration);
  // Waits until the server has handled every request of Qt's connection, so
  // that what a ProcessMessages pushed is on the screen.
  void SyncWithServer();
  // Presents what the canvas changed (ProcessMessages) and says whether the
  // screen then shows the whole canvas.
  ::testing::AssertionResult PresentedWhole(const raster::Canvas& canvas);
  // Shows the form and waits until the server shows it.
  void ShowAndWait();
  // Full screen, shown, drawn on and visible, with keyboard and pointer
  // grabbed as the saver has them.
  void ShowFullScreen();
  // The form's native window id.
  std::uint64_t FormWindow();
  // Writes a screenshot to the build tree's test-shots folder and returns
  // its path (for looking at what a test saw).
  std::string SaveShot(const raster::Bitmap& shot, const std::string& name);

 private:
  std::unique_ptr<forms::Application> app_;
};

// Input a filter saw, in order.
struct InputLog {
  std::vector<forms::InputEvent> events;
  forms::InputFilter Filter() {
    return [this](const forms::InputEvent& input) { events.push_back(input); };
  }
  // Key events pressed (down) or released, system keys or not, with that
  // code (any code: -1).
  int Keys(bool down, bool systemKey, int code = -1) const;
  // Presses without Alt of a named key.
  int Presses(forms::Key key) const;
  int ButtonPresses(forms::MouseButton button) const;
  int ButtonPresses() const;
  int MovesTo(raster::Point at) const;
  int Activations(forms::Activation::Scope scope) const;
  // Everything but pointer moves: keys as "down:112 up:112 ...",
  // "sysdown:88" for system keys, buttons as "press:0", "activation".
  std::string Describe() const;
};

std::string Hex(raster::Pixel p);

// Whether every pixel of part of screen at (x, y) equals the bitmap.
::testing::AssertionResult ShowsBitmap(const raster::Bitmap& screen, int x, int y,
                                       const raster::Bitmap& bitmap);

}  // namespace formstest
