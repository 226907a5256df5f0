// The saver window driven headless: savers made by the package writer, the
// null forms backend with its fake clock, a silent player that reports
// melody ends on cue, and the in-memory registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/reader.h"
#include "platform/forms/null/nullforms.h"
#include "platform/media/null/nullplayer.h"
#include "platform/registry/null/nullregistry.h"
#include "slideshow/earlypicture.h"
#include "slideshow/saverwindow.h"
#include "slideshow/sequence.h"
#include "tests/package/fixtures.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::SaverParts;

// Host whose mode, input ownership and answer to a close request are plain fields each test sets;
// asked counts how often the window requested permission, so tests can check it asked exactly once
// or not at all.
class FakeScreenSaver final : public host::ScreenSaver {
 public:
  host::SaverMode Mode() const override { return mode; }
  bool HandlesInput() const override { return handlesInput; }
  // Counts before answering, so a refusal still shows up in asked.
  bool ClosePermission() override {
    ++asked;
    return allow;
  }
  host::SaverMode mode = host::SaverMode::Saver;
  bool handlesInput = true;
  bool allow = true;
  int asked = 0;
};

// Tests tell background from picture by comparing screen pixels with PixelFromColor(kColor1).
constexpr raster::COLORREF kColor1 = raster::RGB(10, 20, 30);

// Each test edits parts_ before calling Saver() and Start(), because the saver file is built from
// parts_ at that moment; edits after Start never reach the running window.
class WindowTest : public testing::SandboxTest {
 protected:
  // Three pictures (a 32x24 JPEG, a 20x10 BMP, an 8x8 GIF), one melody,
  // sequential order, a flat background in kColor1.
  void SetUp() override {
    SandboxTest::SetUp();
    // StandardParts writes the source pictures and melody under the sandbox's "in" directory.
    parts_ = testing::StandardParts(Path("in"));
    PackageHeader& s = parts_.spec.Settings;
    // Order 0 gives the sequence the tests below expect: 0, 1, 2, then 0 again.
    s.ImageOrder = 0;
    // Without stretching, pictures keep their natural size, so ShowsCentred can compare them pixel
    // for pixel.
    s.Stretch = false;
    // Three seconds become the 3000 ms interval the tests advance by.
    s.Seconds = 3;
    s.GradientStyle = 0;
    s.GradientColor1 = kColor1;
    // The address expected in opened_ after an ordinary close.
    parts_.spec.Texts.ExitAddress = "http://example.com/bye";
  }

  // Builds a new saver file from the current parts_ on every call, at the same path.
  std::string Saver() { return testing::BuildSaver(Path("saver.scr"), parts_); }

  // As the program starts: title, window, the host's mode event, FormCreate
  // and showing the window.
  void Start(host::SaverMode mode, const std::string& package) {
    // The old window is destroyed first, so its close work is done before a new one uses the same
    // app_, form and player.
    window_.reset();
    // Resetting the title shows whether the window replaced it with the package's title; an early
    // read failure leaves the error box captioned "Screen Saver".
    app_.SetTitle(kStartupTitle);
    // Set before the window exists, as the host reports it from the start.
    screenSaver_.mode = mode;
    // The services refer to fixture members, so app_, player_, registry_ and opened_ can be
    // inspected afterwards. OpenAddress only records the address and reports success.
    window_ = std::make_unique<SaverWindow>(SaverServices{
        .App = app_,
        .MPlay = player_,
        .ScreenSaver = screenSaver_,
        .Settings = &registry_,
        .OpenAddress =
            [this](const std::string& a) {
              opened_.push_back(a);
              return true;
            },
        .PackagePath = package,
        .ApplyWallpaper = {},
        .Early = early_.get(),
        .AllMonitors = allMonitors_,
    });
    // The host's mode event comes before FormCreate. Configuration, and any other mode, takes the
    // default branch.
    switch (mode) {
      case host::SaverMode::Saver: window_->ScreenSaverMainSaverActive(); break;
      case host::SaverMode::Preview: window_->ScreenSaverPreviewActive(); break;
      default: window_->ScreenSaverConfigBoxActive(); break;
    }
    // A failed package read terminates the application here; FormCreate and Show are then skipped.
    if (app_.Terminated()) return;
    window_->FormCreate();
    app_.form.Show();
  }

  // The picture as the package holds it, decoded.
  raster::Bitmap Picture(int i) {
    // Decodes the source file rather than the copy inside the saver, so a comparison does not
    // depend on the window's own extraction.
    return pictures::LoadAnyImage(parts_.spec.Pictures[static_cast<std::size_t>(i)].Path);
  }

  // Whether the screen shows picture i at its natural size, centred.
  ::testing::AssertionResult ShowsCentred(int i) {
    // Example: a 320x240 screen and the 32x24 JPEG give x0 = (320-32)/2 = 144 and y0 = (240-24)/2
    // = 108. Only opaque source pixels are compared, so transparent GIF pixels may show
    // background.
    const raster::Bitmap want = Picture(i);
    const raster::Bitmap& got = app_.form.Image();
    const int x0 = (got.Width() - want.Width()) / 2, y0 = (got.Height() - want.Height()) / 2;
    for (int y = 0; y < want.Height(); ++y) {
      for (int x = 0; x < want.Width(); ++x) {
        if (want.Opaque(x, y) && got.At(x0 + x, y0 + y) != want.At(x, y)) {
          return ::testing::AssertionFailure() << "picture " << i << " differs at " << x << "," << y;
        }
      }
    }
    // One background pixel just left of the picture shows it was not stretched to cover the
    // screen.
    if (got.At(x0 - 1, y0) != raster::PixelFromColor(kColor1)) {
      return ::testing::AssertionFailure() << "no background left of picture " << i;
    }
    return ::testing::AssertionSuccess();
  }

  void Input(const forms::InputEvent& input) {
    // Processing right after the injection lets the window's handlers run before the test checks
    // anything.
    app_.Inject(input);
    app_.ProcessMessages();
  }

