// The saver on several monitors of a real X server: one 3200 x 1080 screen
// that RandR divides into a 1920 x 1080 monitor at 0,0 and a 1280 x 1024
// one at 1920,56, the root painted magenta as the desktop. Every monitor
// must be covered in each of the three "Monitors" modes, also after
// monitors come, go and change, and at any toolkit scaling the pictures
// take exactly their device pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/registry/regfile/regfile.h"
#include "tests/package/fixtures.h"
#include "tests/support/player_sandbox.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

constexpr raster::COLORREF kDesktop = raster::RGB(255, 0, 255);
constexpr raster::COLORREF kBackground = raster::RGB(0, 0, 160);
constexpr raster::COLORREF kRed = raster::RGB(220, 30, 30);
constexpr raster::COLORREF kGreen = raster::RGB(30, 200, 60);
constexpr raster::COLORREF kYellow = raster::RGB(230, 220, 20);
constexpr raster::COLORREF kCyan = raster::RGB(20, 210, 230);
constexpr const char kTitle[] = "Monitors saver";

constexpr raster::Rect kFirst{0, 0, 1920, 1080};
constexpr raster::Rect kSecond{1920, 56, 3200, 1080};

// A picture whose left half is one colour and right half another.
raster::Bitmap Halves(int w, int h, raster::COLORREF left, raster::COLORREF right) {
  raster::Bitmap b(w, h, raster::PixelFromColor(left));
  for (int y = 0; y < h; ++y) {
    for (int x = w / 2; x < w; ++x) b.Set(x, y, raster::PixelFromColor(right));
  }
  return b;
}

bool RunTool(const std::vector<std::string>& argv) {
  ChildProcess p(argv, ChildProcess::Options{{}, "/dev/null"});
  return p.Wait(10s).value_or(-1) == 0;
}

std::string Geometry(const raster::Rect& r) {
  // RandR wants a physical size too; any will do.
  return std::to_string(r.Width()) + "/300x" + std::to_string(r.Height()) + "/200+" + std::to_string(r.left) +
         "+" + std::to_string(r.top);
}

class MonitorsTest : public testsupport::PlayerSandbox<3200, 1080> {
 public:
  struct Probe {
    int x, y;
    raster::COLORREF color;
  };

 protected:
  void SetUp() override {
    PlayerSandbox::SetUp();
    // The server keeps its monitors between tests (-noreset): start afresh.
    for (const char* name : {"A", "B", "C"}) RunTool({"xrandr", "--delmonitor", name});
    ASSERT_TRUE(RunTool({"xrandr", "--setmonitor", "A", Geometry(kFirst), "screen"}));
    ASSERT_TRUE(RunTool({"xrandr", "--setmonitor", "B", Geometry(kSecond), "none"}));
    ASSERT_TRUE(RunTool({"xsetroot", "-solid", "#ff00ff"}));
    testsupport::MouseMove(100, 100);
    // The first picture: red | green, 320 x 108, exactly the proportions of
    // the rectangle around both monitors; the second yellow | cyan.
    PackageSpec& s = parts_.spec;
    s.Settings.Seconds = 30;
    s.Settings.ImageOrder = 0;
    s.Settings.EffectSpeed = 10;
    s.Settings.GradientStyle = 0;
    s.Settings.GradientColor1 = kBackground;
    s.Settings.Resize = true;
    s.Texts.Title = kTitle;
    s.Texts.EffectSet = "\x05";
    parts_.player = "not a player: the tests name the package with --package";
    s.Pictures = {{Write("in/a.bmp", testing::BmpFile(Halves(320, 108, kRed, kGreen))), ".bmp"},
                  {Write("in/b.bmp", testing::BmpFile(Halves(320, 108, kYellow, kCyan))), ".bmp"}};
  }

  void TearDown() override {
    for (const char* name : {"B", "C"}) RunTool({"xrandr", "--delmonitor", name});
    PlayerSandbox::TearDown();
  }

