// The Qt application's loop: timers from Run and from nested
// ProcessMessages, posted calls from other threads, the termination
// signals, and the modal message box over the full-screen saver.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/forms/qt/qtforms.h"
#include "tests/platform/forms/qt_fixture.h"
#include "tests/support/x11.h"

namespace formstest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ends Run after a while, so that a test whose loop never ends fails.
struct RunGuard {
  RunGuard(forms::Application& app, int milliseconds) : timer(app.CreateTimer()) {
    timer->OnTimer = [this, &app] {
      timedOut = true;
      app.Terminate();
    };
    timer->SetInterval(milliseconds);
    timer->SetEnabled(true);
  }
  std::unique_ptr<forms::Timer> timer;
  bool timedOut = false;
};

TEST_F(QtFormsTest, TimerFiresFromRunUntilDisabled) {
  std::unique_ptr<forms::Timer> timer = App().CreateTimer();
  EXPECT_FALSE(timer->Enabled());
  int ticks = 0;
  timer->OnTimer = [&] {
    if (++ticks == 3) {
      timer->SetEnabled(false);
      App().Terminate();
    }
  };
  timer->SetInterval(20);
  timer->SetEnabled(true);
  // An enabled timer with interval 0 never fires, as on Windows.
  std::unique_ptr<forms::Timer> zero = App().CreateTimer();
  int zeroTicks = 0;
  zero->OnTimer = [&] { ++zeroTicks; };
  zero->SetInterval(0);
  zero->SetEnabled(true);
  RunGuard guard(App(), 5000);
  App().Run();
  EXPECT_FALSE(guard.timedOut);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(zeroTicks, 0);
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 20);
}

TEST_F(QtFormsTest, TimersFireInsideNestedProcessMessages) {
  // As a transition pumps messages inside the slideshow's tick.
  std::unique_ptr<forms::Timer> outer = App().CreateTimer();
  std::unique_ptr<forms::Timer> inner = App().CreateTimer();
  bool insideOuter = false;
  int innerTicksInside = 0;
  inner->OnTimer = [&] { innerTicksInside += insideOuter; };
  outer->OnTimer = [&] {
    outer->SetEnabled(false);
    insideOuter = true;
    const auto deadline = Clock::now() + 3s;
    while (innerTicksInside < 2 && Clock::now() < deadline) {
      App().Sleep(1);
      App().ProcessMessages();
    }
    insideOuter = false;
    App().Terminate();
  };
  outer->SetInterval(5);
  inner->SetInterval(15);
  outer->SetEnabled(true);
  inner->SetEnabled(true);
  RunGuard guard(App(), 5000);
  App().Run();
  EXPECT_FALSE(guard.timedOut);
  EXPECT_EQ(innerTicksInside, 2);
}

TEST_F(QtFormsTest, SettingTheIntervalOfAnEnabledTimerStartsItsPeriodAnew) {
  std::unique_ptr<forms::Timer> timer = App().CreateTimer();
  std::unique_ptr<forms::Timer> restarter = App().CreateTimer();
  Clock::time_point lastRestart;
  Clock::time_point fired;
  int restarts = 0;
  timer->OnTimer = [&] {
    fired = Clock::now();
    App().Terminate();
  };
  timer->SetInterval(100);
  timer->SetEnabled(true);
  // Restarted every 30 ms for a while, the 100 ms timer must not fire until
  // a full period after the last restart.
  restarter->OnTimer = [&] {
    timer->SetInterval(100);
    lastRestart = Clock::now();
    if (++restarts == 6) restarter->SetEnabled(false);
  };
  restarter->SetInterval(30);
  restarter->SetEnabled(true);
  RunGuard guard(App(), 5000);
  App().Run();
  ASSERT_FALSE(guard.timedOut);
  EXPECT_EQ(restarts, 6);
  EXPECT_GE(fired - lastRestart, 95ms);
}