  SaverParts parts_;
  forms::null::NullApplication app_;
  media::null::NullPlayer player_;
  FakeScreenSaver screenSaver_;
  registry::NullRegistry registry_;
  // Every address passed to OpenAddress, in order.
  std::vector<std::string> opened_;
  // Passed to the window as AllMonitors; MonitorsWindowTest sets it.
  bool allMonitors_ = false;
  std::unique_ptr<EarlyPicture> early_;  // declared first, so it outlives the window
  // Declared last, so it is destroyed first, while app_, player_, registry_ and early_, which it
  // refers to, still exist.
  std::unique_ptr<SaverWindow> window_;
};

TEST_F(WindowTest, SaverShowsTheFirstPictureAtOnceThenTheNextAfterSeconds) {
  // A single effect in the set, so every change uses effect 5.
  parts_.spec.Texts.EffectSet = "\x05";
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(window_->MainSaverActive);
  // processed counts message-loop runs during drawing; zero means the first picture was drawn
  // directly.
  EXPECT_EQ(app_.processed, 0) << "the first picture comes without a transition";
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_EQ(window_->ShownPicture, 0);
  // CurrentPicture is already one ahead of ShownPicture and names the next picture to show.
  EXPECT_EQ(window_->Package.CurrentPicture, 1);
  EXPECT_TRUE(window_->Timer().Enabled());
  EXPECT_EQ(window_->Timer().Interval(), 3000);
  // The caption comes from the package's title text.
  EXPECT_EQ(app_.form.caption, "春天的花");
  EXPECT_TRUE(app_.form.toolWindow);

  // Advancing 2999 ms and then 1 ms pins the change to exactly 3000 ms.
  app_.Advance(2999);
  EXPECT_EQ(window_->ShownPicture, 0);
  app_.Advance(1);
  EXPECT_EQ(window_->ShownPicture, 1);
  EXPECT_GT(app_.processed, 10) << "effect 5 runs frame by frame";
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_EQ(window_->Package.CurrentPicture, 2);
  EXPECT_TRUE(window_->Timer().Enabled());

  // Two more intervals: picture 2, then the sequential order wraps back to 0.
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(0));
  // Every picture file was deleted once drawn; only the melody is out.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

TEST_F(WindowTest, FitModesPlaceThePictureOverTheBackground) {
  struct Case {
    bool stretch, resize;
    raster::Rect where;  // of the 32x24 JPEG on the 320x240 screen
  };
  // Only the case with both options off keeps the 32x24 picture at natural size: 144..176 by
  // 108..132 on 320x240. Every other case covers the whole screen, since the picture's 4:3 matches
  // the screen's.
  const Case cases[] = {
      {false, false, {144, 108, 176, 132}},
      {true, false, {0, 0, 320, 240}},
      {true, true, {0, 0, 320, 240}},
      {false, true, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    // Clears the flag left by the previous case's window, so Start goes past the terminated check.
    app_.terminated = false;
    parts_.spec.Settings.Stretch = c.stretch;
    parts_.spec.Settings.Resize = c.resize;
    Start(host::SaverMode::Saver, Saver());
    const raster::Bitmap& got = app_.form.Image();
    const raster::Pixel bg = raster::PixelFromColor(kColor1);
    // Probes the two inner corners and the pixels just outside on the left and right. For
    // full-screen rectangles the outer probes fall off the bitmap and the bounds check skips them.
    for (const auto& [x, y, inside] :
         std::vector<std::tuple<int, int, bool>>{{c.where.left, c.where.top, true},
                                                 {c.where.right - 1, c.where.bottom - 1, true},
                                                 {c.where.left - 1, c.where.top, false},
                                                 {c.where.right, c.where.bottom - 1, false}}) {
      if (x < 0 || y < 0 || x >= got.Width() || y >= got.Height()) continue;
      EXPECT_EQ(got.At(x, y) != bg, inside) << c.stretch << c.resize << " at " << x << "," << y;
    }
    window_.reset();
  }
}

TEST_F(WindowTest, ResizeKeepsTheProportionsOfAWidePicture) {
  parts_.spec.Settings.Resize = true;
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);  // picture 1, 20 x 10: H' = 320 * 10 / 20 = 160
  const raster::Bitmap& got = app_.form.Image();
  const raster::Pixel bg = raster::PixelFromColor(kColor1);
  // H' = 160 centred in 240 leaves (240-160)/2 = 40 rows of background. Rows 0..39 are background,
  // 40..199 picture, 200 onwards background; the width is exactly 320.
  EXPECT_EQ(got.At(5, 39), bg);
  EXPECT_NE(got.At(5, 40), bg);
  EXPECT_NE(got.At(5, 199), bg);
  EXPECT_EQ(got.At(5, 200), bg);
}

TEST_F(WindowTest, EmptyEffectSetChangesPicturesWithAPlainCopy) {
  // A stored empty Effect value takes the place of the package's set, so changes use no effect at
  // all.
  registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Effect"] =
      std::string();
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);
  EXPECT_EQ(window_->ShownPicture, 1);
  EXPECT_EQ(app_.processed, 0) << "a plain copy needs no frames";
}

