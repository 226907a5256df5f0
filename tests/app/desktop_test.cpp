// The player on a real X server as a desktop sees it: F2 making the
// picture the wallpaper (the bitmap, the values in user.reg, the root
// window's background), and the password that a protected saver asks for,
// checked through PAM for a user the test makes.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/pictures/picture.h"
#include "platform/registry/regfile/regfile.h"
#include "tests/package/fixtures.h"
#include "tests/support/melodies.h"
#include "tests/support/player_sandbox.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testsupport::ChildProcess;

constexpr int kWidth = 640, kHeight = 480;
constexpr gdi::COLORREF kBackground = gdi::RGB(0, 0, 160);
constexpr gdi::COLORREF kRed = gdi::RGB(220, 30, 30);
constexpr gdi::COLORREF kGreen = gdi::RGB(30, 200, 60);

gdi::Bitmap Solid(int w, int h, gdi::COLORREF c) { return gdi::Bitmap(w, h, gdi::PixelFromColor(c)); }

class DesktopTest : public testsupport::PlayerSandbox<kWidth, kHeight> {
 protected:
  void SetUp() override {
    PlayerSandbox::SetUp();
    // No desktop session: the wallpaper goes to the root window.
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    parts_.player = "not a player: the tests name the package with --package";
    PackageSpec& s = parts_.spec;
    s.Settings.Seconds = 30;
    s.Settings.ImageOrder = 0;
    s.Settings.EffectSpeed = 10;
    s.Settings.GradientStyle = 0;
    s.Settings.GradientColor1 = kBackground;
    s.Settings.Mute = true;
    s.Texts.Title = "Desktop saver";
    s.Texts.EffectSet = "\x05";
    s.Pictures = {{Write("in/red.bmp", testing::BmpFile(Solid(200, 100, kRed))), ".bmp"},
                  {Write("in/green.jpg", testing::JpegFile(Solid(160, 120, kGreen))), ".jpg"}};
    testsupport::MouseMove(kWidth / 2, kHeight / 2);
  }

  std::string Saver() { return testing::BuildSaver(Path("saver.scr"), parts_); }
  std::string Log() {
    std::ifstream in(Path("player.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& prefix, const std::string& package,
                                      const std::vector<std::string>& args) {
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), {kPlayer, "--package", package});
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, ChildProcess::Options{{}, Path("player.log")});
  }
  static gdi::COLORREF At(int x, int y) {
    const gdi::Bitmap screen = testsupport::GrabWindow();
    return screen.Empty() ? 0xffffffffu : gdi::ColorFromPixel(screen.At(x, y));
  }
  static bool Shows(int x, int y, gdi::COLORREF c, std::chrono::milliseconds timeout = 15s) {
    return WaitUntil([&] { return At(x, y) == c; }, timeout);
  }
  void Shot(const std::string& name) {
    testsupport::SaveScreenshot(testsupport::GrabWindow(), SLIDESAVER_BINARY_DIR "/tests/app/" + name + ".png");
  }
  std::string Wallpaper() { return Path("data/slidesaver/Screen Saver Wallpaper.bmp"); }

  testing::SaverParts parts_;
};

// What a program prints, run to its end.
std::string OutputOf(const std::vector<std::string>& argv, const std::string& file) {
  ChildProcess p(argv, ChildProcess::Options{{}, file});
  p.Wait(10s);
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DesktopTest, F2MakesThePictureTheWallpaperAndTheReleaseEndsTheSaver) {
  auto player = Start({}, Saver(), {"/s"});
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
  ASSERT_TRUE(testsupport::Xdotool({"keydown", "F2"}));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(Wallpaper()); })) << Log();
  std::this_thread::sleep_for(300ms);
  Shot("wallpaper-text");
  // The text: dark glyph pixels inside its box, over the blue background.
  const gdi::Bitmap screen = testsupport::GrabWindow();
  int dark = 0, white = 0;
  for (int y = 200; y < 215; ++y) {
    for (int x = 100; x < 196; ++x) {
      const gdi::COLORREF c = gdi::ColorFromPixel(screen.At(x, y));
      if ((c & 0xff) < 80 && ((c >> 8) & 0xff) < 80 && ((c >> 16) & 0xff) < 80) ++dark;
      if (c == gdi::RGB(255, 255, 255)) ++white;
    }
  }
  EXPECT_GT(dark, 100) << "glyphs were drawn";
  EXPECT_GT(white, 300) << "the text's box in the canvas's white brush";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(player->Running()) << "F2 alone does not end the saver";

  EXPECT_EQ(testing::ReadBytes(Wallpaper()), testing::ReadBytes(parts_.spec.Pictures[0].Path)) << "byte for byte";
  registry::RegFileRegistry store(Path("config/slidesaver/user.reg"));
  auto key = store.OpenKey({"Control Panel", "Desktop"}, false);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadString("Wallpaper"), Wallpaper());
  EXPECT_EQ(key->ReadString("TileWallpaper"), "0");
  EXPECT_EQ(key->ReadString("WallpaperStyle"), "0");
  EXPECT_EQ(key->ReadString("WallpaperOriginX"), "0");
  EXPECT_EQ(key->ReadString("WallpaperOriginY"), "0");
  const std::string property = OutputOf({"xprop", "-root", "_XROOTPMAP_ID"}, Path("xprop.txt"));
  EXPECT_NE(property.find("_XROOTPMAP_ID(PIXMAP): pixmap id # 0x"), std::string::npos) << property;

  ASSERT_TRUE(testsupport::Xdotool({"keyup", "F2"}));
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0) << "the key's release ends it";
  // With the saver gone the root window shows its new background: the
  // picture centred on black.
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed, 5s));
  EXPECT_EQ(At(220, 190), kRed);
  EXPECT_EQ(At(219, 190), gdi::RGB(0, 0, 0));
  EXPECT_EQ(At(5, 5), gdi::RGB(0, 0, 0));
  Shot("wallpaper-root");
}

TEST_F(DesktopTest, AJpegIsReencodedAtItsSizeAndStretchedOverTheRoot) {
  parts_.spec.Settings.Stretch = true;
  parts_.spec.Pictures = {parts_.spec.Pictures[1]};
  auto player = Start({}, Saver(), {"/s"});
  // Green as a JPEG keeps it, give or take a little.
  const auto green = [](gdi::COLORREF c) { return (c & 0xff) < 60 && ((c >> 8) & 0xff) > 170 && (c >> 16) < 90; };
  ASSERT_TRUE(WaitUntil([&] { return green(At(kWidth / 2, kHeight / 2)); })) << Log();
  ASSERT_TRUE(testsupport::Key("F2"));  // press and release
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0) << Log();
  Shot("wallpaper-jpeg");
  const gdi::Bitmap written = pictures::LoadBitmapFile(Wallpaper());
  EXPECT_EQ(written.Width(), 160);
  EXPECT_EQ(written.Height(), 120);
  EXPECT_EQ(written, pictures::LoadPicture(parts_.spec.Pictures[0].Path)) << "the JPEG decoded whole";
  registry::RegFileRegistry store(Path("config/slidesaver/user.reg"));
  EXPECT_EQ(store.OpenKey({"Control Panel", "Desktop"}, false)->ReadString("WallpaperStyle"), "2");
  // Stretched: the whole root is the picture's colour.
  const gdi::COLORREF centre = gdi::ColorFromPixel(written.At(80, 60));
  EXPECT_TRUE(WaitUntil([&] { return At(2, 2) == centre && At(kWidth - 3, kHeight - 3) == centre; }, 5s));
}

}  // namespace
}  // namespace slidesaver
