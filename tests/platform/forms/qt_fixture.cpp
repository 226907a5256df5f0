/*
 * Implements the Qt forms test fixture. SetUp starts the shared virtual X server on first use,
 * then builds a new Qt application for each test, which TearDown destroys. The waiting helpers
 * poll by pumping the application's messages. Screen checks always run in the same order:
 * ProcessMessages, then SyncWithServer, then a window grab compared pixel by pixel by ShowsBitmap.
 * InputLog counts the recorded input variants by kind, and Describe turns them into short text for
 * failure messages.
 */
#include "tests/platform/forms/qt_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <variant>

#include "platform/forms/qt/qtforms.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace formstest {

namespace {

// One X server for the whole program, started by the first test that needs
// it (the key table needs none) and stopped after the last test.
class XServerEnvironment final : public ::testing::Environment {
 public:
  // Only the first call starts the server. Later tests reuse it until the environment's TearDown
  // runs at the end of the program.
  void Start() {
    if (server_) return;
    // The test run may default Qt to its offscreen platform; these tests
    // are about the X11 one.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The screen size matches kScreenWidth and kScreenHeight, the constants the tests use for
    // full-screen rectangles.
    server_ = std::make_unique<testsupport::Xvfb>(kScreenWidth, kScreenHeight);
  }
  // gtest calls this once, after every test has run. Resetting the pointer stops the server.
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<testsupport::Xvfb> server_;
};

// AddGlobalTestEnvironment takes ownership of the environment; the typed pointer is kept only to
// call Start. Registering during static initialization puts the environment in place before the
// tests run.
auto* const g_xServer =
    static_cast<XServerEnvironment*>(::testing::AddGlobalTestEnvironment(new XServerEnvironment));

// argc is 1, with a null-terminated argv naming the program. They are mutable globals so they stay
// valid for the whole life of every application created from them.
int g_argc = 1;
char g_program[] = "test_forms";
char* g_argv[] = {g_program, nullptr};

}  // namespace

// Start comes first so the server is up and QT_QPA_PLATFORM is set before the application
// connects.
void QtFormsTest::SetUp() {
  g_xServer->Start();
  app_ = forms::qt::CreateApplication(g_argc, g_argv);
}

void QtFormsTest::TearDown() { app_.reset(); }

// The old application is destroyed before the new one is created, so at most one exists at any
// time.
void QtFormsTest::RestartApplication() {
  app_.reset();
  app_ = forms::qt::CreateApplication(g_argc, g_argv);
}

// done() is checked after each pump, so a condition that already holds returns true after one
// pass, and even a zero timeout pumps once. With the default 5 s and 2 ms sleeps, the loop makes
// at most about 2500 passes.
bool QtFormsTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    app_->ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// done never holds, so the loop always runs for the whole duration and its false result is
// dropped.
void QtFormsTest::PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

void QtFormsTest::SyncWithServer() { forms::qt::SyncWithServer(); }

::testing::AssertionResult QtFormsTest::PresentedWhole(const raster::Canvas& canvas) {
  // Pumping pushes the canvas changes to the server, and syncing makes sure the server has drawn
  // them before the grab. The whole canvas target is then compared at origin (0,0).
  App().ProcessMessages();
  SyncWithServer();
  return ShowsBitmap(testsupport::GrabWindow(), 0, 0, canvas.Target());
}

void QtFormsTest::ShowAndWait() {
  Form().Show();
  // A failing ASSERT here returns only from ShowAndWait; the calling test goes on unless it checks
  // for a fatal failure.
  ASSERT_TRUE(PumpUntil([&] { return forms::qt::ViewOf(Form()).exposed; }));
  // The first paint follows the exposure.
  PumpFor(std::chrono::milliseconds(50));
  SyncWithServer();
}

void QtFormsTest::ShowFullScreen() {
  Form().MakeFullScreen();
  ShowAndWait();
}

std::uint64_t QtFormsTest::FormWindow() { return forms::qt::ViewOf(Form()).nativeWindow; }

