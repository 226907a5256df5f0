// The full-screen slideshow driven headless: pictures, transitions, music,
// the input that ends it, and its windows on several monitors.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "slideshow/slideshow.h"

#include "tests/slideshow/modes_fixture.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::FakeScreenSaver;
using testing::kColor1;
using testing::ModeTest;
using testing::SaverParts;

// Uses ModeTest's built saver, in-memory registry, null application and player, and fake screen
// saver host as they are.
class SlideshowTest : public ModeTest {};

TEST_F(SlideshowTest, SaverShowsTheFirstPictureAtOnceThenTheNextAfterSeconds) {
  // Effect 5 is the only effect, so every picture change after the first runs a transition drawn
  // over several message passes.
  parts_.spec.Texts.EffectSet = "\x05";
  Start(host::SaverMode::Saver, Saver());
  // processed counts the message passes made while drawing. Zero means the first picture was drawn
  // directly.
  EXPECT_EQ(app_.processed, 0) << "the first picture comes without a transition";
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_EQ(saver_->ShownPicture(), 0);
  // CurrentPicture already points one past the shown picture, at the next one to show.
  EXPECT_EQ(saver_->Package().CurrentPicture, 1);
  EXPECT_TRUE(saver_->SlideTimer().Enabled());
  // The interval is in milliseconds: three seconds per picture.
  EXPECT_EQ(saver_->SlideTimer().Interval(), 3000);
  EXPECT_EQ(app_.form.caption, "春天的花");
  EXPECT_TRUE(app_.form.toolWindow);

  // 2999 ms is one short of the interval, so the change must wait for the last millisecond.
  app_.Advance(2999);
  EXPECT_EQ(saver_->ShownPicture(), 0);
  app_.Advance(1);
  EXPECT_EQ(saver_->ShownPicture(), 1);
  EXPECT_GT(app_.processed, 10) << "effect 5 runs frame by frame";
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_EQ(saver_->Package().CurrentPicture, 2);
  EXPECT_TRUE(saver_->SlideTimer().Enabled());

  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
  app_.Advance(3000);
  // After three pictures the sequential order wraps back to picture 0.
  EXPECT_TRUE(ShowsCentred(0));
  // Every picture file was deleted once drawn; only the melody is out.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

TEST_F(SlideshowTest, FitModesPlaceThePictureOverTheBackground) {
  struct Case {
    bool stretch, resize;
    raster::Rect where;  // of the 32x24 JPEG on the 320x240 screen
  };
  // The 32x24 picture centred on 320x240 starts at (320-32)/2 = 144 and (240-24)/2 = 108. Both
  // stretch and resize fill the whole screen, because 320/32 and 240/24 are both 10, so keeping
  // the proportions changes nothing.
  const Case cases[] = {
      {false, false, {144, 108, 176, 132}},
      {true, false, {0, 0, 320, 240}},
      {true, true, {0, 0, 320, 240}},
      {false, true, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    // The flag is cleared so that the next Start runs as if the application had not ended.
    app_.terminated = false;
    parts_.spec.Settings.Stretch = c.stretch;
    parts_.spec.Settings.Resize = c.resize;
    Start(host::SaverMode::Saver, Saver());
    const raster::Bitmap& got = app_.form.Image();
    const raster::Pixel bg = raster::PixelFromColor(kColor1);
    // The two corners just inside the rectangle must differ from the background colour. The pixel
    // just left of it and the one just right of it must match the background.
    for (const auto& [x, y, inside] :
         std::vector<std::tuple<int, int, bool>>{{c.where.left, c.where.top, true},
                                                 {c.where.right - 1, c.where.bottom - 1, true},
                                                 {c.where.left - 1, c.where.top, false},
                                                 {c.where.right, c.where.bottom - 1, false}}) {
      // When the picture fills the screen, its outside points fall off the image and are skipped.
      if (x < 0 || y < 0 || x >= got.Width() || y >= got.Height()) continue;
      EXPECT_EQ(got.At(x, y) != bg, inside) << c.stretch << c.resize << " at " << x << "," << y;
    }
    Stop();
  }
}

TEST_F(SlideshowTest, ResizeKeepsTheProportionsOfAWidePicture) {
  parts_.spec.Settings.Resize = true;
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);  // picture 1, 20 x 10: H' = 320 * 10 / 20 = 160
  const raster::Bitmap& got = app_.form.Image();
  const raster::Pixel bg = raster::PixelFromColor(kColor1);
  // A height of 160 centred in 240 leaves (240-160)/2 = 40 rows above. Rows 40..199 show the
  // picture, while rows 39 and 200 show the background.
  EXPECT_EQ(got.At(5, 39), bg);
  EXPECT_NE(got.At(5, 40), bg);
  EXPECT_NE(got.At(5, 199), bg);
  EXPECT_EQ(got.At(5, 200), bg);
}

TEST_F(SlideshowTest, EmptyEffectSetChangesPicturesWithAPlainCopy) {
  // An empty Effect value stored in the settings key takes precedence over the package's effect
  // set.
  registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Effect"] =
      std::string();
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);
  EXPECT_EQ(saver_->ShownPicture(), 1);
  EXPECT_EQ(app_.processed, 0) << "a plain copy needs no frames";
}

