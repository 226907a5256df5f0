// The base of the tests that run the player itself: a sandboxed file system
// per test (temporary, state, data and config directories of its own), one
// private X server for the whole suite, and the environment the player
// needs there (the xcb platform, silent audio, LeakSanitizer's list of
// third-party leaks). Tests linking it also link package_fixtures.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tests/package/fixtures.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace testsupport {

template <int ScreenWidth, int ScreenHeight>
class PlayerSandbox : public slidesaver::testing::SandboxTest {
 protected:
  static constexpr const char* kPlayer = SLIDESAVER_BINARY_DIR "/app/slidesaver";

  static void SetUpTestSuite() { server_ = new Xvfb(ScreenWidth, ScreenHeight); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    SandboxTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("LSAN_OPTIONS", "suppressions=" SLIDESAVER_LSAN_SUPPRESSIONS, 1);
    ::unsetenv("XSCREENSAVER_WINDOW");
  }

  // What the player wrote to stdout and stderr, when started with
  // Path("player.log") as its output.
  std::string Log() const {
    std::ifstream in(Path("player.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A pixel of the screen as it is now.
  static raster::COLORREF At(int x, int y) {
    const raster::Bitmap screen = GrabWindow();
    return screen.Empty() ? 0xffffffffu : raster::ColorFromPixel(screen.At(x, y));
  }
  static bool Shows(int x, int y, raster::COLORREF color,
                    std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return WaitUntil([&] { return At(x, y) == color; }, timeout);
  }
  // The screen as a PNG in the build tree's tests/app, for a person to look at.
  static void Shot(const std::string& name) {
    SaveScreenshot(GrabWindow(), SLIDESAVER_BINARY_DIR "/tests/app/" + name + ".png");
  }

  // Polls done until it holds or timeout has passed.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  inline static Xvfb* server_ = nullptr;
};

}  // namespace testsupport