std::string QtFormsTest::SaveShot(const raster::Bitmap& shot, const std::string& name) {
  // For example, the name "messagebox" gives test-shots/forms-messagebox.png under
  // SLIDESAVER_BINARY_DIR. A failed save is only a non-fatal failure, and the path is still
  // returned.
  const std::filesystem::path dir = std::filesystem::path(SLIDESAVER_BINARY_DIR) / "test-shots";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / ("forms-" + name + ".png")).string();
  EXPECT_TRUE(testsupport::SaveScreenshot(shot, path)) << path;
  return path;
}

int InputLog::Keys(bool down, bool systemKey, int code) const {
  int n = 0;
  for (const forms::InputEvent& input : events) {
    const auto* key = std::get_if<forms::KeyEvent>(&input);
    // Each bool adds 0 or 1. Events of other kinds give null from get_if and count nothing. Any
    // negative code, such as the default -1, matches every code.
    n += key && key->down == down && key->systemKey == systemKey && (code < 0 || key->code == code);
  }
  return n;
}

int InputLog::Presses(forms::Key name) const {
  int n = 0;
  for (const forms::InputEvent& input : events) {
    const auto* key = std::get_if<forms::KeyEvent>(&input);
    // Only presses (down) are counted, and system-key events are left out.
    n += key && key->down && !key->systemKey && key->key == name;
  }
  return n;
}

int InputLog::ButtonPresses(forms::MouseButton button) const {
  int n = 0;
  for (const forms::InputEvent& input : events) {
    const auto* event = std::get_if<forms::ButtonEvent>(&input);
    n += event && event->down && event->button == button;
  }
  return n;
}

// The total covers the left, middle and right buttons only.
int InputLog::ButtonPresses() const {
  return ButtonPresses(forms::MouseButton::Left) + ButtonPresses(forms::MouseButton::Middle) +
         ButtonPresses(forms::MouseButton::Right);
}

int InputLog::MovesTo(raster::Point at) const {
  int n = 0;
  for (const forms::InputEvent& input : events) {
    const auto* move = std::get_if<forms::PointerMove>(&input);
    n += move && move->at == at;
  }
  return n;
}

int InputLog::Activations(forms::Activation::Scope scope) const {
  int n = 0;
  for (const forms::InputEvent& input : events) {
    const auto* activation = std::get_if<forms::Activation>(&input);
    n += activation && activation->scope == scope;
  }
  return n;
}

std::string InputLog::Describe() const {
  std::string text;
  for (const forms::InputEvent& input : events) {
    if (const auto* key = std::get_if<forms::KeyEvent>(&input)) {
      text += std::string(key->systemKey ? "sys" : "") + (key->down ? "down:" : "up:") +
              std::to_string(key->code);
    } else if (const auto* button = std::get_if<forms::ButtonEvent>(&input)) {
      text += std::string(button->down ? "press:" : "release:") +
              std::to_string(static_cast<int>(button->button));
    } else if (std::holds_alternative<forms::Activation>(input)) {
      text += "activation";
    } else {
      // Skipping here also skips the trailing space, so pointer moves leave no trace in the text.
      continue;  // pointer moves
    }
    text += " ";
  }
  return text;
}

std::string Hex(raster::Pixel p) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", p);
  return text;
}

::testing::AssertionResult ShowsBitmap(const raster::Bitmap& screen, int x, int y,
                                       const raster::Bitmap& bitmap) {
  // The bitmap must fit inside the screen at (x, y); otherwise the check fails before reading any
  // pixel.
  if (screen.Width() < x + bitmap.Width() || screen.Height() < y + bitmap.Height()) {
    return ::testing::AssertionFailure() << "screen of " << screen.Width() << "x" << screen.Height();
  }
  int wrong = 0;
  std::string first;
  for (int by = 0; by < bitmap.Height(); ++by) {
    for (int bx = 0; bx < bitmap.Width(); ++bx) {
      // The expected pixel gets a full top byte. A bitmap pixel whose top byte is zero therefore
      // still matches a screen pixel of the same colour with that byte set.
      const raster::Pixel want = bitmap.At(bx, by) | 0xff000000u;
      const raster::Pixel have = screen.At(x + bx, y + by);
      if (want == have) continue;
      // Only the first mismatch is described, using bitmap coordinates; the others are only
      // counted.
      if (wrong++ == 0) {
        first =
            "(" + std::to_string(bx) + "," + std::to_string(by) + ") is " + Hex(have) + ", not " + Hex(want);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

}  // namespace formstest