TEST_F(SlideshowTest, TimerSetUpByPictureCountAndDesktopStart) {
  struct Case {
    int pictures;
    bool desktop;
    bool enabled;
    int interval;
    bool showsDesktop;
  };
  // One picture or none leaves the timer off. DesktopStart with several pictures first shows the
  // desktop copy with a 1 ms interval. An interval of -1 is never checked, because it appears only
  // in rows whose timer is off.
  const Case cases[] = {
      {3, false, true, 3000, false},
      {3, true, true, 1, true},
      {1, false, false, -1, false},
      {1, true, false, -1, true},
      // Without pictures the saver keeps its background, not a desktop copy.
      {0, false, false, -1, false},
      {0, true, false, -1, false},
  };
  // A copy of all three pictures, so that each case can take its first c.pictures of them.
  const auto allPictures = parts_.spec.Pictures;
  for (const Case& c : cases) {
    app_.terminated = false;
    parts_.spec.Pictures.assign(allPictures.begin(), allPictures.begin() + c.pictures);
    parts_.spec.Settings.DesktopStart = c.desktop;
    Start(host::SaverMode::Saver, Saver());
    EXPECT_EQ(saver_->SlideTimer().Enabled(), c.enabled) << c.pictures << " pictures, desktop " << c.desktop;
    if (c.enabled) {
      EXPECT_EQ(saver_->SlideTimer().Interval(), c.interval);
    }
    // The top-left pixel has the desktop colour only while the desktop copy is on screen.
    const bool desktop = app_.form.Image().At(0, 0) == raster::PixelFromColor(app_.desktopColor);
    EXPECT_EQ(desktop, c.showsDesktop) << c.pictures << " pictures, desktop " << c.desktop;
    // One millisecond later picture 0 replaces the desktop, and the interval is back to three
    // seconds.
    if (c.desktop && c.pictures > 1) {
      app_.Advance(1);
      EXPECT_TRUE(ShowsCentred(0)) << "the first picture follows the desktop";
      EXPECT_EQ(saver_->SlideTimer().Interval(), 3000);
    }
    Stop();
  }
}