TEST_F(QtFormsTest, PostedCallsRunOnTheUiThreadInOrder) {
  const std::thread::id uiThread = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnUiThread = true;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) {
      App().Post([&, i] {
        order.push_back(i);
        allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
      });
    }
  });
  poster.join();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 50; }));
  EXPECT_TRUE(allOnUiThread);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST_F(QtFormsTest, TerminationSignalsEndTheSessionOnTheUiThread) {
  struct SignalCase {
    int signal;
    bool handled;  // whether OnEndSession is set; without it the loop ends
  };
  const SignalCase cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGTERM, false}};
  const std::thread::id uiThread = std::this_thread::get_id();
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.handled ? " handled" : " unhandled"));
    RestartApplication();
    int endSessions = 0;
    bool onUiThread = false;
    if (c.handled) {
      App().OnEndSession = [&] {
        ++endSessions;
        onUiThread = std::this_thread::get_id() == uiThread;
        App().Terminate();
      };
    }
    // From another thread, as the signal may land on any of them.
    std::unique_ptr<forms::Timer> sender = App().CreateTimer();
    sender->OnTimer = [&] {
      sender->SetEnabled(false);
      std::thread([&] { kill(getpid(), c.signal); }).join();
    };
    sender->SetInterval(10);
    sender->SetEnabled(true);
    RunGuard guard(App(), 5000);
    App().Run();
    EXPECT_FALSE(guard.timedOut);
    EXPECT_TRUE(App().Terminated());
    EXPECT_EQ(endSessions, c.handled ? 1 : 0);
    EXPECT_EQ(onUiThread, c.handled);
  }
}

TEST_F(QtFormsTest, MessageBoxShowsOverTheFullScreenSaverAndClosesByKey) {
  ShowFullScreen();
  constexpr raster::COLORREF kBack = raster::RGB(0, 0, 96);
  raster::Canvas& canvas = Form().ImageCanvas();
  canvas.SetBrushColor(kBack);
  canvas.FillRect({0, 0, kScreenWidth, kScreenHeight});
  App().ProcessMessages();
  InputLog log;
  App().SetInputFilter(log.Filter());

  // Runs inside the box's own loop: waits for the box, photographs the
  // screen, and presses Enter; gives up after a few seconds.
  std::unique_ptr<forms::Timer> watcher = App().CreateTimer();
  raster::Bitmap shot;
  forms::qt::MessageBoxView box;
  bool pressed = false;
  bool gaveUp = false;
  const auto start = Clock::now();
  watcher->OnTimer = [&] {
    const std::optional<forms::qt::MessageBoxView> shown = forms::qt::VisibleMessageBox();
    if (shown && !pressed && shown->exposed) {
      SyncWithServer();
      shot = testsupport::GrabWindow();
      box = *shown;
      pressed = true;
      testsupport::Key("Return");
    } else if (Clock::now() - start > 8s) {
      gaveUp = true;
      forms::qt::DismissMessageBox();
    }
  };
  watcher->SetInterval(50);
  watcher->SetEnabled(true);
  App().MessageBox("Kljuuda kaut kaada", "Error", forms::MessageBoxIcon::Error);
  watcher->SetEnabled(false);
  ASSERT_FALSE(gaveUp);
  ASSERT_TRUE(pressed);
  SaveShot(shot, "messagebox");
  EXPECT_EQ(box.text, "Kljuuda kaut kaada");
  // The box is on the screen, over the saver's picture.
  const raster::Rect& frame = box.frame;
  ASSERT_EQ(raster::Intersect(frame, {0, 0, kScreenWidth, kScreenHeight}), frame) << frame.left;
  int covered = 0;
  for (int y = frame.top; y < frame.bottom; ++y) {
    for (int x = frame.left; x < frame.right; ++x) {
      covered += shot.At(x, y) != raster::PixelFromColor(kBack);
    }
  }
  EXPECT_GT(covered, frame.Width() * frame.Height() * 9 / 10);
  EXPECT_EQ(shot.At(2, 2), raster::PixelFromColor(kBack));

  // Afterwards the saver has the keyboard again.
  log.events.clear();
  ASSERT_TRUE(testsupport::Key("Escape"));
  ASSERT_TRUE(PumpUntil([&] { return log.Presses(forms::Key::Escape) > 0; }));
}

}  // namespace
}  // namespace formstest