TEST_F(WindowTest, TimerSetUpByPictureCountAndDesktopStart) {
  struct Case {
    int pictures;
    bool desktop;
    bool enabled;
    int interval;
    bool showsDesktop;
  };
  // A desktop start with several pictures shows the desktop and fires after 1 ms to bring picture
  // 0. With one picture there is nothing to change to, so the timer stays off. The interval is not
  // checked when the timer is off.
  const Case cases[] = {
      {3, false, true, 3000, false},
      {3, true, true, 1, true},
      {1, false, false, -1, false},
      {1, true, false, -1, true},
      // Without pictures the saver keeps its background, not a desktop copy.
      {0, false, false, -1, false},
      {0, true, false, -1, false},
  };
  // Keeps the full list, so each case can take its first c.pictures entries from it.
  const auto allPictures = parts_.spec.Pictures;
  for (const Case& c : cases) {
    app_.terminated = false;
    parts_.spec.Pictures.assign(allPictures.begin(), allPictures.begin() + c.pictures);
    parts_.spec.Settings.DesktopStart = c.desktop;
    Start(host::SaverMode::Saver, Saver());
    EXPECT_EQ(window_->Timer().Enabled(), c.enabled) << c.pictures << " pictures, desktop " << c.desktop;
    if (c.enabled) {
      EXPECT_EQ(window_->Timer().Interval(), c.interval);
    }
    // Only the top-left pixel is compared with the backend's desktop colour; a centred,
    // unstretched picture leaves that pixel as background otherwise.
    const bool desktop = app_.form.Image().At(0, 0) == raster::PixelFromColor(app_.desktopColor);
    EXPECT_EQ(desktop, c.showsDesktop) << c.pictures << " pictures, desktop " << c.desktop;
    // After the desktop, the 1 ms tick shows picture 0 and sets the interval back to the full 3000
    // ms.
    if (c.desktop && c.pictures > 1) {
      app_.Advance(1);
      EXPECT_TRUE(ShowsCentred(0)) << "the first picture follows the desktop";
      EXPECT_EQ(window_->Timer().Interval(), 3000);
    }
    window_.reset();
  }
}

TEST_F(WindowTest, PicturesThatFailToDecodeAreSkipped) {
  // 100 repeated bytes replace the BMP source, so the package holds a member no decoder accepts.
  testing::WriteBytes(parts_.spec.Pictures[1].Path, Bytes(100, 0x42));  // not a BMP
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);
  // The failed decode changes neither ShownPicture nor the screen, and the next tick moves on to
  // picture 2.
  EXPECT_EQ(window_->ShownPicture, 0) << "the damaged picture left the screen as it was";
  EXPECT_TRUE(ShowsCentred(0));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
  // The damaged picture's temporary file is gone as well.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

TEST_F(WindowTest, WithNothingToShowTheBackgroundShowsAndEachSkipIsLoggedOnce) {
  const raster::Bitmap tile = testing::TestPattern(7, 5);
  struct Case {
    const char* name;
    bool pictures;    // false: none at all; true: all three damaged
    bool background;  // a tiled picture instead of the flat colour
  };
  for (const Case& c : {Case{"no pictures", false, false}, Case{"every picture damaged", true, false},
                        Case{"every picture damaged, a tiled background", true, true}}) {
    SCOPED_TRACE(c.name);
    ResetPlayerFiles();
    // A copy, so parts_ stays the standard set for the later cases.
    SaverParts parts = parts_;
    if (!c.pictures) parts.spec.Pictures.clear();
    for (std::size_t i = 0; i < parts.spec.Pictures.size(); ++i) {
      // A distinct path per index, each filled with undecodable bytes.
      parts.spec.Pictures[i].Path = Path("in/damaged-" + std::to_string(i));
      testing::WriteBytes(parts.spec.Pictures[i].Path, Bytes(100, 0x42));
    }
    if (c.background) {
      parts.spec.Background = MemberSource{Write("in/tile.bmp", testing::BmpFile(tile)), ".bmp"};
    }
    // The screen as another program left it.
    raster::Canvas& screen = app_.form.ImageCanvas();
    // Black differs from both backgrounds, so a screen left untouched is caught.
    screen.SetBrushColor(raster::RGB(0, 0, 0));
    screen.FillRect({0, 0, app_.form.Image().Width(), app_.form.Image().Height()});
    Start(host::SaverMode::Saver, testing::BuildSaver(Path("saver.scr"), parts));
    for (int cycle = 0; cycle < 7; ++cycle) app_.Advance(3000);  // each picture tried twice at least
    const raster::Bitmap& shown = app_.form.Image();
    // The whole screen must equal the window's background bitmap, whether flat or tiled.
    EXPECT_TRUE(shown == window_->Package.Background) << "the background, not black";
    EXPECT_EQ(shown.At(0, 0), c.background ? tile.At(0, 0) : raster::PixelFromColor(kColor1));
    std::vector<std::string> skips;
    // Keeps the text before the first colon of each line mentioning "skipped". Each picture must
    // appear once, in order, despite repeated tries, and none when there are no pictures.
    for (const std::string& line : LogLines()) {
      if (line.find("skipped") != std::string::npos) skips.push_back(line.substr(0, line.find(':')));
    }
    const std::vector<std::string> once =
        c.pictures ? std::vector<std::string>{"Picture 0 skipped", "Picture 1 skipped", "Picture 2 skipped"}
                   : std::vector<std::string>{};
    EXPECT_EQ(skips, once);
    window_.reset();
  }
}