TEST_F(SlideshowTest, PicturesThatFailToDecodeAreSkipped) {
  // Picture 1 is overwritten with bytes that no picture decoder accepts.
  testing::WriteBytes(parts_.spec.Pictures[1].Path, Bytes(100, 0x42));  // not a BMP
  Start(host::SaverMode::Saver, Saver());
  app_.Advance(3000);
  EXPECT_EQ(saver_->ShownPicture(), 0) << "the damaged picture left the screen as it was";
  EXPECT_TRUE(ShowsCentred(0));
  // The next interval moves on past the damaged picture to picture 2.
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
  // The damaged picture's temporary file is deleted as well.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

TEST_F(SlideshowTest, WithNothingToShowTheBackgroundShowsAndEachSkipIsLoggedOnce) {
  // A small 7x5 pattern, so that tiling repeats it across the screen.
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
    // Each case edits a copy, so parts_ stays the same for the next case.
    SaverParts parts = parts_;
    if (!c.pictures) parts.spec.Pictures.clear();
    for (std::size_t i = 0; i < parts.spec.Pictures.size(); ++i) {
      parts.spec.Pictures[i].Path = Path("in/damaged-" + std::to_string(i));
      testing::WriteBytes(parts.spec.Pictures[i].Path, Bytes(100, 0x42));
    }
    if (c.background) {
      parts.spec.Background = MemberSource{Write("in/tile.bmp", testing::BmpFile(tile)), ".bmp"};
    }
    // The screen as another program left it.
    raster::Canvas& screen = app_.form.ImageCanvas();
    // The screen is blackened first. A black result would then show that the saver left the screen
    // as it found it instead of painting its background.
    screen.SetBrushColor(raster::RGB(0, 0, 0));
    screen.FillRect({0, 0, app_.form.Image().Width(), app_.form.Image().Height()});
    Start(host::SaverMode::Saver, testing::BuildSaver(Path("saver.scr"), parts));
    // Seven intervals try each of the three pictures at least twice, which checks that a skip is
    // logged only the first time.
    for (int cycle = 0; cycle < 7; ++cycle) app_.Advance(3000);  // each picture tried twice at least
    const raster::Bitmap& shown = app_.form.Image();
    EXPECT_TRUE(shown == saver_->Package().Background) << "the background, not black";
    EXPECT_EQ(shown.At(0, 0), c.background ? tile.At(0, 0) : raster::PixelFromColor(kColor1));
    std::vector<std::string> skips;
    for (const std::string& line : LogLines()) {
      // Only the text before the colon is kept, so any details after it do not affect the
      // comparison.
      if (line.find("skipped") != std::string::npos) skips.push_back(line.substr(0, line.find(':')));
    }
    const std::vector<std::string> once =
        c.pictures ? std::vector<std::string>{"Picture 0 skipped", "Picture 1 skipped", "Picture 2 skipped"}
                   : std::vector<std::string>{};
    // No pictures means no skip lines. Three damaged pictures means one line each, in index order.
    EXPECT_EQ(skips, once);
    Stop();
  }
}

TEST_F(SlideshowTest, MouseJitterOfFivePixelsIsIgnoredSixEndTheSaver) {
  Start(host::SaverMode::Saver, Saver());
  app_.cursor = {100, 100};
  // OnShown records the cursor at (100, 100) as the point that later moves are measured from.
  saver_->OnShown();
  // The move is 5 pixels on each axis, which is within the tolerance, so the saver stays open and
  // does not ask the host.
  Input(forms::PointerMove{{105, 95}});
  EXPECT_FALSE(saver_->Closed());
  EXPECT_EQ(screenSaver_.asked, 0);
  // 6 pixels down exceeds the tolerance: the host is asked once, the saver closes, and the
  // application ends.
  Input(forms::PointerMove{{100, 106}});
  EXPECT_TRUE(saver_->Closed());
  EXPECT_EQ(screenSaver_.asked, 1);
  EXPECT_TRUE(app_.Terminated());
  EXPECT_TRUE(app_.cursorVisible);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << "the melody's file goes at close";
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/bye"});
  EXPECT_EQ(player_.log.back(), "close");
  EXPECT_EQ(LogLines(), testing::kSaverLog);
}

