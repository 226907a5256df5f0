// The settings dialog and the about box on a private Xvfb: the player in
// configuration mode, driven with xdotool, seen through screenshots. The
// screenshots of each tab and of the about box are kept in the build
// folder for people to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "panel/controls.h"
#include "platform/registry/regfile/regfile.h"
#include "tests/package/fixtures.h"
#include "tests/support/player_sandbox.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// The size of the virtual screen, which also serves as the sandbox template arguments; every
// screen position below assumes the dialog is centred in it.
constexpr int kScreenW = 800, kScreenH = 600;
// Without a window manager the dialog's client area sits centred.
constexpr int kLeft = (kScreenW - kSettingsPanelWidth) / 2, kTop = (kScreenH - kSettingsPanelHeight) / 2;
// Used as the package title, the window name that xdotool waits for, and the name of the stored
// registry key.
constexpr const char kTitle[] = "Panel saver";
constexpr const char kShots[] = SLIDESAVER_BINARY_DIR "/tests/panel/";

// Places in the dialog, from the control table: the page's origin inside
// the page control is the tab bar's height below its top.
constexpr int kPageX = 12 + 2, kPageY = 12 + 24;
// A point in dialog client coordinates; ClickAt adds kLeft and kTop to make it a screen point.
struct Spot {
  int x, y;
};
// Each spot is the middle of a control: its position plus about half its size.
constexpr Spot kSeconds{kPageX + 10 + 136 + 20, kPageY + 8 + 20 + 10};
constexpr Spot kFirstEffect{kPageX + 10 + 16 + 60, kPageY + 68 + 24 + 9};
constexpr Spot kSecondEffect{kPageX + 10 + 16 + 60, kPageY + 68 + 24 + 27};
constexpr Spot kSelectNone{kPageX + 10 + 132 + 37, kPageY + 68 + 132 + 12};
// The buttons outside the page control use dialog coordinates directly. The web-site button spans
// 444..519 by 66..91, so 444 + 37, 66 + 12 is its middle.
constexpr Spot kClose{444 + 37, 268 + 12};
constexpr Spot kAbout{444 + 37, 34 + 12};
constexpr Spot kWebsite{444 + 37, 66 + 12};
// The middle of the preview image.
constexpr raster::Rect kPreview{kPageX + 10 + 257 + 20, kPageY + 68 + 25 + 20, kPageX + 10 + 257 + 100,
                             kPageY + 68 + 25 + 75};

class DialogTest : public testsupport::PlayerSandbox<kScreenW, kScreenH> {
 protected:
  void SetUp() override {
    PlayerSandbox::SetUp();
    parts_.player = "not a player: the tests name the package with --package";
    PackageSpec& s = parts_.spec;
    s.Settings.Seconds = 12;
    s.Settings.EffectSpeed = 6;
    s.Texts.Title = kTitle;
    s.Texts.AboutText = "A saver made for the tests.";
    // Two effect bytes that the Enter and Escape test expects back unchanged in the stored Effect
    // value.
    s.Texts.EffectSet = "\x01\x05";
    s.Pictures = {{Write("in/red.bmp", testing::BmpFile(raster::Bitmap(40, 30, 0xffdd2020u))), ".bmp"}};
    // An xdg-open that writes down what it was asked to open.
    ::mkdir(Path("bin").c_str(), 0755);
    // The script appends each call's arguments as a line, so one open gives the address and one
    // newline.
    std::ofstream(Path("bin/xdg-open")) << "#!/bin/sh\necho \"$@\" >> '" << Path("opened") << "'\n";
    ::chmod(Path("bin/xdg-open").c_str(), 0755);
    testsupport::MouseMove(0, 0);
  }

  // Builds the saver and puts the sandbox bin folder first in PATH so that xdg-open runs the
  // recording script. It then starts the player in configuration mode and waits until the window
  // is visible.
  std::unique_ptr<ChildProcess> StartDialog() {
    const std::string saver = testing::BuildSaver(Path("saver.scr"), parts_);
    const char* path = std::getenv("PATH");
    auto env = testsupport::WithVariable(testsupport::CurrentEnvironment(), "PATH",
                                         Path("bin") + ":" + (path ? path : "/usr/bin:/bin"));
    auto p = std::make_unique<ChildProcess>(std::vector<std::string>{kPlayer, "--package", saver, "/c"},
                                            ChildProcess::Options{env, Path("player.log")});
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", kTitle}));
    std::this_thread::sleep_for(300ms);  // painted
    return p;
  }

