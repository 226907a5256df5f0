// F2's wallpaper export, headless: the slideshow on the null backends
// with the in-memory registry, savers built by the package writer, and the
// desktop's part recorded instead of done.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "package/files.h"
#include "platform/forms/null/nullforms.h"
#include "platform/media/null/nullplayer.h"
#include "platform/pictures/picture.h"
#include "platform/registry/null/nullregistry.h"
#include "platform/shell/dirs.h"
#include "slideshow/slideshow.h"
#include "slideshow/wallpaper.h"
#include "tests/package/fixtures.h"

namespace slidesaver {
namespace {

using testing::Bytes;

// The host allows closing and handles the input itself, so F2's release can end the saver.
class AllowingScreenSaver final : public host::ScreenSaver {
 public:
  host::SaverMode Mode() const override { return host::SaverMode::Saver; }
  bool HandlesInput() const override { return true; }
  bool ClosePermission() override { return true; }
};

// One applyWallpaper call, recorded instead of changing the desktop.
struct Applied {
  std::string path;
  bool stretched;
};

// The five desktop values, in the order they are written.
const char* const kValueNames[] = {"Wallpaper", "TileWallpaper", "WallpaperStyle", "WallpaperOriginX",
                                   "WallpaperOriginY"};

class WallpaperTest : public testing::SandboxTest {
 protected:
  // The standard saver: a 32 x 24 JPEG, a 20 x 10 BMP and an 8 x 8 GIF, in
  // this order, three seconds each, no transitions.
  void SetUp() override {
    SandboxTest::SetUp();
    parts_ = testing::StandardParts(Path("in"));
    // Order 0 shows the pictures in sequence, so k intervals of 3000 ms reach picture k. Mute and
    // an empty effect set keep music and transitions out of the way.
    parts_.spec.Settings.ImageOrder = 0;
    parts_.spec.Settings.Seconds = 3;
    parts_.spec.Settings.Mute = true;
    parts_.spec.Texts.EffectSet = "";
  }

  void Start() {
    const std::string saver = testing::BuildSaver(Path("saver.scr"), parts_);
    // openAddress always succeeds, and applyWallpaper only records its path and its stretch flag.
    window_ = std::make_unique<Slideshow>(SlideshowServices{
        .app = app_,
        .player = player_,
        .screenSaver = screenSaver_,
        .settings = &registry_,
        .openAddress = [](const std::string&) { return true; },
        .packagePath = saver,
        .applyWallpaper =
            [this](const std::string& p, bool s) {
              applied_.push_back({p, s});
            },
    });
    window_->Start();
    app_.form.Show();
  }

  void Input(const forms::InputEvent& input) {
    // An injected event takes effect only when ProcessMessages delivers it.
    app_.Inject(input);
    app_.ProcessMessages();
  }
  void PressF2() { Input(forms::KeyEvent{.key = forms::Key::F2, .code = 0x71}); }

  // The five desktop values as "name=value" lines; "name missing" for absent ones.
  std::vector<std::string> DesktopValues() const {
    std::vector<std::string> lines;
    for (const char* name : kValueNames) {
      const registry::Value* v = registry_.FindValue(DesktopKeyPath(), name);
      // A value stored as anything other than a string shows up as "is no string", so a numeric
      // style fails the comparison.
      lines.push_back(v == nullptr ? std::string(name) + " missing"
                      : std::holds_alternative<std::string>(*v)
                          ? std::string(name) + "=" + std::get<std::string>(*v)
                          : std::string(name) + " is no string");
    }
    return lines;
  }

  // Every export writes an untiled wallpaper with origin 0,0. Only the style differs: "0" for
  // centred, "2" for stretched.
  static std::vector<std::string> Expected(const std::string& path, const char* style) {
    return {"Wallpaper=" + path, "TileWallpaper=0", std::string("WallpaperStyle=") + style,
            "WallpaperOriginX=0", "WallpaperOriginY=0"};
  }

  std::string Target() const { return DataDir() + "/Screen Saver Wallpaper.bmp"; }

  // Whether the target is picture i decoded at its own size (transparent
  // pixels are black on a bitmap).
  ::testing::AssertionResult TargetIsDecoded(int i) {
    // The reference is the source file decoded at its own size.
    const raster::Bitmap want =
        pictures::LoadAnyImage(parts_.spec.Pictures[static_cast<std::size_t>(i)].Path);
    raster::Bitmap got;
    try {
      // A failed load becomes an assertion failure carrying the exception's message.
      got = pictures::LoadBitmapFile(Target());
    } catch (const std::exception& e) {
      return ::testing::AssertionFailure() << e.what();
    }
    if (got.Width() != want.Width() || got.Height() != want.Height()) {
      return ::testing::AssertionFailure()
             << got.Width() << "x" << got.Height() << ", want " << want.Width() << "x" << want.Height();
    }
    for (int y = 0; y < want.Height(); ++y) {
      for (int x = 0; x < want.Width(); ++x) {
        // A bitmap has no transparency, so a transparent source pixel is expected as opaque black,
        // 0xff000000.
        const raster::Pixel expected = want.Opaque(x, y) ? want.At(x, y) : 0xff000000u;
        if (got.At(x, y) != expected) return ::testing::AssertionFailure() << "differs at " << x << "," << y;
      }
    }
    return ::testing::AssertionSuccess();
  }