  void StoreMonitors(int mode) {
    registry::RegFileRegistry store(Path("config/slidesaver/user.reg"));
    auto key = store.OpenKey({"Software", "Vistaloom", kTitle}, true);
    ASSERT_NE(key, nullptr);
    key->WriteInteger("Monitors", mode);
    key->CloseKey();
  }

  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& environment = {}) {
    const std::string saver = testing::BuildSaver(Path("saver.scr"), parts_);
    ChildProcess::Options options{{}, Path("player.log")};
    if (!environment.empty()) {
      for (char** e = environ; *e; ++e) options.environment.emplace_back(*e);
      options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    }
    return std::make_unique<ChildProcess>(std::vector<std::string>{kPlayer, "--package", saver, "/s"},
                                          options);
  }

  static int End(ChildProcess& p) {
    p.Signal(SIGTERM);
    return p.Wait(10s).value_or(-999);
  }

  // How many pixels inside the monitors show the desktop.
  static int DesktopPixelsInside(const raster::Bitmap& screen, const std::vector<raster::Rect>& monitors) {
    int count = 0;
    for (const raster::Rect& m : monitors) {
      for (int y = m.top; y < m.bottom; ++y) {
        for (int x = m.left; x < m.right; ++x) count += raster::ColorFromPixel(screen.At(x, y)) == kDesktop;
      }
    }
    return count;
  }

  testing::SaverParts parts_;

  static bool ShowsAll(const std::vector<Probe>& probes, std::chrono::milliseconds timeout = 15s) {
    return WaitUntil(
        [&] {
          const raster::Bitmap screen = testsupport::GrabWindow();
          if (screen.Empty()) return false;
          for (const Probe& p : probes) {
            if (raster::ColorFromPixel(screen.At(p.x, p.y)) != p.color) return false;
          }
          return true;
        },
        timeout);
  }
};

// Where each mode puts the pictures. Resize fits 320 x 108 into 1920 x 1080
// as 1920 x 648 and into 1280 x 1024 as 1280 x 432; across both monitors it
// fills the 3200 x 1080 rectangle exactly.
struct ModeCase {
  int mode;
  const char* name;
  std::vector<MonitorsTest::Probe> probes;
};

TEST_F(MonitorsTest, EveryMonitorIsCoveredInEachMode) {
  const std::vector<ModeCase> cases = {
      {0,
       "same",
       {{400, 540, kRed}, {1500, 540, kGreen}, {1920 + 300, 568, kRed}, {1920 + 1000, 568, kGreen}}},
      {1,
       "each",
       {{400, 540, kRed}, {1500, 540, kGreen}, {1920 + 300, 568, kYellow}, {1920 + 1000, 568, kCyan}}},
      // The left half ends at x 1600, on the first monitor.
      {2, "span", {{400, 540, kRed}, {1590, 540, kRed}, {1610, 540, kGreen}, {1920 + 1000, 568, kGreen}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    StoreMonitors(c.mode);
    auto player = Start();
    ASSERT_TRUE(ShowsAll(c.probes)) << Log();
    const raster::Bitmap screen = testsupport::GrabWindow();
    testsupport::SaveScreenshot(screen,
                                SLIDESAVER_BINARY_DIR "/tests/app/monitors-" + std::string(c.name) + ".png");
    EXPECT_EQ(DesktopPixelsInside(screen, {kFirst, kSecond}), 0);
    // Outside the monitors the desktop is not the saver's business.
    EXPECT_EQ(raster::ColorFromPixel(screen.At(2500, 20)), kDesktop);
    EXPECT_EQ(End(*player), 0);
  }
}

TEST_F(MonitorsTest, AMovedPointerOnTheSecondMonitorEndsTheSaverAfterFivePixels) {
  auto player = Start();
  ASSERT_TRUE(ShowsAll({{1920 + 300, 568, kRed}})) << Log();
  ASSERT_TRUE(testsupport::MouseMove(105, 105));  // jitter
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(player->Running());
  ASSERT_TRUE(testsupport::MouseMove(2500, 500));
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0);
}

TEST_F(MonitorsTest, MonitorsThatComeGoAndChangeStayCovered) {
  auto player = Start();
  ASSERT_TRUE(ShowsAll({{400, 540, kRed}, {1920 + 300, 568, kRed}})) << Log();

  // B goes and C, elsewhere and smaller, comes: C is covered within a second
  // or so (the test allows more for a busy machine and the sanitizers).
  const raster::Rect third{2100, 200, 3100, 1000};
  ASSERT_TRUE(RunTool({"xrandr", "--delmonitor", "B"}));
  ASSERT_TRUE(RunTool({"xrandr", "--setmonitor", "C", Geometry(third), "none"}));
  const auto added = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return DesktopPixelsInside(testsupport::GrabWindow(), {third}) == 0; }, 5s));
  std::printf("the new monitor was covered after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - added)
                                         .count()));
  // Then its picture fitted to it (1000 x 337, centred), and B's window gone.
  ASSERT_TRUE(ShowsAll({{2100 + 200, 600, kRed}, {2100 + 800, 600, kGreen}, {1950, 100, kDesktop}}));
  raster::Bitmap screen = testsupport::GrabWindow();
  testsupport::SaveScreenshot(screen, SLIDESAVER_BINARY_DIR "/tests/app/monitors-changed.png");
  EXPECT_EQ(DesktopPixelsInside(screen, {kFirst, third}), 0);

  // The first monitor shrinks: its window follows.
  const raster::Rect smaller{0, 0, 1600, 900};
  ASSERT_TRUE(RunTool({"xrandr", "--delmonitor", "A"}));
  ASSERT_TRUE(RunTool({"xrandr", "--setmonitor", "A", Geometry(smaller), "screen"}));
  ASSERT_TRUE(ShowsAll({{300, 450, kRed}, {1300, 450, kGreen}, {1700, 450, kDesktop}}));
  screen = testsupport::GrabWindow();
  EXPECT_EQ(DesktopPixelsInside(screen, {smaller, third}), 0);
  EXPECT_TRUE(player->Running());
  EXPECT_EQ(End(*player), 0);
}