  // The dialog's client area as it is on the screen now.
  static raster::Bitmap Dialog(int w = kSettingsPanelWidth, int h = kSettingsPanelHeight) {
    // Copies the centred w by h area out of the screen grab. An empty grab returns the new bitmap
    // as it was made.
    const raster::Bitmap screen = testsupport::GrabWindow();
    raster::Bitmap out(w, h);
    if (screen.Empty()) return out;
    // Same centring rule as kLeft and kTop, so passing the about box size reads the about box
    // instead.
    const int left = (kScreenW - w) / 2, top = (kScreenH - h) / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out.Set(x, y, screen.At(left + x, top + y));
    }
    return out;
  }
  static raster::Bitmap Crop(const raster::Bitmap& b, const raster::Rect& r) {
    raster::Bitmap out(r.Width(), r.Height());
    for (int y = 0; y < r.Height(); ++y) {
      for (int x = 0; x < r.Width(); ++x) out.Set(x, y, b.At(r.left + x, r.top + y));
    }
    return out;
  }
  // Whether a rectangle of the dialog is one flat colour (nothing drawn there).
  static bool Flat(const raster::Bitmap& b, const raster::Rect& r) {
    // Compares every pixel with the top-left one; an empty rectangle counts as flat.
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (b.At(x, y) != b.At(r.left, r.top)) return false;
      }
    }
    return true;
  }
  static bool ClickAt(Spot s, int left = kLeft, int top = kTop) {
    // The click is sent only if the move succeeded; a failure of either gives false.
    return testsupport::MouseMove(left + s.x, top + s.y) && testsupport::Click(1);
  }
  std::string Opened() {
    std::ifstream in(Path("opened"));
    // Reads the xdg-open log; if the file does not exist the stream is empty and so is the result.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<registry::RegistryKey> StoredKey() {
    // Opened fresh on each call so it reads what the player wrote before exiting; kept in store_
    // so it lives on after this call together with the returned key.
    store_ = std::make_unique<registry::RegFileRegistry>(Path("config/slidesaver/user.reg"));
    return store_->OpenKey({"Software", "Vistaloom", kTitle}, false);
  }

  testing::SaverParts parts_;
  std::unique_ptr<registry::RegFileRegistry> store_;
};

TEST_F(DialogTest, ScreenshotsOfEachTabAndTheAboutBox) {
  parts_.spec.Texts.WebAddress = "http://example.com/";
  auto dialog = StartDialog();
  testsupport::SaveScreenshot(Dialog(), std::string(kShots) + "dialog-pictures.png");
  // Puts the focus in a control so that ctrl+Tab switches pages.
  ASSERT_TRUE(ClickAt(kSeconds));
  ASSERT_TRUE(testsupport::Key("ctrl+Tab"));
  std::this_thread::sleep_for(300ms);
  testsupport::SaveScreenshot(Dialog(), std::string(kShots) + "dialog-effects.png");
  ASSERT_TRUE(ClickAt(kFirstEffect));  // the preview moves to the clouds
  // Waits for the effect preview animation to finish before the screenshot.
  std::this_thread::sleep_for(2500ms);
  testsupport::SaveScreenshot(Dialog(), std::string(kShots) + "dialog-effects-preview.png");
  ASSERT_TRUE(testsupport::Key("ctrl+Tab"));
  std::this_thread::sleep_for(300ms);
  testsupport::SaveScreenshot(Dialog(), std::string(kShots) + "dialog-sound.png");
  ASSERT_TRUE(ClickAt(kAbout));
  // Waits until the about box window is visible by its name.
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "关于"}));
  std::this_thread::sleep_for(300ms);
  // The about box is centred like the dialog, so Dialog reads it using its own size.
  const raster::Bitmap about = Dialog(kAboutWidth, kAboutHeight);
  testsupport::SaveScreenshot(about, std::string(kShots) + "about.png");
  EXPECT_FALSE(Flat(about, {16, 111, 120, 125})) << "the link shows";
  ASSERT_TRUE(testsupport::Key("Return"));  // the about box's default button
  std::this_thread::sleep_for(300ms);
  // The dialog takes clicks again once the modal box has gone.
  ASSERT_TRUE(ClickAt(kClose));
  // value_or(-999) turns a timeout into an exit code that fails the check.
  EXPECT_EQ(dialog->Wait(10s).value_or(-999), 0);
}