// The first picture, decoded before the toolkit started.
class EarlyPictureTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The tests need a system that can decode a JPEG before the toolkit starts; elsewhere they are
    // skipped.
    if (!pictures::DecodesBeforeToolkit(pictures::PictureFormat::Jpeg)) {
      GTEST_SKIP() << "this system decodes no picture before its toolkit starts";
    }
    // All JPEGs, so that whichever comes first can be decoded early.
    const auto jpeg = [this](const std::string& name, int w, int h) {
      // Test-pattern JPEGs at the standard sizes 32x24 and 20x10, plus 16x16.
      testing::WriteBytes(Path("in/" + name), testing::JpegFile(testing::TestPattern(w, h)));
      return MemberSource{Path("in/" + name), ".jpg"};
    };
    parts_.spec.Pictures = {jpeg("a.jpg", 32, 24), jpeg("b.jpg", 20, 10), jpeg("c.jpg", 16, 16)};
  }
  void TearDown() override {
    // The clock was installed on the shared generator; removing it keeps later tests from seeding
    // through it.
    raster::Rng().SetClock(nullptr);
    WindowTest::TearDown();
  }

  static std::function<std::optional<raster::Rect>()> Screen(int width, int height) {
    // A screen rectangle at the origin with the given size, always known.
    return [width, height] { return std::optional<raster::Rect>(raster::Rect{0, 0, width, height}); };
  }

  // Replays the window's first choice with a fresh generator. Previous -1 means nothing shown yet,
  // with 3 pictures and an empty deck; tests compare the result with ShownPicture.
  static int FirstPick(int order, std::uint32_t seed) {
    raster::RandomGenerator rng;
    rng.Seed(seed);
    std::vector<int> deck;
    return NextPicture(-1, 3, order, deck, rng);
  }

  // Overwrites every picture inside the saver file: from then on only a
  // picture decoded before can show.
  static void DamagePictures(const std::string& saver) {
    // Finds each picture member's byte range through the package reader and overwrites it in place
    // with the same number of bytes. The package layout stays readable while every picture decode
    // fails.
    const PackageInfo info = ReadPackageInfo(saver);
    // Opening for both in and out keeps the file from being truncated.
    std::fstream f(saver, std::ios::in | std::ios::out | std::ios::binary);
    for (const MemberEntry& e : info.PictureTable) {
      const std::optional<FileRange> r = MemberRange(info.Layout, e, MemberKind::Picture);
      // Inside this void helper an ASSERT failure returns only from the helper; the calling test
      // goes on.
      ASSERT_TRUE(r);
      f.seekp(r->Offset);
      f.write(std::string(static_cast<std::size_t>(r->Size), 'B').data(), r->Size);
    }
    ASSERT_TRUE(f.good());
  }

  void StartEarly(const std::string& saver, int screenWidth, int screenHeight) {
    // Finish is called here, so the window starts only after it has returned.
    early_ = EarlyPicture::Start(saver, &registry_, Screen(screenWidth, screenHeight));
    ASSERT_TRUE(early_);
    early_->Finish();
  }
};

TEST_F(EarlyPictureTest, TheEarlyPictureIsTheOneTheWindowChoosesInEveryOrder) {
  for (const int order : {kOrderSequential, kOrderRandom, kOrderShuffled}) {
    SCOPED_TRACE(order);
    app_.terminated = false;
    parts_.spec.Settings.ImageOrder = order;
    const std::string saver = Saver();
    // Two seeds that choose different first pictures (where the order is
    // random): the clock gives the first to the early choice and the second
    // to any later seeding, so the window shows the early picture only if
    // it chooses with the early seed.
    std::uint32_t first = 1, second = 2;
    while (order != kOrderSequential && FirstPick(order, first) == FirstPick(order, second)) ++second;
    // The counter is shared because the clock lambda is copied into the generator. The first call
    // yields the first seed, every later call the second.
    auto calls = std::make_shared<int>(0);
    raster::Rng().SetClock([calls, first, second] { return (*calls)++ == 0 ? first : second; });
    StartEarly(saver, 320, 240);
    // Damaging after the early decode means a correct picture on screen can only come from the
    // early copy.
    DamagePictures(saver);
    Start(host::SaverMode::Saver, saver);
    EXPECT_EQ(window_->ShownPicture, FirstPick(order, first));
    EXPECT_TRUE(ShowsCentred(window_->ShownPicture));
    // FirstPicture false: the first picture counts as shown.
    EXPECT_FALSE(window_->FirstPicture);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"}) << "the early copy was deleted too";
    window_.reset();
    early_.reset();
  }
}

