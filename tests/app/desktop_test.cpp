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
#include "platform/shell/dirs.h"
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
constexpr raster::COLORREF kBackground = raster::RGB(0, 0, 160);
constexpr raster::COLORREF kRed = raster::RGB(220, 30, 30);
constexpr raster::COLORREF kGreen = raster::RGB(30, 200, 60);

raster::Bitmap Solid(int w, int h, raster::COLORREF c) { return raster::Bitmap(w, h, raster::PixelFromColor(c)); }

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
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& prefix, const std::string& package,
                                      const std::vector<std::string>& args,
                                      const std::string& player = kPlayer) {
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), {player, "--package", package});
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, ChildProcess::Options{{}, Path("player.log")});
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
  const raster::Bitmap screen = testsupport::GrabWindow();
  int dark = 0, white = 0;
  for (int y = 200; y < 215; ++y) {
    for (int x = 100; x < 196; ++x) {
      const raster::COLORREF c = raster::ColorFromPixel(screen.At(x, y));
      if ((c & 0xff) < 80 && ((c >> 8) & 0xff) < 80 && ((c >> 16) & 0xff) < 80) ++dark;
      if (c == raster::RGB(255, 255, 255)) ++white;
    }
  }
  EXPECT_GT(dark, 100) << "glyphs were drawn";
  EXPECT_GT(white, 300) << "the text's box in the canvas's white brush";
  // Held past the keyboard's repeat delay, which X reports as releases.
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(player->Running()) << "F2 held does not end the saver\n" << Log();

  EXPECT_EQ(testing::ReadBytes(Wallpaper()), testing::ReadBytes(parts_.spec.Pictures[0].Path))
      << "byte for byte";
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
  EXPECT_EQ(At(219, 190), raster::RGB(0, 0, 0));
  EXPECT_EQ(At(5, 5), raster::RGB(0, 0, 0));
  Shot("wallpaper-root");
}

TEST_F(DesktopTest, AJpegIsReencodedAtItsSizeAndStretchedOverTheRoot) {
  parts_.spec.Settings.Stretch = true;
  parts_.spec.Pictures = {parts_.spec.Pictures[1]};
  auto player = Start({}, Saver(), {"/s"});
  // Green as a JPEG keeps it, give or take a little.
  const auto green = [](raster::COLORREF c) {
    return (c & 0xff) < 60 && ((c >> 8) & 0xff) > 170 && (c >> 16) < 90;
  };
  ASSERT_TRUE(WaitUntil([&] { return green(At(kWidth / 2, kHeight / 2)); })) << Log();
  ASSERT_TRUE(testsupport::Key("F2"));  // press and release
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0) << Log();
  Shot("wallpaper-jpeg");
  const raster::Bitmap written = pictures::LoadBitmapFile(Wallpaper());
  EXPECT_EQ(written.Width(), 160);
  EXPECT_EQ(written.Height(), 120);
  EXPECT_EQ(written, pictures::LoadPicture(parts_.spec.Pictures[0].Path)) << "the JPEG decoded whole";
  registry::RegFileRegistry store(Path("config/slidesaver/user.reg"));
  EXPECT_EQ(store.OpenKey({"Control Panel", "Desktop"}, false)->ReadString("WallpaperStyle"), "2");
  // Stretched: the whole root is the picture's colour.
  const raster::COLORREF centre = raster::ColorFromPixel(written.At(80, 60));
  EXPECT_TRUE(WaitUntil([&] { return At(2, 2) == centre && At(kWidth - 3, kHeight - 3) == centre; }, 5s));
}

// A login user made for one test: a known password, no home of its own
// (the test gives it the sandbox), removed again however the test ends.
class TestUser {
 public:
  TestUser(const std::string& name, const std::string& password) : name_(name) {
    // One a crashed run may have left behind.
    ChildProcess({"userdel", name_}, ChildProcess::Options{{}, "/dev/null"}).Wait(10s);
    ChildProcess add({"useradd", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                      "/usr/sbin/nologin", "--user-group", name_});
    if (add.Wait(20s).value_or(-1) != 0) return;
    made_ = true;
    // chpasswd reads "name:password" lines; the command line holds nothing
    // but its own name.
    FILE* in = ::popen("/usr/sbin/chpasswd", "w");
    if (in == nullptr) return;
    std::fprintf(in, "%s:%s\n", name_.c_str(), password.c_str());
    if (::pclose(in) != 0) return;
    const passwd* entry = ::getpwnam(name_.c_str());
    if (entry == nullptr) return;
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    ready_ = true;
  }
  ~TestUser() {
    if (made_) ChildProcess({"userdel", name_}).Wait(20s);
  }
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  bool Ready() const { return ready_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }
  // What runs a program as this user, keeping the environment.
  std::vector<std::string> RunAs() const {
    return {"setpriv",       "--reuid", std::to_string(uid_), "--regid", std::to_string(gid_),
            "--init-groups", "--"};
  }