TEST_F(SlideshowTest, KeysAndButtonsEndTheSaverButF2DoesNot) {
  struct Case {
    forms::InputEvent input;
    bool ends;
  };
  // A key press ends the saver, and so do a left button press and a system key. F2 ends it only on
  // its release. A released button does not end it.
  const Case cases[] = {
      {forms::KeyEvent{.code = 65}, true},
      {forms::KeyEvent{.key = forms::Key::F2, .code = 0x71, .down = false}, true},
      {forms::KeyEvent{.key = forms::Key::F2, .code = 0x71}, false},
      {forms::ButtonEvent{forms::MouseButton::Left, true, {}}, true},
      {forms::KeyEvent{.code = 18, .systemKey = true}, true},
      {forms::ButtonEvent{forms::MouseButton::Left, false, {}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    app_.terminated = false;
    Start(host::SaverMode::Saver, Saver());
    Input(cases[i].input);
    EXPECT_EQ(saver_->Closed(), cases[i].ends) << "case " << i;
    Stop();
  }
}

TEST_F(SlideshowTest, F1OpensTheF1AddressAtTheEnd) {
  Start(host::SaverMode::Saver, Saver());
  Input(forms::KeyEvent{.key = forms::Key::F1, .code = 0x70});
  EXPECT_TRUE(saver_->Closed());
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/f1"});
}

TEST_F(SlideshowTest, RefusedPermissionKeepsTheShowGoing) {
  // The host refuses to let the saver close. With a single picture, the timer starts off.
  screenSaver_.allow = false;
  parts_.spec.Pictures.resize(1);
  Start(host::SaverMode::Saver, Saver());
  EXPECT_FALSE(saver_->SlideTimer().Enabled());
  // A key press asks the host for permission, and the refusal keeps the saver open and listening.
  Input(forms::KeyEvent{.code = 65});
  EXPECT_FALSE(saver_->Closed());
  EXPECT_FALSE(saver_->Suspended());
  // The refusal turns the timer on once: the one picture comes again, with
  // a transition, and the timer stays off after it.
  EXPECT_TRUE(saver_->SlideTimer().Enabled());
  app_.Advance(3000);
  EXPECT_FALSE(saver_->SlideTimer().Enabled());
  EXPECT_TRUE(ShowsCentred(0));
}

TEST_F(SlideshowTest, InputDuringATransitionStopsItThenAsksAndEnds) {
  parts_.spec.Texts.EffectSet = "\x05";
  Start(host::SaverMode::Saver, Saver());
  bool busyAtInput = false;
  // The hook runs on every message pass. On the third pass the transition is still running, and a
  // key press is injected.
  app_.onProcessMessages = [&](int count) {
    if (count == 3) {
      busyAtInput = saver_->Transitions().Busy();
      app_.Inject(forms::KeyEvent{.code = 65});
    }
  };
  app_.Advance(3000);
  EXPECT_TRUE(busyAtInput);
  // Fewer than 8 passes shows that the transition stopped at its next frame instead of running to
  // the end.
  EXPECT_LT(app_.processed, 8) << "the transition stopped at its next frame";
  EXPECT_EQ(screenSaver_.asked, 1) << "asked once, after the transition";
  EXPECT_TRUE(saver_->Closed());
  EXPECT_TRUE(ShowsCentred(1)) << "the new picture is complete on screen";
}

TEST_F(SlideshowTest, InputDuringATransitionWithARefusalGoesOnWithoutMusic) {
  parts_.spec.Texts.EffectSet = "\x05";
  screenSaver_.allow = false;
  Start(host::SaverMode::Saver, Saver());
  ASSERT_TRUE(player_.Playing());
  app_.onProcessMessages = [&](int count) {
    // The same injection as in the previous test, but here the host refuses, so the saver must
    // continue.
    if (count == 3) app_.Inject(forms::KeyEvent{.code = 65});
  };
  app_.Advance(3000);
  EXPECT_FALSE(saver_->Closed());
  EXPECT_FALSE(player_.Playing());
  EXPECT_TRUE(ShowsCentred(1));
  // The hook is removed so that the next transition runs undisturbed.
  app_.onProcessMessages = nullptr;
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2)) << "the slideshow goes on";
}

TEST_F(SlideshowTest, MusicFollowsTheTableAndLoops) {
  const std::string tune = parts_.spec.Music[0].Path;
  // The same file appears twice with different extensions. The extracted file's name follows each
  // entry's extension, which shows which entry is playing.
  parts_.spec.Music = {{tune, ".wav"}, {tune, ".mid"}};
  Start(host::SaverMode::Saver, Saver());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
  // FinishMelody reports a successful end. The finished file is then deleted and the next entry is
  // extracted.
  ASSERT_TRUE(player_.FinishMelody());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.mid"}) << "the finished melody's file is gone";
  ASSERT_TRUE(player_.FinishMelody());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"}) << "Loop starts again";
  // An aborted end does not advance. played stays at 3: wav, mid, wav.
  player_.Report(media::NotifyValue::Aborted);
  EXPECT_EQ(player_.played.size(), 3u) << "only a successful end moves on";
}