TEST_F(EarlyPictureTest, TheWindowTakesItOnlyAtTheSizeItNeeds) {
  parts_.spec.Settings.Resize = true;
  Start(host::SaverMode::Saver, Saver());
  // The reference: picture 0 fitted to 320x240 by the window itself from an undamaged package.
  const raster::Bitmap decodedByTheWindow = app_.form.Image();
  window_.reset();
  struct Case {
    int width, height;
    bool taken;
  };
  // Only an early decode for the actual 320x240 screen is taken. One made for 640x480 or 320x200
  // is refused; the damaged package then leaves the first picture skipped.
  for (const Case& c : {Case{320, 240, true}, Case{640, 480, false}, Case{320, 200, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string saver = Saver();
    StartEarly(saver, c.width, c.height);
    DamagePictures(saver);
    // The form outlives the windows: whatever the last one drew goes.
    raster::Canvas& screen = app_.form.ImageCanvas();
    screen.SetBrushColor(raster::RGB(0, 0, 0));
    screen.FillRect({0, 0, 320, 240});
    Start(host::SaverMode::Saver, saver);
    EXPECT_EQ(app_.form.Image() == decodedByTheWindow, c.taken);
    EXPECT_EQ(window_->FirstPicture, !c.taken) << "a damaged picture is skipped";
    window_.reset();
    early_.reset();
  }
}

TEST_F(EarlyPictureTest, AnEarlyDecodeThatFailsSkipsThePictureAsTheWindowWould) {
  testing::WriteBytes(parts_.spec.Pictures[0].Path, Bytes(100, 0x42));
  const std::string saver = Saver();
  // Unlike StartEarly, Finish is not called before the window starts.
  early_ = EarlyPicture::Start(saver, &registry_, Screen(320, 240));
  ASSERT_TRUE(early_);
  Start(host::SaverMode::Saver, saver);
  EXPECT_TRUE(window_->FirstPicture) << "nothing shown yet";
  app_.Advance(3000);
  // After the skipped first picture, the first tick shows picture 1.
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

TEST_F(EarlyPictureTest, NothingStartsWhereNothingIsWon) {
  struct Case {
    const char* what;
    std::function<std::string()> saver;
  };
  // Each case differs from the standard parts in one way, and Start must return null for each.
  const Case cases[] = {
      {"a start with the desktop",
       [&] {
         parts_.spec.Settings.DesktopStart = true;
         return Saver();
       }},
      {"no picture",
       [&] {
         parts_.spec.Pictures.clear();
         return Saver();
       }},
      {"a first picture the toolkit decodes",
       [&] {
         // Picture 0 becomes the standard BMP.
         parts_.spec.Pictures[0] = testing::StandardParts(Path("in")).spec.Pictures[1];  // a BMP
         return Saver();
       }},
      {"a file without a package",
       [&] {
         // 4000 bytes with no package in them.
         testing::WriteBytes(Path("plain.scr"), Bytes(4000, 0x42));
         return Path("plain.scr");
       }},
      {"no file", [&] { return Path("missing.scr"); }},
      {"the desktop start stored",
       [&] {
         // A stored DesktopStart overrides the package that has none.
         registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["DesktopStart"] =
             1;
         return Saver();
       }},
  };
  const SaverParts standard = parts_;
  // The unchanged package must succeed; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(EarlyPicture::Start(Saver(), &registry_, Screen(320, 240)))
      << "the case all others differ from";
  for (const Case& c : cases) {
    // The case lambdas change parts_, so it is restored before each one.
    parts_ = standard;
    EXPECT_FALSE(EarlyPicture::Start(c.saver(), &registry_, Screen(320, 240))) << c.what;
  }
}

TEST_F(EarlyPictureTest, TheScreenIsAskedOnlyForAPictureFittedToIt) {
  int asked = 0;
  // Counts its calls and reports that the screen size is unknown.
  const auto unknown = [&asked] {
    ++asked;
    return std::optional<raster::Rect>();
  };
  // A picture kept at its own size never needs the screen.
  EXPECT_TRUE(EarlyPicture::Start(Saver(), &registry_, unknown)) << "shown at its own size";
  EXPECT_EQ(asked, 0);
  parts_.spec.Settings.Resize = true;
  // A fitted picture asks once; the unknown answer makes Start fail.
  EXPECT_FALSE(EarlyPicture::Start(Saver(), &registry_, unknown)) << "fitted to a screen not known";
  EXPECT_EQ(asked, 1);
}

TEST_F(WindowTest, MouseJitterOfFivePixelsIsIgnoredSixEndTheSaver) {
  Start(host::SaverMode::Saver, Saver());
  // The cursor is placed before FormShow, so distances are measured from (100, 100).
  app_.cursor = {100, 100};
  window_->FormShow();
  // Five right and five up stays within the allowed jitter.
  Input(forms::PointerMove{{105, 95}});
  EXPECT_FALSE(window_->Closed());
  EXPECT_EQ(screenSaver_.asked, 0);
  // Six down from the start ends the saver.
  Input(forms::PointerMove{{100, 106}});
  EXPECT_TRUE(window_->Closed());
  EXPECT_EQ(screenSaver_.asked, 1);
  EXPECT_TRUE(app_.Terminated());
  // A normal close shows the cursor again, deletes the melody file, opens the exit address and
  // closes the player last.
  EXPECT_TRUE(app_.cursorVisible);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << "the melody's file goes at close";
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/bye"});
  EXPECT_EQ(player_.log.back(), "close");
  EXPECT_EQ(LogLines(), testing::kSaverLog);
}

TEST_F(WindowTest, KeysAndButtonsEndTheSaverButF2DoesNot) {
  struct Case {
    forms::InputEvent input;
    bool ends;
  };
  // A plain key press ends the saver. F2 ends it on release but not on press, a left button on
  // press but not on release, and a system key also ends it.
  const Case cases[] = {
      {forms::KeyEvent{.code = 65}, true},
      {forms::KeyEvent{.key = forms::Key::F2, .code = 0x71, .down = false}, true},
      {forms::KeyEvent{.key = forms::Key::F2, .code = 0x71}, false},
      {forms::ButtonEvent{forms::MouseButton::Left, true, {}}, true},
      {forms::KeyEvent{.code = 18, .systemKey = true}, true},
      {forms::ButtonEvent{forms::MouseButton::Left, false, {}}, false},
  };
  // Each case gets a fresh window and a cleared terminated flag.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    app_.terminated = false;
    Start(host::SaverMode::Saver, Saver());
    Input(cases[i].input);
    EXPECT_EQ(window_->Closed(), cases[i].ends) << "case " << i;
    window_.reset();
  }
}

TEST_F(WindowTest, F1OpensTheF1AddressAtTheEnd) {
  Start(host::SaverMode::Saver, Saver());
  Input(forms::KeyEvent{.key = forms::Key::F1, .code = 0x70});
  EXPECT_TRUE(window_->Closed());
  // Only the F1 address is opened, not the exit address as well.
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/f1"});
}

TEST_F(WindowTest, RefusedPermissionKeepsTheShowGoing) {
  screenSaver_.allow = false;
  // One picture, so the timer starts off.
  parts_.spec.Pictures.resize(1);
  Start(host::SaverMode::Saver, Saver());
  EXPECT_FALSE(window_->Timer().Enabled());
  Input(forms::KeyEvent{.code = 65});
  EXPECT_FALSE(window_->Closed());
  // Suspended stays false after a refusal.
  EXPECT_FALSE(window_->Suspended);
  // The refusal turns the timer on once: the one picture comes again, with
  // a transition, and the timer stays off after it.
  EXPECT_TRUE(window_->Timer().Enabled());
  app_.Advance(3000);
  EXPECT_FALSE(window_->Timer().Enabled());
  EXPECT_TRUE(ShowsCentred(0));
}

TEST_F(WindowTest, InputDuringATransitionStopsItThenAsksAndEnds) {
  parts_.spec.Texts.EffectSet = "\x05";
  Start(host::SaverMode::Saver, Saver());
  bool busyAtInput = false;
  // On the third message-loop run the hook records whether the transition is busy and injects a
  // key.
  app_.onProcessMessages = [&](int count) {
    if (count == 3) {
      busyAtInput = window_->Transitions().Busy();
      app_.Inject(forms::KeyEvent{.code = 65});
    }
  };
  app_.Advance(3000);
  EXPECT_TRUE(busyAtInput);
  // Fewer than 8 runs: the transition stopped at its next frame after the key.
  EXPECT_LT(app_.processed, 8) << "the transition stopped at its next frame";
  // The request comes once, after the transition has stopped.
  EXPECT_EQ(screenSaver_.asked, 1) << "asked once, after the transition";
  EXPECT_TRUE(window_->Closed());
  EXPECT_TRUE(ShowsCentred(1)) << "the new picture is complete on screen";
}

TEST_F(WindowTest, InputDuringATransitionWithARefusalGoesOnWithoutMusic) {
  parts_.spec.Texts.EffectSet = "\x05";
  screenSaver_.allow = false;
  Start(host::SaverMode::Saver, Saver());
  // The melody must be playing before the refusal for its stop to mean anything.
  ASSERT_TRUE(player_.Playing());
  app_.onProcessMessages = [&](int count) {
    if (count == 3) app_.Inject(forms::KeyEvent{.code = 65});
  };
  app_.Advance(3000);
  EXPECT_FALSE(window_->Closed());
  // The refused close stops the music, but the pictures go on.
  EXPECT_FALSE(player_.Playing());
  EXPECT_TRUE(ShowsCentred(1));
  // Removing the hook keeps the next transition undisturbed.
  app_.onProcessMessages = nullptr;
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2)) << "the slideshow goes on";
}