  testing::SaverParts parts_;
  forms::null::NullApplication app_;
  media::null::NullPlayer player_;
  AllowingScreenSaver screenSaver_;
  registry::NullRegistry registry_;
  std::vector<Applied> applied_;
  std::unique_ptr<Slideshow> window_;
};

struct ExportCase {
  int picture;  // 0 JPEG, 1 BMP, 2 GIF
  bool stretch;
  const char* style;
};

std::string ExportCaseName(const ExportCase& c) {
  static const char* const kKinds[] = {"Jpeg", "Bmp", "Gif"};
  return std::string(kKinds[c.picture]) + (c.stretch ? "Stretched" : "Centred");
}

class WallpaperExportTest : public WallpaperTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(WallpaperExportTest, F2ExportsThePictureOnScreenAndTheReleaseEndsTheSaver) {
  const ExportCase c = GetParam();
  parts_.spec.Settings.Stretch = c.stretch;
  Start();
  // 3000 ms per picture in sequence reaches the wanted picture. Picture 0 needs no advance at all.
  app_.Advance(3000LL * c.picture);
  ASSERT_EQ(window_->ShownPicture(), c.picture);
  // This distinctive brush shows that the notice is drawn with whatever brush the canvas already
  // holds.
  app_.form.ImageCanvas().SetBrushColor(raster::RGB(1, 2, 3));

  PressF2();
  ASSERT_EQ(app_.form.texts.size(), 1u);
  EXPECT_EQ(app_.form.texts[0].x, 100);
  EXPECT_EQ(app_.form.texts[0].y, 200);
  EXPECT_EQ(app_.form.texts[0].utf8, "将此图片设为墙纸");
  EXPECT_EQ(app_.form.texts[0].brush, raster::RGB(1, 2, 3)) << "the canvas's own brush";
  EXPECT_GE(app_.form.repaints, 1);
  // The BMP is copied byte for byte. The JPEG and the GIF are decoded and saved as a bitmap.
  if (c.picture == 1) {
    EXPECT_EQ(testing::ReadBytes(Target()), testing::ReadBytes(parts_.spec.Pictures[1].Path))
        << "byte for byte";
  } else {
    EXPECT_TRUE(TargetIsDecoded(c.picture));
  }
  EXPECT_EQ(DesktopValues(), Expected(Target(), c.style));
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0].path, Target());
  EXPECT_EQ(applied_[0].stretched, c.stretch);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << "no temporary picture file";
  EXPECT_EQ(app_.form.closes, 0) << "F2 itself does not end the saver";
  EXPECT_TRUE(app_.boxes.empty());

  // The F2 release closes the form once.
  Input(forms::KeyEvent{.key = forms::Key::F2, .code = 0x71, .down = false});
  EXPECT_EQ(app_.form.closes, 1) << "its release does";
}

// Each of the three picture kinds, both centred with style "0" and stretched with style "2".
INSTANTIATE_TEST_SUITE_P(EachKindAndMode, WallpaperExportTest,
                         ::testing::Values(ExportCase{0, false, "0"}, ExportCase{1, false, "0"},
                                           ExportCase{2, false, "0"}, ExportCase{0, true, "2"},
                                           ExportCase{1, true, "2"}, ExportCase{2, true, "2"}),
                         [](const auto& info) { return ExportCaseName(info.param); });

TEST_F(WallpaperTest, WriteWallpaperSettingsWritesFiveStringsInOrderThenTellsTheDesktop) {
  // A store that writes down what reaches it.
  class RecordingKey final : public registry::RegistryKey {
   public:
    explicit RecordingKey(std::vector<std::string>& log) : log_(log) {}
    bool ValueExists(const std::string&) const override { return false; }
    std::int32_t ReadInteger(const std::string&) const override { throw registry::RegistryError("none"); }
    std::string ReadString(const std::string&) const override { throw registry::RegistryError("none"); }
    void WriteInteger(const std::string& n, std::int32_t v) override {
      log_.push_back(n + "=dword " + std::to_string(v));
    }
    void WriteString(const std::string& n, const std::string& v) override { log_.push_back(n + "=" + v); }
    void CloseKey() override { log_.push_back("close"); }

   private:
    std::vector<std::string>& log_;
  };
  class RecordingStore final : public registry::Registry {
   public:
    // Logs the first two parts of the key path and whether the key is created. It returns a key
    // that logs into the same list.
    std::unique_ptr<registry::RegistryKey> OpenKey(const registry::KeyPath& path, bool create) override {
      log.push_back("open " + path.at(0) + "\\" + path.at(1) + (create ? " create" : ""));
      return std::make_unique<RecordingKey>(log);
    }
    std::vector<std::string> log;
  };
  for (const auto& [mode, style] : {std::pair{kWallpaperCentred, "0"}, std::pair{kWallpaperStretched, "2"}}) {
    RecordingStore store;
    WriteWallpaperSettings(&store, "/x/w.bmp", mode, [&](const std::string& p, bool s) {
      store.log.push_back("apply " + p + (s ? " s" : " c"));
    });
    // The expected order is: open with create, the five strings, close, then apply. The desktop is
    // told only after the key is closed.
    EXPECT_EQ(store.log,
              (std::vector<std::string>{"open Control Panel\\Desktop create", "Wallpaper=/x/w.bmp",
                                        "TileWallpaper=0", std::string("WallpaperStyle=") + style,
                                        "WallpaperOriginX=0", "WallpaperOriginY=0", "close",
                                        std::string("apply /x/w.bmp ") + (mode == 2 ? "s" : "c")}));
  }
}