// At any of the toolkit's scalings a 400 x 300 picture shown at its size
// covers exactly 400 x 300 device pixels in the middle of each monitor.
TEST_F(MonitorsTest, PicturesTakeTheirDevicePixelsAtAnyScaling) {
  parts_.spec.Settings.Resize = false;
  parts_.spec.Pictures = {
      {Write("in/c.bmp", testing::BmpFile(raster::Bitmap(400, 300, raster::PixelFromColor(kRed)))), ".bmp"}};
  struct Scaling {
    const char* name;
    std::vector<std::string> environment;
    const char* xftDpi;
  };
  const std::vector<Scaling> scalings = {
      {"xft-dpi-192", {}, "Xft.dpi: 192\n"},
      {"qt-scale-factor-2", {"QT_SCALE_FACTOR=2"}, nullptr},
      {"per-screen-factors", {"QT_SCREEN_SCALE_FACTORS=A=2;B=1.5"}, nullptr},
  };
  for (const Scaling& s : scalings) {
    SCOPED_TRACE(s.name);
    if (s.xftDpi) {
      const std::string text = s.xftDpi;
      const std::string file = Write("xresources", testing::Bytes(text.begin(), text.end()));
      ASSERT_TRUE(RunTool({"xrdb", "-merge", file}));
    }
    auto player = Start(s.environment);
    // (760, 390)-(1160, 690) on the first monitor, (2360, 418)-(2760, 718)
    // on the second.
    for (const raster::Rect& r : {raster::Rect{760, 390, 1160, 690}, raster::Rect{2360, 418, 2760, 718}}) {
      ASSERT_TRUE(ShowsAll({{r.left, r.top, kRed}, {r.right - 1, r.bottom - 1, kRed}})) << Log();
      EXPECT_TRUE(ShowsAll({{r.left - 1, r.top, kBackground},
                            {r.left, r.top - 1, kBackground},
                            {r.right, r.bottom - 1, kBackground},
                            {r.right - 1, r.bottom, kBackground}},
                           2s));
    }
    const raster::Bitmap screen = testsupport::GrabWindow();
    testsupport::SaveScreenshot(screen,
                                SLIDESAVER_BINARY_DIR "/tests/app/monitors-" + std::string(s.name) + ".png");
    EXPECT_EQ(DesktopPixelsInside(screen, {kFirst, kSecond}), 0);
    EXPECT_EQ(End(*player), 0);
    if (s.xftDpi) RunTool({"xrdb", "-remove"});
  }
}

}  // namespace
}  // namespace slidesaver