TEST_F(WindowTest, MusicFollowsTheTableAndLoops) {
  const std::string tune = parts_.spec.Music[0].Path;
  // Two table entries share one file with different extensions, so the temporary file's name shows
  // which entry is playing.
  parts_.spec.Music = {{tune, ".wav"}, {tune, ".mid"}};
  Start(host::SaverMode::Saver, Saver());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
  ASSERT_TRUE(player_.FinishMelody());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.mid"}) << "the finished melody's file is gone";
  ASSERT_TRUE(player_.FinishMelody());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"}) << "Loop starts again";
  // An aborted end does not move on: the count stays at the three plays so far.
  player_.Report(media::NotifyValue::Aborted);
  EXPECT_EQ(player_.played.size(), 3u) << "only a successful end moves on";
}

TEST_F(WindowTest, MusicOrderBySettings) {
  struct Case {
    bool mute, shuffle, loop;
    std::size_t plays;  // after the first melody ends three times over
  };
  // Mute plays nothing. Without Loop, the two entries play once each. With Loop, the first play
  // plus one after each of three ends makes 4.
  const Case cases[] = {
      {true, false, true, 0},  {false, false, false, 2}, {false, false, true, 4},
      {false, true, false, 2}, {false, true, true, 4},
  };
  const std::string tune = parts_.spec.Music[0].Path;
  for (const Case& c : cases) {
    app_.terminated = false;
    // A fresh player per case, so played counts only this case.
    player_ = media::null::NullPlayer();
    parts_.spec.Music = {{tune, ".wav"}, {tune, ".mid"}};
    parts_.spec.Settings.Mute = c.mute;
    parts_.spec.Settings.Shuffle = c.shuffle;
    parts_.spec.Settings.Loop = c.loop;
    Start(host::SaverMode::Saver, Saver());
    for (int i = 0; i < 3; ++i) player_.FinishMelody();
    EXPECT_EQ(player_.played.size(), c.plays) << c.mute << c.shuffle << c.loop;
    if (c.mute) {
      EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << "no melody is ever extracted";
    }
    window_.reset();
  }
}

TEST_F(WindowTest, AMelodyThatCannotOpenLeavesTheShowSilent) {
  // The player refuses ".wav" files, the format of the only melody.
  player_.refused = {".wav"};
  Start(host::SaverMode::Saver, Saver());
  EXPECT_FALSE(player_.Playing());
  app_.Advance(3000);
  // The slideshow still moves on in silence.
  EXPECT_EQ(window_->ShownPicture, 1);
}

TEST_F(WindowTest, EndSessionClosesMusicAndFilesWithoutAsking) {
  Start(host::SaverMode::Saver, Saver());
  app_.OnEndSession();
  EXPECT_TRUE(window_->Closed());
  // Ending the session closes without asking permission.
  EXPECT_EQ(screenSaver_.asked, 0);
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(WindowTest, ConfigModeFillsThePanelAndSavesAllEightValuesOnEscape) {
  parts_.spec.Settings.Seconds = 7;
  // The length is given explicitly, so all four bytes make up the set.
  parts_.spec.Texts.EffectSet = std::string("\x01\x02\x40\x6a", 4);
  Start(host::SaverMode::Config, Saver());
  EXPECT_FALSE(window_->MainSaverActive);
  ASSERT_TRUE(window_->CfgBox);
  EXPECT_EQ(window_->CfgBox->ReadPanel().Seconds, 7);
  EXPECT_TRUE(window_->CfgBox->ReadPanel().Effects[63]);
  // Configuration mode reads neither pictures nor background and extracts no file.
  EXPECT_TRUE(window_->Package.PictureTable.empty());
  EXPECT_TRUE(window_->Package.Background.Empty());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_EQ(LogLines().size(), 8u);

  // Sets one second and clears every effect through the panel before Escape.
  window_->CfgBox->Find("edSeconds").SetPosition(1);
  window_->CfgBox->btnSelectNoneClick();
  Input(forms::KeyEvent{.key = forms::Key::Escape, .code = 0x1B});
  EXPECT_TRUE(window_->Closed());
  // Closing configuration opens no address.
  EXPECT_TRUE(opened_.empty());
  const registry::KeyPath key{"Software", "Vistaloom", parts_.spec.Texts.Title};
  // Each of the eight names must be stored after Escape.
  for (const char* name :
       {"Seconds", "Stretch", "Resize", "Loop", "Mute", "Effect", "EffectSpeed", "DesktopStart"}) {
    EXPECT_NE(registry_.FindValue(key, name), nullptr) << name;
  }
  // The values from the panel arrive: one second and an empty effect set.
  EXPECT_EQ(*registry_.FindValue(key, "Seconds"), registry::Value(1));
  EXPECT_EQ(*registry_.FindValue(key, "Effect"), registry::Value(std::string()));
  EXPECT_EQ(*registry_.FindValue(key, "Loop"), registry::Value(1));
}

TEST_F(WindowTest, OnlyConfigurationModeBuildsThePanel) {
  // The window is replaced on each Start, so each mode is checked with its own window.
  for (host::SaverMode mode : {host::SaverMode::Saver, host::SaverMode::Preview}) {
    Start(mode, Saver());
    EXPECT_EQ(window_->CfgBox, nullptr);
    EXPECT_EQ(app_.form.FindControl("btnClose"), nullptr);
  }
  Start(host::SaverMode::Config, Saver());
  ASSERT_NE(window_->CfgBox, nullptr);
  EXPECT_NE(app_.form.FindControl("btnClose"), nullptr);
  // The preview timer runs only in configuration.
  EXPECT_TRUE(window_->tmrPreviewTrans().Enabled());
}

TEST_F(WindowTest, StoredSettingsOverrideThePackage) {
  auto& values = registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values;
  values["Seconds"] = 1;
  values["Stretch"] = 1;
  Start(host::SaverMode::Saver, Saver());
  // One stored second gives a 1000 ms interval.
  EXPECT_EQ(window_->Timer().Interval(), 1000);
  // Stretched over the screen, the picture's top-left pixel lands at (0, 0), where the background
  // would show otherwise.
  EXPECT_EQ(app_.form.Image().At(0, 0), Picture(0).At(0, 0)) << "stretched over the screen";
}

TEST_F(WindowTest, AStoredValueOfTheWrongTypeFailsTheRead) {
  // Seconds stored as text instead of a number.
  registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Seconds"] =
      std::string("5");
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].icon, forms::MessageBoxIcon::Error);
  EXPECT_EQ(app_.boxes[0].text, kReadErrorText);
  // The read failed before the package's title was applied.
  EXPECT_EQ(app_.boxes[0].caption, "Screen Saver") << "the package's title was not taken yet";
  EXPECT_TRUE(app_.Terminated());
  EXPECT_FALSE(player_.Playing());
  // After the failed read the show never starts: no music and no timer.
  EXPECT_FALSE(window_->Timer().Enabled());
}