TEST_F(SlideshowTest, MusicOrderBySettings) {
  struct Case {
    bool mute, shuffle, loop;
    std::size_t plays;  // after the first melody ends three times over
  };
  // Without Loop, the two melodies play once each, so 2. With Loop, the first play plus three ends
  // gives 4. Mute plays nothing.
  const Case cases[] = {
      {true, false, true, 0},  {false, false, false, 2}, {false, false, true, 4},
      {false, true, false, 2}, {false, true, true, 4},
  };
  const std::string tune = parts_.spec.Music[0].Path;
  for (const Case& c : cases) {
    app_.terminated = false;
    // A fresh player for each case, so played counts from zero.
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
    Stop();
  }
}

TEST_F(SlideshowTest, AMelodyThatCannotOpenLeavesTheShowSilent) {
  // The player refuses .wav files, so the only starting melody never plays. The pictures still
  // change.
  player_.refused = {".wav"};
  Start(host::SaverMode::Saver, Saver());
  EXPECT_FALSE(player_.Playing());
  app_.Advance(3000);
  EXPECT_EQ(saver_->ShownPicture(), 1);
}

TEST_F(SlideshowTest, EndSessionClosesMusicAndFilesWithoutAsking) {
  Start(host::SaverMode::Saver, Saver());
  // Ending the session closes the saver without asking the host, stops the music and removes every
  // temporary file.
  app_.OnEndSession();
  EXPECT_TRUE(saver_->Closed());
  EXPECT_EQ(screenSaver_.asked, 0);
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(SlideshowTest, AnX11HostOwnsTheInput) {
  // When the host handles no input, the application gets no input filter.
  screenSaver_.handlesInput = false;
  Start(host::SaverMode::Saver, Saver());
  EXPECT_FALSE(app_.filter);
}

// Several monitors: a 320 x 240 one (the main form's) and a 160 x 120 one
// beside it, 480 x 240 around both.
class SlideshowMonitorsTest : public SlideshowTest {
 protected:
  void SetUp() override {
    SlideshowTest::SetUp();
    // allMonitors_ is true: the saver is to cover every monitor, not only the host's window.
    allMonitors_ = true;
    // The second monitor spans x 320..480 and y 0..120, so its window is 160x120 with its centre
    // at (80, 60).
    app_.monitors = {{0, 0, 320, 240}, {320, 0, 480, 120}};
    app_.form.client = {0, 0, 320, 240};
    parts_.spec.Texts.EffectSet = "\x05";
  }
  void StoreMonitors(int mode) {
    // Monitors 1 gives each monitor its own picture from the order. Monitors 2 spreads one picture
    // across all monitors.
    registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Monitors"] =
        std::int32_t{mode};
  }
  // The pixel at the middle of picture i, and whether an image shows it
  // where a picture centred at (cx, cy) has its middle.
  bool MiddleAt(const raster::Bitmap& image, int i, int cx, int cy) {
    // The reference colour is taken from picture i's middle pixel. An empty image never matches.
    const raster::Bitmap p = Picture(i);
    return !image.Empty() && image.At(cx, cy) == p.At(p.Width() / 2, p.Height() / 2);
  }
  // The first extra form belongs to the second monitor.
  const raster::Bitmap& Second() { return app_.monitorForms.at(0)->Image(); }
};

TEST_F(SlideshowMonitorsTest, TheSameSlideshowOnEveryMonitorChangingTogether) {
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.monitorForms.size(), 1u);
  EXPECT_EQ(app_.monitorForms[0]->arrangements.back(), "fullscreen on 320,0 160x120");
  EXPECT_TRUE(app_.monitorForms[0]->visible);
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_TRUE(MiddleAt(Second(), 0, 80, 60));
  // The pictures are smaller than 160x120, so the corner shows the background colour.
  EXPECT_EQ(Second().At(2, 2), raster::PixelFromColor(kColor1));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_TRUE(MiddleAt(Second(), 1, 80, 60));
  EXPECT_GT(app_.processed, 0) << "with a transition";
}