 private:
  std::string name_;
  bool made_ = false;
  bool ready_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// How many bytes of the audio written so far are not silence, and how many
// there are.
struct AudioCount {
  std::size_t size = 0;
  std::size_t loud = 0;
};
AudioCount CountAudio(const std::string& path, std::size_t from = 0) {
  const Bytes bytes = testing::ReadBytes(path);
  AudioCount count{bytes.size(), 0};
  for (std::size_t i = from; i < bytes.size(); ++i) count.loud += bytes[i] != 0 ? 1 : 0;
  return count;
}

TEST_F(DesktopTest, AProtectedSaverEndsOnlyAfterTheLoginPassword) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a user with a known password needs root";
  const std::string password = "Tulip-42-spring";
  TestUser user("sstest" + std::to_string(::getpid() % 100000), password);
  ASSERT_TRUE(user.Ready()) << "useradd or chpasswd failed";

  // Full-screen pictures at the smoothest speed, a second each: long
  // transitions, so the key can come in the middle of one. Music on.
  parts_.spec.Settings.Seconds = 1;
  parts_.spec.Settings.Stretch = true;
  parts_.spec.Settings.EffectSpeed = 1;
  parts_.spec.Settings.Mute = false;
  parts_.spec.Settings.Loop = true;
  parts_.spec.Pictures = {{parts_.spec.Pictures[0].Path, ".bmp"},
                          {Write("in/green.bmp", testing::BmpFile(Solid(200, 100, kGreen))), ".bmp"}};
  parts_.spec.Music = {{Write("in/tone.wav", testing::SineWav(1.0, 440, 0.4)), ".wav"}};
  const std::string saver = Saver();
  ASSERT_TRUE(shell::MakeDirectories(Path("config/slidesaver"), 0700));
  testing::WriteBytes(Path("config/slidesaver/user.reg"),
                      std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                                  "\"ScreenSaveUsePassword\"=\"1\"\n"));
  ASSERT_TRUE(shell::MakeDirectories(Path("home"), 0700));
  // The build tree may lie where only its owner can enter (a home folder, a
  // mktemp -d clone): the player and LeakSanitizer's list go where the user
  // can reach them.
  ASSERT_TRUE(shell::MakeDirectories(Path("bin"), 0755));
  const std::string playerCopy = Path("bin/slidesaver"), suppressions = Path("bin/lsan.supp");
  std::filesystem::copy_file(kPlayer, playerCopy);
  std::filesystem::copy_file(SLIDESAVER_LSAN_SUPPRESSIONS, suppressions);
  ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  // The whole sandbox becomes the user's: package, settings, temporary files.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), user.Uid(), user.Gid()), 0) << entry.path();
  }
  ASSERT_EQ(::chown(root_.c_str(), user.Uid(), user.Gid()), 0);
  ::setenv("HOME", Path("home").c_str(), 1);
  const std::string audio = Path("audio.raw");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);

  auto player = Start(user.RunAs(), saver, {"/s"}, playerCopy);
  ASSERT_TRUE(WaitUntil([&] { return CountAudio(audio).loud > 1000; })) << "the music plays\n" << Log();

  // A key during a transition: the music stops at once, the question comes
  // when the transition is over. A change from red to green is caught at
  // its start, with the right edge still red; one caught too late is let go.
  testsupport::ScreenProbe probe;
  const raster::Pixel red = raster::PixelFromColor(kRed), green = raster::PixelFromColor(kGreen);
  bool midway = false;
  for (int attempt = 0; attempt < 5 && !midway; ++attempt) {
    const bool redAgain =
        WaitUntil([&] { return probe.At(0, 0) == red && probe.At(kWidth - 1, 0) == red; }, 20s);
    if (!redAgain) Shot("password-no-red");
    ASSERT_TRUE(redAgain) << Log();
    ASSERT_TRUE(WaitUntil([&] { return probe.At(0, 0) == green; }, 20s)) << "a transition began";
    midway = probe.At(kWidth - 1, 0) == red;
  }
  ASSERT_TRUE(midway) << "no transition was caught at its start";
  ASSERT_TRUE(testsupport::Key("a"));
  const auto askedFor = [] {
    return testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "^屏幕保护程序$"});
  };
  ASSERT_TRUE(askedFor()) << Log();
  Shot("password-dialog");
  ASSERT_TRUE(testsupport::Xdotool({"type", "--delay", "20", "not-the-password"}));
  ASSERT_TRUE(testsupport::Key("Return"));
  // PAM takes its seconds over a wrong password; the saver stays.
  std::this_thread::sleep_for(5s);
  ASSERT_TRUE(player->Running()) << "a wrong password leaves the saver running\n" << Log();
  const AudioCount after = CountAudio(audio);
  std::this_thread::sleep_for(1500ms);
  const AudioCount later = CountAudio(audio, after.size);
  EXPECT_EQ(later.loud, 0u) << "the music stays off: " << later.size - after.size << " bytes since";
  Shot("password-refused");
  const raster::COLORREF before = At(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(WaitUntil([&] { return At(kWidth / 2, kHeight / 2) != before; }, 20s))
      << "the slideshow goes on";

  ASSERT_TRUE(testsupport::Key("a"));
  ASSERT_TRUE(askedFor()) << Log();
  ASSERT_TRUE(testsupport::Xdotool({"type", "--delay", "20", password}));
  Shot("password-typed");
  ASSERT_TRUE(testsupport::Key("Return"));
  EXPECT_EQ(player->Wait(20s).value_or(-999), 0) << "the right password ends it\n" << Log();
  EXPECT_EQ(Log().find(password), std::string::npos) << "the password is never written out";
}

}  // namespace
}  // namespace slidesaver