TEST_F(WindowTest, AReadFailingAfterTheSettingsSettledShowsThePackagesTitleAndColour) {
  // A background no decoder reads fails the read at one of its last steps.
  parts_.spec.Background = MemberSource{Write("in/bad.tif", Bytes(64, 1)), ".tif"};
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].caption, "春天的花");
  EXPECT_EQ(app_.boxes[0].text, kReadErrorText);
  EXPECT_EQ(app_.form.caption, "春天的花");
  // Title and colour were already applied when the background failed.
  EXPECT_EQ(app_.form.color, kColor1);
  // The interval was set, but the timer never started.
  EXPECT_EQ(window_->Timer().Interval(), 3000);
  EXPECT_FALSE(window_->Timer().Enabled());
  EXPECT_TRUE(app_.Terminated());
}

TEST_F(WindowTest, StoredSettingsReachTheTimerAndThePanelMadeUsable) {
  auto& values = registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values;
  // Zero seconds becomes 1 in both the timer and the panel, and speed 99 becomes 10.
  values["Seconds"] = 0;
  values["EffectSpeed"] = 99;
  Start(host::SaverMode::Config, Saver());
  ASSERT_TRUE(window_->CfgBox);
  EXPECT_EQ(window_->Timer().Interval(), 1000);
  EXPECT_EQ(window_->CfgBox->ReadPanel().Seconds, 1);
  EXPECT_EQ(window_->CfgBox->ReadPanel().EffectSpeed, 10);
  EXPECT_EQ(app_.Title(), "春天的花");
  EXPECT_EQ(app_.form.caption, "春天的花");
}

TEST_F(WindowTest, AnUnreadableStoreLeavesThePackageDefaults) {
  // Opening the store fails, so no stored value overrides the package and no error is shown.
  registry_.FailOpens(true);
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.boxes.empty());
  EXPECT_EQ(window_->Timer().Interval(), 3000);
}

TEST_F(WindowTest, AFailedSaveIsReported) {
  Start(host::SaverMode::Config, Saver());
  // Commits fail only after start, so the save on Return is the failure reported.
  registry_.FailCommits(true);
  Input(forms::KeyEvent{.key = forms::Key::Return, .code = 0x0D});
  EXPECT_TRUE(window_->Closed());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].icon, forms::MessageBoxIcon::Error);
}

TEST_F(WindowTest, WithoutThePackageSaverAndConfigShowTheErrorBoxPreviewStaysEmpty) {
  // 5000 bytes with no package.
  const std::string plain = Write("plain", Bytes(5000, 0x11));
  for (host::SaverMode mode : {host::SaverMode::Saver, host::SaverMode::Config}) {
    app_.terminated = false;
    app_.boxes.clear();
    // Saver and configuration each report the missing package in a box captioned "Screen Saver"
    // and terminate.
    Start(mode, plain);
    ASSERT_EQ(app_.boxes.size(), 1u);
    EXPECT_EQ(app_.boxes[0].caption, "Screen Saver");
    EXPECT_TRUE(app_.Terminated());
    window_.reset();
  }
  app_.terminated = false;
  // Preview shows no box and leaves the form black and empty.
  Start(host::SaverMode::Preview, plain);
  EXPECT_TRUE(app_.form.stretched.Empty());
  EXPECT_EQ(app_.form.color, raster::RGB(0, 0, 0));
}

TEST_F(WindowTest, PreviewShowsThePreviewPictureAndNothingElse) {
  Start(host::SaverMode::Preview, Saver());
  EXPECT_TRUE(window_->PreviewMode);
  // The preview picture from the package is shown stretched.
  EXPECT_EQ(app_.form.stretched, pictures::LoadAnyImage(parts_.spec.PreviewPath));
  EXPECT_FALSE(window_->Timer().Enabled());
  // Preview never calls the player, installs no input filter and commits nothing.
  EXPECT_TRUE(player_.log.empty());
  EXPECT_FALSE(app_.filter);
  EXPECT_EQ(registry_.Commits(), 0);
  // Closing the preview opens no address.
  app_.form.Close();
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WindowTest, AnX11HostOwnsTheInput) {
  screenSaver_.handlesInput = false;
  Start(host::SaverMode::Saver, Saver());
  // When the host owns the input, the window installs no input filter.
  EXPECT_FALSE(app_.filter);
}