TEST_F(SlideshowMonitorsTest, EachMonitorItsOwnPictureInTheOrder) {
  StoreMonitors(1);
  Start(host::SaverMode::Saver, Saver());
  // Mode 1 deals 0 to the main monitor and 1 to the second. The next change deals 2 and 0, then 1
  // and 2, continuing the order 0,1,2.
  EXPECT_TRUE(ShowsCentred(0));
  EXPECT_TRUE(MiddleAt(Second(), 1, 80, 60));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
  EXPECT_TRUE(MiddleAt(Second(), 0, 80, 60));
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_TRUE(MiddleAt(Second(), 2, 80, 60));
}

TEST_F(SlideshowMonitorsTest, OnePictureAcrossAllMonitors) {
  StoreMonitors(2);
  Start(host::SaverMode::Saver, Saver());
  // Centred in 480 x 240: its middle at (240, 120), on the main monitor.
  EXPECT_TRUE(MiddleAt(app_.form.Image(), 0, 240, 120));
  // (160, 120) is the main monitor's own centre, which is not where the spread picture's middle
  // falls.
  EXPECT_FALSE(MiddleAt(app_.form.Image(), 0, 160, 120));
  // The second monitor shows its part of the same frame: background there.
  EXPECT_EQ(Second().At(80, 60), raster::PixelFromColor(kColor1));
  app_.Advance(3000);
  EXPECT_TRUE(MiddleAt(app_.form.Image(), 1, 240, 120));
}

TEST_F(SlideshowMonitorsTest, MonitorsThatComeAndGoGetAndLoseTheirWindows) {
  Start(host::SaverMode::Saver, Saver());
  // A third monitor from (0, 240) to (200, 400) gets a 200x160 window, with the picture's middle
  // at (100, 80).
  app_.SetMonitors({{0, 0, 320, 240}, {320, 0, 480, 120}, {0, 240, 200, 400}});
  ASSERT_EQ(app_.monitorForms.size(), 2u);
  forms::null::NullForm* third = app_.monitorForms[1];
  EXPECT_EQ(third->arrangements.back(), "fullscreen on 0,240 200x160");
  EXPECT_TRUE(third->visible);
  EXPECT_TRUE(MiddleAt(third->Image(), 0, 100, 80));
  // The second goes and the third becomes larger: one window is left, fitted.
  app_.SetMonitors({{0, 0, 320, 240}, {0, 240, 300, 440}});
  ASSERT_EQ(app_.monitorForms.size(), 1u);
  // 300x200 centres the picture at (150, 100).
  EXPECT_EQ(app_.monitorForms[0]->arrangements.back(), "fullscreen on 0,240 300x200");
  EXPECT_TRUE(MiddleAt(app_.monitorForms[0]->Image(), 0, 150, 100));
  app_.Advance(3000);
  EXPECT_TRUE(MiddleAt(app_.monitorForms[0]->Image(), 1, 150, 100));
  // Down to one monitor: the main form alone, the show goes on.
  app_.SetMonitors({{0, 0, 320, 240}});
  EXPECT_TRUE(app_.monitorForms.empty());
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(2));
}

TEST_F(SlideshowMonitorsTest, AnX11HostsWindowIsCoveredAloneAndOneMonitorChangesNothing) {
  // Without allMonitors_ only the host's window is covered, so no monitor window is made.
  allMonitors_ = false;
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.monitorForms.empty());
  allMonitors_ = true;
  app_.monitors = {{0, 0, 320, 240}};
  // With a single monitor, even mode 2 creates no extra window.
  StoreMonitors(2);
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.monitorForms.empty());
  EXPECT_TRUE(ShowsCentred(0));
}

}  // namespace
}  // namespace slidesaver
