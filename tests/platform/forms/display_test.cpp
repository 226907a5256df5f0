// What the Qt form puts on a real X server: the full-screen image, only the
// dirty area per push, the window's states, embedding in another program's
// window, the stretched preview picture, and the desktop grab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/forms/qt/qtforms.h"
#include "tests/platform/forms/qt_fixture.h"
#include "tests/support/x11.h"

namespace formstest {
namespace {

using namespace std::chrono_literals;
using raster::RGB;

constexpr raster::Pixel Px(raster::COLORREF c) { return raster::PixelFromColor(c); }

// Four quadrants of their own colours and a diagonal bar: a picture in
// which a shift, a flip or a missing part shows.
void DrawQuadrants(raster::Canvas& canvas) {
  const int w = canvas.Width();
  const int h = canvas.Height();
  const raster::COLORREF colors[] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(220, 220, 40)};
  for (int i = 0; i < 4; ++i) {
    canvas.SetBrushColor(colors[i]);
    canvas.FillRect({i % 2 * w / 2, i / 2 * h / 2, (i % 2 + 1) * w / 2, (i / 2 + 1) * h / 2});
  }
  canvas.SetBrushColor(RGB(255, 255, 255));
  for (int k = 0; k < std::min(w, h); k += 4) canvas.FillRect({k, k, k + 6, k + 3});
}

TEST_F(QtFormsTest, FullScreenFormCoversTheScreenAndShowsItsBitmap) {
  Form().MakeFullScreen();
  // The host draws its first picture before the window shows.
  EXPECT_EQ(Form().ClientRect(), (raster::Rect{0, 0, kScreenWidth, kScreenHeight}));
  raster::Canvas& canvas = Form().ImageCanvas();
  ASSERT_EQ(canvas.Width(), kScreenWidth);
  ASSERT_EQ(canvas.Height(), kScreenHeight);
  DrawQuadrants(canvas);
  ShowAndWait();
  EXPECT_EQ(Form().Width(), kScreenWidth);
  // The rate of the screen's mode; Xvfb's modes come at 60 Hz or so.
  EXPECT_GT(Form().RefreshRate(), 20);
  EXPECT_LT(Form().RefreshRate(), 300);

  // Frame after frame: what one ProcessMessages pushed is on the server.
  for (int frame = 0; frame < 3; ++frame) {
    canvas.SetBrushColor(RGB(frame * 80, 255 - frame * 80, 128));
    canvas.FillRect({40 + frame * 30, 50, 100 + frame * 30, 120});
    App().ProcessMessages();
    SyncWithServer();
    const raster::Bitmap screen = testsupport::GrabWindow();
    if (frame == 2) SaveShot(screen, "fullscreen");
    ASSERT_TRUE(ShowsBitmap(screen, 0, 0, canvas.Target())) << "frame " << frame;
  }
}

TEST_F(QtFormsTest, TheScreenIsKnownBeforeQtStartsAsQtWillSeeIt) {
  Form().MakeFullScreen();
  const raster::Rect fullScreen = forms::qt::ViewOf(Form()).geometry;
  ASSERT_EQ(fullScreen, (raster::Rect{0, 0, kScreenWidth, kScreenHeight}));
  EXPECT_EQ(forms::qt::ScreenBeforeStart(false), fullScreen);
  EXPECT_EQ(forms::qt::ScreenBeforeStart(true), fullScreen);

  const std::string display = std::getenv("DISPLAY");
  ::setenv("DISPLAY", ":4999", 1);  // no server there
  EXPECT_EQ(forms::qt::ScreenBeforeStart(false), std::nullopt);
  ::setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(QtFormsTest, TheFirstPictureShowsWithTheWindowBeforeTheLoopRuns) {
  Form().MakeFullScreen();
  raster::Canvas& canvas = Form().ImageCanvas();
  DrawQuadrants(canvas);
  Form().Show();
  // Not one event handled yet, so Qt has not painted: the picture went out
  // right behind the request to map the window.
  SyncWithServer();
  const raster::Bitmap screen = testsupport::GrabWindow();
  SaveShot(screen, "first-picture");
  EXPECT_TRUE(ShowsBitmap(screen, 0, 0, canvas.Target()));
}

TEST_F(QtFormsTest, OnlyTheDirtyRectangleIsPushed) {
  ShowFullScreen();
  raster::Canvas& canvas = Form().ImageCanvas();
  canvas.SetBrushColor(RGB(0, 0, 128));
  canvas.FillRect({0, 0, kScreenWidth, kScreenHeight});
  ASSERT_TRUE(PresentedWhole(canvas));

  // Behind the canvas's back: the bitmap changes without a dirty mark...
  raster::Bitmap& bitmap = canvas.Target();
  for (int y = 10; y < 20; ++y) {
    for (int x = 10; x < 60; ++x) bitmap.Set(x, y, Px(RGB(255, 0, 255)));
  }
  // ...and through it, elsewhere.
  canvas.SetBrushColor(RGB(0, 255, 0));
  canvas.FillRect({200, 150, 260, 200});
  App().ProcessMessages();
  SyncWithServer();
  const raster::Bitmap screen = testsupport::GrabWindow();
  SaveShot(screen, "dirty-only");
  EXPECT_EQ(screen.At(230, 170), Px(RGB(0, 255, 0)));
  EXPECT_EQ(screen.At(199, 170), Px(RGB(0, 0, 128)));
  for (const raster::Point p : {raster::Point{10, 10}, raster::Point{59, 19}, raster::Point{30, 15}}) {
    EXPECT_EQ(screen.At(p.x, p.y), Px(RGB(0, 0, 128))) << p.x << "," << p.y;
  }
}

TEST_F(QtFormsTest, AFramePreparedAheadWaitsForTheNextProcessMessagesAndGoesOutWhole) {
  ShowFullScreen();
  raster::Canvas& canvas = Form().ImageCanvas();
  canvas.SetBrushColor(RGB(0, 0, 128));
  canvas.FillRect({0, 0, kScreenWidth, kScreenHeight});
  ASSERT_TRUE(PresentedWhole(canvas));

  canvas.SetBrushColor(RGB(200, 0, 0));
  canvas.FillRect({20, 20, 380, 280});
  App().PrepareFrame();
  SyncWithServer();
  EXPECT_EQ(testsupport::GrabWindow().At(200, 150), Px(RGB(0, 0, 128))) << "shown before its moment";
  // Drawing after the frame was prepared goes out with it.
  canvas.SetBrushColor(RGB(0, 220, 0));
  canvas.FillRect({0, 0, 30, 30});
  EXPECT_TRUE(PresentedWhole(canvas));
}

TEST_F(QtFormsTest, ACoveredFullScreenPictureShowsAgainWhenUncovered) {
  ShowFullScreen();
  raster::Canvas& canvas = Form().ImageCanvas();
  DrawQuadrants(canvas);
  ASSERT_TRUE(PresentedWhole(canvas));
  {
    testsupport::X11Window cover(50, 40, 200, 150, RGB(0, 0, 0));
    SyncWithServer();
    ASSERT_EQ(testsupport::GrabWindow().At(100, 100), Px(RGB(0, 0, 0)));
  }
  // The server asks the window to paint what the cover hid.
  EXPECT_TRUE(PumpUntil([&] { return ShowsBitmap(testsupport::GrabWindow(), 0, 0, canvas.Target()); }));
}

TEST_F(QtFormsTest, DrawingReachesTheScreenWhenTheLoopGoesIdle) {
  ShowFullScreen();
  raster::Canvas& canvas = Form().ImageCanvas();
  std::unique_ptr<forms::Timer> draw = App().CreateTimer();
  std::unique_ptr<forms::Timer> look = App().CreateTimer();
  raster::Bitmap screen;
  // Drawn in one tick without ProcessMessages; looked at in a later one.
  draw->OnTimer = [&] {
    draw->SetEnabled(false);
    canvas.SetBrushColor(RGB(250, 128, 0));
    canvas.FillRect({100, 100, 180, 160});
    look->SetEnabled(true);
  };
  look->OnTimer = [&] {
    look->SetEnabled(false);
    SyncWithServer();
    screen = testsupport::GrabWindow();
    App().Terminate();
  };
  draw->SetInterval(10);
  look->SetInterval(100);
  draw->SetEnabled(true);
  App().Run();
  ASSERT_FALSE(screen.Empty());
  EXPECT_EQ(screen.At(140, 130), Px(RGB(250, 128, 0)));
}

TEST_F(QtFormsTest, FullScreenToolWindowShowsItsColourKeepsItsStatesAndHasNoTaskbarButton) {
  Form().MakeFullScreen();
  Form().SetToolWindowStyle();
  Form().SetColor(RGB(12, 34, 56));
  ShowAndWait();
  // Where nothing was drawn, the form's colour shows.
  const raster::Bitmap screen = testsupport::GrabWindow();
  EXPECT_EQ(screen.At(0, 0), Px(RGB(12, 34, 56)));
  EXPECT_EQ(screen.At(kScreenWidth - 1, kScreenHeight - 1), Px(RGB(12, 34, 56)));
  // The canvas starts in that colour too.
  EXPECT_EQ(Form().ImageCanvas().Target().At(5, 5), Px(RGB(12, 34, 56)));
  const std::vector<std::string> states = testsupport::WindowStates(FormWindow());
  for (const char* state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_NE(std::find(states.begin(), states.end(), state), states.end()) << state;
  }
}

TEST_F(QtFormsTest, DialogShowsHidesAndClosesRunningItsHandlers) {
  Form().MakeDialog(160, 100);
  EXPECT_EQ(Form().ClientRect(), (raster::Rect{0, 0, 160, 100}));
  const auto visible = [&] { return forms::qt::ViewOf(Form()).visible; };
  std::vector<std::string> calls;
  Form().OnShow = [&] { calls.push_back(visible() ? "show(visible)" : "show(hidden)"); };
  Form().OnHide = [&] { calls.push_back(visible() ? "hide(visible)" : "hide(hidden)"); };
  Form().OnClose = [&] { calls.push_back("close"); };
  ShowAndWait();
  const int left = (kScreenWidth - 160) / 2, top = (kScreenHeight - 100) / 2;
  EXPECT_EQ(forms::qt::ViewOf(Form()).geometry, (raster::Rect{left, top, left + 160, top + 100}));
  Form().Hide();
  Form().Hide();  // hidden already: nothing happens
  ShowAndWait();
  // The window's close box closes the form as Close does.
  forms::qt::CloseLikeCloseBox(Form());
  EXPECT_EQ(calls, (std::vector<std::string>{"show(visible)", "hide(hidden)", "show(visible)", "close",
                                             "hide(hidden)"}));
  EXPECT_FALSE(visible());
  EXPECT_TRUE(App().Terminated());
  EXPECT_EQ(App().Run(), 0);
}

// Into the host's preview pane, or into the root window ("-root").
TEST_F(QtFormsTest, EmbeddedFormShowsInsideTheForeignWindowWithoutTakingItsInput) {
  for (const bool intoRoot : {false, true}) {
    SCOPED_TRACE(intoRoot ? "root" : "pane");
    RestartApplication();
    constexpr raster::COLORREF kPane = RGB(90, 90, 90);
    testsupport::X11Window pane(40, 30, 200, 150, kPane);
    const std::uint64_t parent = intoRoot ? App().RootWindow() : pane.Id();
    const raster::Rect parentRect = App().NativeWindowRect(parent);
    const raster::Point origin = intoRoot ? raster::Point{0, 0} : raster::Point{40, 30};
    EXPECT_EQ(parentRect, intoRoot ? (raster::Rect{0, 0, kScreenWidth, kScreenHeight})
                                   : (raster::Rect{40, 30, 240, 180}));
    const raster::Rect rect =
        intoRoot ? raster::Rect{0, 0, parentRect.Width(), parentRect.Height()} : raster::Rect{0, 0, 152, 112};
    Form().EmbedInto(parent, rect, /*inputEnabled=*/false);
    EXPECT_EQ(Form().ClientRect(), (raster::Rect{0, 0, rect.Width(), rect.Height()}));
    DrawQuadrants(Form().ImageCanvas());
    InputLog log;
    App().SetInputFilter(log.Filter());
    ShowAndWait();

    const raster::Bitmap screen = testsupport::GrabWindow();
    SaveShot(screen, intoRoot ? "embed-root" : "embed-pane");
    EXPECT_TRUE(ShowsBitmap(screen, origin.x, origin.y, Form().ImageCanvas().Target()));
    if (!intoRoot) {
      EXPECT_EQ(screen.At(40 + 160, 30 + 10), Px(kPane));
      EXPECT_EQ(screen.At(40 + 10, 30 + 120), Px(kPane));
    }

    // A click on the form goes through to the window below it.
    ASSERT_TRUE(testsupport::MouseMove(origin.x + 20, origin.y + 20));
    ASSERT_TRUE(testsupport::Click(1));
    if (!intoRoot) {
      EXPECT_TRUE(pane.WaitForButtonPress(2s));
    }
    PumpFor(100ms);
    EXPECT_EQ(log.ButtonPresses(forms::MouseButton::Left), 0);
    EXPECT_FALSE(forms::qt::ViewOf(Form()).enabled);
  }
}

TEST_F(QtFormsTest, StretchedPictureFillsThePreviewPaneSmoothly) {
  testsupport::X11Window pane(10, 10, 152, 112, RGB(255, 255, 255));
  Form().EmbedInto(pane.Id(), {0, 0, 152, 112}, false);
  Form().SetColor(RGB(0, 0, 0));
  // Left half black, right half white.
  raster::Bitmap picture(4, 2, Px(RGB(0, 0, 0)));
  for (int y = 0; y < 2; ++y) {
    picture.Set(2, y, Px(RGB(255, 255, 255)));
    picture.Set(3, y, Px(RGB(255, 255, 255)));
  }
  Form().SetStretchedPicture(picture);
  ShowAndWait();
  const raster::Bitmap screen = testsupport::GrabWindow();
  SaveShot(screen, "preview");
  EXPECT_EQ(screen.At(10 + 2, 10 + 50), Px(RGB(0, 0, 0)));
  EXPECT_EQ(screen.At(10 + 149, 10 + 50), Px(RGB(255, 255, 255)));
  // Smooth: the edge in the middle passes through greys.
  int greys = 0;
  for (int x = 10; x < 162; ++x) {
    const int red = static_cast<int>((screen.At(x, 60) >> 16) & 0xff);
    greys += red > 20 && red < 235;
  }
  EXPECT_GE(greys, 4);
}

// The host's window goes away while the form is in it, or was never
// there: the form closes, and with it the program.
TEST_F(QtFormsTest, FormClosesAndRunReturnsWhenTheHostsWindowIsGone) {
  for (const bool alreadyGone : {false, true}) {
    SCOPED_TRACE(alreadyGone ? "gone before embedding" : "gone while shown");
    RestartApplication();
    testsupport::X11Window pane(0, 0, 152, 112, RGB(0, 0, 0));
    const std::uint64_t id = pane.Id();
    if (alreadyGone) pane.Destroy();
    Form().EmbedInto(id, {0, 0, 152, 112}, false);
    int closes = 0;
    Form().OnClose = [&] { ++closes; };
    Form().Show();
    if (!alreadyGone) {
      ASSERT_TRUE(PumpUntil([&] { return forms::qt::ViewOf(Form()).exposed; }));
      pane.Destroy();
    }
    // A safety net, so that a form that never closes fails instead of hanging.
    std::unique_ptr<forms::Timer> guard = App().CreateTimer();
    bool timedOut = false;
    guard->OnTimer = [&] {
      timedOut = true;
      App().Terminate();
    };
    guard->SetInterval(5000);
    guard->SetEnabled(true);
    App().Run();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(App().Terminated());
  }
}

TEST_F(QtFormsTest, DesktopGrabCursorPositionAndHiddenCursor) {
  testsupport::X11Window other(100, 60, 50, 40, RGB(10, 200, 150));
  raster::Bitmap copy(kScreenWidth, kScreenHeight, 0xff000000u);
  raster::Canvas canvas(copy);
  App().GrabDesktop(canvas, {0, 0});
  EXPECT_EQ(copy.At(120, 80), Px(RGB(10, 200, 150)));
  EXPECT_EQ(canvas.Dirty(), (raster::Rect{0, 0, kScreenWidth, kScreenHeight}));
  ASSERT_TRUE(testsupport::MouseMove(33, 44));
  EXPECT_EQ(App().CursorPos(), (raster::Point{33, 44}));
  App().ShowCursor(false);
  EXPECT_TRUE(forms::qt::ViewOf(Form()).cursorHidden);
  App().ShowCursor(true);
  EXPECT_FALSE(forms::qt::ViewOf(Form()).cursorHidden);
}

}  // namespace
}  // namespace formstest