// Several monitors: a 320 x 240 one (the main form's) and a 160 x 120 one
// beside it, 480 x 240 around both.
class MonitorsWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    allMonitors_ = true;
    // Rectangles are left, top, right, bottom: the second monitor is 160x120 at x = 320.
    app_.monitors = {{0, 0, 320, 240}, {320, 0, 480, 120}};
    app_.form.client = {0, 0, 320, 240};
    // One effect, so the monitor tests can see that a transition ran.
    parts_.spec.Texts.EffectSet = "\x05";
  }
  void StoreMonitors(int mode) {
    // Mode 1 gives each monitor its own picture and mode 2 one picture across all, as the tests
    // below expect. With no stored value every monitor shows the same picture.
    registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Monitors"] =
        std::int32_t{mode};
  }
  // The pixel at the middle of picture i, and whether an image shows it
  // where a picture centred at (cx, cy) has its middle.
  bool MiddleAt(const raster::Bitmap& image, int i, int cx, int cy) {
    const raster::Bitmap p = Picture(i);
    // Checks one pixel only; an empty image never matches.
    return !image.Empty() && image.At(cx, cy) == p.At(p.Width() / 2, p.Height() / 2);
  }
  // The form of the first monitor besides the main one.
  const raster::Bitmap& Second() { return app_.monitorForms.at(0)->Image(); }
};

TEST_F(MonitorsWindowTest, TheSameSlideshowOnEveryMonitorChangingTogether) {
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.monitorForms.size(), 1u);
  // The extra form covers its monitor: 160x120 at (320, 0).
  EXPECT_EQ(app_.monitorForms[0]->arrangements.back(), "fullscreen on 320,0 160x120");
  EXPECT_TRUE(app_.monitorForms[0]->visible);
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_TRUE(MiddleAt(Second(), 0, 80, 60));
  // A 32x24 picture centred on 160x120 starts at (64, 48), so (2, 2) is background.
  EXPECT_EQ(Second().At(2, 2), raster::PixelFromColor(kColor1));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_TRUE(MiddleAt(Second(), 1, 80, 60));
  EXPECT_GT(app_.processed, 0) << "with a transition";
}

TEST_F(MonitorsWindowTest, EachMonitorItsOwnPictureInTheOrder) {
  StoreMonitors(1);
  Start(host::SaverMode::Saver, Saver());
  // The main monitor takes picture 0, the second the next one in order.
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_TRUE(MiddleAt(Second(), 1, 80, 60));
  app_.Advance(3000);
  // Both move two places on: 2 and 0, then 1 and 2.
  EXPECT_TRUE(ShowsCentred(2));
  EXPECT_TRUE(MiddleAt(Second(), 0, 80, 60));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_TRUE(MiddleAt(Second(), 2, 80, 60));
}

TEST_F(MonitorsWindowTest, OnePictureAcrossAllMonitors) {
  StoreMonitors(2);
  Start(host::SaverMode::Saver, Saver());
  // Centred in 480 x 240: its middle at (240, 120), on the main monitor.
  EXPECT_TRUE(MiddleAt(app_.form.Image(), 0, 240, 120));
  EXPECT_FALSE(MiddleAt(app_.form.Image(), 0, 160, 120));
  // The second monitor shows its part of the same frame: background there.
  EXPECT_EQ(Second().At(80, 60), raster::PixelFromColor(kColor1));
  app_.Advance(3000);
  EXPECT_TRUE(MiddleAt(app_.form.Image(), 1, 240, 120));
}

TEST_F(MonitorsWindowTest, MonitorsThatComeAndGoGetAndLoseTheirWindows) {
  Start(host::SaverMode::Saver, Saver());
  // The third monitor is 200x160 at (0, 240).
  app_.SetMonitors({{0, 0, 320, 240}, {320, 0, 480, 120}, {0, 240, 200, 400}});
  ASSERT_EQ(app_.monitorForms.size(), 2u);
  forms::null::NullForm* third = app_.monitorForms[1];
  EXPECT_EQ(third->arrangements.back(), "fullscreen on 0,240 200x160");
  EXPECT_TRUE(third->visible);
  // Its middle is (100, 80).
  EXPECT_TRUE(MiddleAt(third->Image(), 0, 100, 80));
  // The second goes and the third becomes larger: one window is left, fitted.
  app_.SetMonitors({{0, 0, 320, 240}, {0, 240, 300, 440}});
  ASSERT_EQ(app_.monitorForms.size(), 1u);
  EXPECT_EQ(app_.monitorForms[0]->arrangements.back(), "fullscreen on 0,240 300x200");
  EXPECT_TRUE(MiddleAt(app_.monitorForms[0]->Image(), 0, 150, 100));
  app_.Advance(3000);
  // The fitted window follows the slideshow to picture 1.
  EXPECT_TRUE(MiddleAt(app_.monitorForms[0]->Image(), 1, 150, 100));
  // Down to one monitor: the main form alone, the show goes on.
  app_.SetMonitors({{0, 0, 320, 240}});
  // With one monitor left, only the main form remains.
  EXPECT_TRUE(app_.monitorForms.empty());
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
}

TEST_F(MonitorsWindowTest, AnX11HostsWindowIsCoveredAloneAndOneMonitorChangesNothing) {
  allMonitors_ = false;
  // Without AllMonitors no extra form is made, even with two monitors.
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.monitorForms.empty());
  allMonitors_ = true;
  app_.monitors = {{0, 0, 320, 240}};
  StoreMonitors(2);
  // One monitor with mode 2 leaves picture 0 centred on the main form and makes no extra forms.
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.monitorForms.empty());
  EXPECT_TRUE(ShowsCentred(0));
}

}  // namespace
}  // namespace slidesaver