TEST_F(DialogTest, ClickingAnEffectPlaysItsPreviewSelectNoneThenCloseStoresNoEffects) {
  auto dialog = StartDialog();
  ASSERT_TRUE(ClickAt(kSeconds));
  ASSERT_TRUE(testsupport::Key("ctrl+Tab"));
  std::this_thread::sleep_for(300ms);
  // Snapshot of the preview taken before the effect plays.
  const raster::Bitmap before = Crop(Dialog(), kPreview);
  ASSERT_TRUE(ClickAt(kSecondEffect));
  // 32 frames 50 ms apart: several different pictures while it plays.
  std::set<std::vector<raster::Pixel>> seen;
  // 32 frames at 50 ms take 1600 ms, so 2500 ms covers the whole animation.
  const auto end = std::chrono::steady_clock::now() + 2500ms;
  while (std::chrono::steady_clock::now() < end) {
    const raster::Bitmap now = Crop(Dialog(), kPreview);
    // Identical frames collapse in the set, so its size counts the distinct pictures seen.
    seen.emplace(now.Pixels().begin(), now.Pixels().end());
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_GE(seen.size(), 4u) << "frames of the preview";
  EXPECT_FALSE(Crop(Dialog(), kPreview) == before) << "it ends on the other sample picture";

  // Select None clears the effect list and Close then stores it, so Effect reads empty while
  // Seconds keeps 12.
  ASSERT_TRUE(ClickAt(kSelectNone));
  ASSERT_TRUE(ClickAt(kClose));
  ASSERT_EQ(dialog->Wait(10s).value_or(-999), 0);
  auto key = StoredKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadString("Effect"), "");
  EXPECT_EQ(key->ReadInteger("Seconds"), 12);
}

TEST_F(DialogTest, EnterAndEscapeCloseAndSaveAllEightValues) {
  for (const char* keyName : {"Return", "Escape"}) {
    // Each key starts with no stored file, so every value read must come from this run.
    std::remove(Path("config/slidesaver/user.reg").c_str());
    auto dialog = StartDialog();
    ASSERT_TRUE(ClickAt(kSeconds));  // the focus in a control
    ASSERT_TRUE(testsupport::Key(keyName));
    ASSERT_EQ(dialog->Wait(10s).value_or(-999), 0) << keyName;
    auto key = StoredKey();
    ASSERT_NE(key, nullptr) << keyName;
    // Seven integer values here plus the Effect string make the eight.
    for (const char* name : {"Seconds", "Stretch", "Resize", "Loop", "Mute", "EffectSpeed", "DesktopStart"}) {
      EXPECT_NO_THROW(key->ReadInteger(name)) << keyName << " " << name;
    }
    EXPECT_EQ(key->ReadInteger("Seconds"), 12) << keyName;
    EXPECT_EQ(key->ReadInteger("EffectSpeed"), 6) << keyName;
    EXPECT_EQ(key->ReadString("Effect"), "\x01\x05") << keyName;
  }
}

TEST_F(DialogTest, WithoutAWebAddressTheButtonAndTheLinkAreHidden) {
  auto dialog = StartDialog();
  const raster::Bitmap shot = Dialog();
  // With no web address the web-site button's rectangle is unpainted, while the about button's
  // rectangle is drawn.
  EXPECT_TRUE(Flat(shot, {444, 66, 519, 91})) << "no web site button";
  EXPECT_FALSE(Flat(shot, {444, 34, 519, 59})) << "the about button is there";
  ASSERT_TRUE(ClickAt(kAbout));
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "关于"}));
  std::this_thread::sleep_for(300ms);
  const raster::Bitmap about = Dialog(kAboutWidth, kAboutHeight);
  testsupport::SaveScreenshot(about, std::string(kShots) + "about-without-address.png");
  // The link area of the about box stays one colour when there is no address.
  EXPECT_TRUE(Flat(about, {16, 111, 209, 125})) << "no link";
  EXPECT_FALSE(Flat(about, {16, 48, 200, 62})) << "the about text";
  ASSERT_TRUE(testsupport::Key("Return"));
  std::this_thread::sleep_for(300ms);
  // The dialog takes clicks again once the modal box has gone.
  ASSERT_TRUE(ClickAt(kClose));
  EXPECT_EQ(dialog->Wait(10s).value_or(-999), 0);
}

// Only the https address reaches xdg-open; the file URL and the shell command are never passed on.
TEST_F(DialogTest, OnlyAWebAddressIsOpened) {
  struct Case {
    const char* address;
    bool opens;
  };
  for (const Case& c : {Case{"file:///etc/passwd", false}, Case{"sh -c 'touch /tmp/x'", false},
                        Case{"https://example.com/saver", true}}) {
    // Clears the log so each case sees only its own opens.
    std::remove(Path("opened").c_str());
    parts_.spec.Texts.WebAddress = c.address;
    auto dialog = StartDialog();
    ASSERT_TRUE(ClickAt(kWebsite));
    if (c.opens) {
      EXPECT_TRUE(WaitUntil([&] { return Opened() == std::string(c.address) + "\n"; })) << c.address;
    } else {
      // A fixed wait gives a wrongly opened address time to reach the log before the check that
      // nothing came.
      std::this_thread::sleep_for(700ms);
      EXPECT_EQ(Opened(), "") << c.address;
    }
    // Escape closes the dialog so the next case can start its own.
    ASSERT_TRUE(testsupport::Key("Escape"));
    EXPECT_EQ(dialog->Wait(10s).value_or(-999), 0);
  }
}

}  // namespace
}  // namespace slidesaver