// How an export is made to fail.
enum class Spoil { BrokenJpeg, DirectoryAtTarget };

class WallpaperFailureTest : public WallpaperTest, public ::testing::WithParamInterface<Spoil> {};

TEST_P(WallpaperFailureTest, AFailedExportIsReportedLeavesTheValuesAndTheSaverGoesOn) {
  // A previous Wallpaper value that a failed export must leave untouched.
  registry_.Tree().Create(DesktopKeyPath()).values["Wallpaper"] = std::string("C:\\old.bmp");
  // The data directory is made in advance, so that the other case can put a directory at the
  // target path.
  ASSERT_TRUE(shell::MakeDirectories(DataDir(), 0700));
  if (GetParam() == Spoil::BrokenJpeg) {
    // Shown first by DesktopStart, exported as index 0 without being shown.
    parts_.spec.Settings.DesktopStart = true;
    parts_.spec.Pictures[0].Path = Write("in/broken.jpg", Bytes(300, 0x42));
  } else {
    // A directory standing at the target path makes the save fail.
    ASSERT_TRUE(std::filesystem::create_directory(Target()));
  }
  Start();
  PressF2();
  ASSERT_EQ(app_.boxes.size(), 1u) << "the application's error report";
  EXPECT_EQ(app_.boxes[0].icon, forms::MessageBoxIcon::Error);
  std::vector<std::string> untouched = {"Wallpaper=C:\\old.bmp"};
  // The four other values must still be absent after the failure.
  for (std::size_t i = 1; i < 5; ++i) untouched.push_back(std::string(kValueNames[i]) + " missing");
  EXPECT_EQ(DesktopValues(), untouched);
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_EQ(app_.form.closes, 0);
  // After the failure, input is no longer suspended, so the saver reacts to input again.
  EXPECT_FALSE(window_->Suspended()) << "the filter hears input again";
}

INSTANTIATE_TEST_SUITE_P(CopyDecodeSave, WallpaperFailureTest,
                         ::testing::Values(Spoil::BrokenJpeg, Spoil::DirectoryAtTarget),
                         [](const auto& info) {
                           return info.param == Spoil::BrokenJpeg ? "BrokenJpeg" : "DirectoryAtTarget";
                         });

TEST_F(WallpaperTest, TwiceOverwritesAndDesktopStartExportsTheFirstPicture) {
  parts_.spec.Settings.DesktopStart = true;
  Start();
  // With DesktopStart the desktop is on screen, yet the shown index is already 0.
  ASSERT_EQ(window_->ShownPicture(), 0);
  PressF2();
  EXPECT_TRUE(TargetIsDecoded(0)) << "index 0 before anything was composed";
  app_.Advance(1);  // the first picture follows the desktop
  app_.Advance(3000);
  ASSERT_EQ(window_->ShownPicture(), 1);
  PressF2();
  // The second export overwrites the target with the BMP's exact bytes.
  EXPECT_EQ(testing::ReadBytes(Target()), testing::ReadBytes(parts_.spec.Pictures[1].Path));
  EXPECT_EQ(applied_.size(), 2u);
  EXPECT_EQ(DesktopValues(), Expected(Target(), "2"));  // the standard saver stretches
  EXPECT_EQ(app_.form.closes, 0);
}

TEST_F(WallpaperTest, WithoutPicturesF2DoesNothing) {
  // With no pictures there is nothing to export: F2 draws no notice, writes no key, creates no
  // file and does not close the saver.
  parts_.spec.Pictures.clear();
  Start();
  PressF2();
  EXPECT_TRUE(app_.form.texts.empty());
  EXPECT_FALSE(registry_.KeyExists(DesktopKeyPath()));
  EXPECT_FALSE(std::filesystem::exists(Target()));
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(app_.form.closes, 0);
}

}  // namespace
}  // namespace slidesaver
