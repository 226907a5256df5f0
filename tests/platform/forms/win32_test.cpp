// The Win32 forms backend: the settings dialog's controls built from the
// panel's own table keep and clamp their values and raise no events when
// set from code; timers and calls posted from other threads run from the
// message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "panel/controls.h"
#include "platform/forms/win32/winforms.h"

namespace {

// Each test gets a new Win32 application whose main form is built as the settings dialog from the
// panel's control table. Every control's change and click handlers count into events.
struct DialogTest : ::testing::Test {
  void SetUp() override {
    app = forms::win32::CreateApplication();
    form = &app->MainForm();
    form->MakeDialog(slidesaver::kSettingsPanelWidth, slidesaver::kSettingsPanelHeight);
    form->SetFont("宋体", 12);
    form->CreateControls(slidesaver::SettingsPanelControls());
    // The handlers are attached after CreateControls, so values set at creation are not counted.
    // The table's names are looked up again here, so each name must exist on the form.
    for (const forms::ControlSpec& spec : slidesaver::SettingsPanelControls()) {
      forms::Control* c = form->FindControl(spec.name);
      c->OnChange = [this] { ++events; };
      c->OnClick = [this] { ++events; };
    }
  }
  // EXPECT_NE reports the missing name in the failure.
  forms::Control& Find(const char* name) {
    forms::Control* c = form->FindControl(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }

  std::unique_ptr<forms::Application> app;
  forms::Form* form = nullptr;
  int events = 0;
};

TEST_F(DialogTest, ControlsStartWithTheirDesignValues) {
  EXPECT_EQ(form->ClientRect().Width(), slidesaver::kSettingsPanelWidth);
  EXPECT_EQ(form->ClientRect().Height(), slidesaver::kSettingsPanelHeight);
  EXPECT_EQ(Find("edSeconds").Position(), 5);
  EXPECT_EQ(Find("tbEffectSpeed").Position(), 4);
  EXPECT_TRUE(Find("cbLoop").Checked());
  EXPECT_FALSE(Find("cbMute").Checked());
  EXPECT_EQ(Find("cbxImageOrder").ItemCount(), 3);
  EXPECT_EQ(Find("cbxImageOrder").ItemIndex(), 0);
  EXPECT_EQ(Find("PageControl4").ItemCount(), 3);
  EXPECT_FALSE(Find("ImgPT1").Visible());
  EXPECT_TRUE(Find("ImgPreviewTrans").Visible());
  EXPECT_EQ(Find("ImgPreviewTrans").Canvas().Width(), 119);
  EXPECT_EQ(Find("ImgPreviewTrans").Canvas().Height(), 95);
  EXPECT_EQ(Find("btnClose").Caption(), "关闭");
  EXPECT_EQ(form->FindControl("nothing"), nullptr);
}

// The rows show the ranges: edSeconds clamps 70 to 60 and 0 to 1, and tbEffectSpeed clamps 11 to
// 10. The final check asserts that no setter in this test fired OnChange or OnClick.
TEST_F(DialogTest, ValuesAreKeptAndClampedWithoutEvents) {
  struct Case {
    const char* name;
    int set, want;
  } positions[] = {{"edSeconds", 30, 30},
                   {"edSeconds", 70, 60},
                   {"edSeconds", 0, 1},
                   {"tbEffectSpeed", 7, 7},
                   {"tbEffectSpeed", 11, 10}};
  for (const Case& c : positions) {
    Find(c.name).SetPosition(c.set);
    EXPECT_EQ(Find(c.name).Position(), c.want) << c.name << " " << c.set;
  }
  Find("cbMute").SetChecked(true);
  EXPECT_TRUE(Find("cbMute").Checked());
  Find("cbxImageOrder").SetItemIndex(2);
  EXPECT_EQ(Find("cbxImageOrder").ItemIndex(), 2);
  // Index 5 with 3 items is not clamped; the selection clears to -1.
  Find("cbxImageOrder").SetItemIndex(5);
  EXPECT_EQ(Find("cbxImageOrder").ItemIndex(), -1);

  forms::Control& list = Find("lbEffects");
  list.SetItems({"一", "二", "三"});
  EXPECT_EQ(list.ItemCount(), 3);
  list.SetItemChecked(1, true);
  EXPECT_TRUE(list.ItemChecked(1));
  EXPECT_FALSE(list.ItemChecked(0));
  // An index past the end of the list reads as unchecked.
  EXPECT_FALSE(list.ItemChecked(7));
  list.SetItemIndex(2);
  EXPECT_EQ(list.ItemIndex(), 2);
  Find("PageControl4").SetItemIndex(1);
  EXPECT_EQ(Find("PageControl4").ItemIndex(), 1);
  // events sums both handlers over every control, so zero means no setter raised either event.
  EXPECT_EQ(events, 0);
}

// Visibility and the enabled state read back exactly as set, in both directions.
TEST_F(DialogTest, HiddenControlsStayHiddenAndShowAgain) {
  forms::Control& image = Find("ImgPT2");
  image.SetVisible(true);
  EXPECT_TRUE(image.Visible());
  image.SetVisible(false);
  EXPECT_FALSE(image.Visible());
  Find("btnWebsite").SetEnabled(false);
  EXPECT_FALSE(Find("btnWebsite").Enabled());
}

// Three ticks at 20 ms take about 60 ms. The check asks for at least 50, below that nominal time.
TEST(WinApplication, TimersFireFromTheLoop) {
  const auto app = forms::win32::CreateApplication();
  const auto timer = app->CreateTimer();
  int ticks = 0;
  timer->OnTimer = [&] {
    if (++ticks == 3) app->Terminate();
  };
  timer->SetInterval(20);
  timer->SetEnabled(true);
  const auto start = std::chrono::steady_clock::now();
  app->Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// Post is called from a thread other than the loop's. The posted call must run on the thread
// inside Run and then end it.
TEST(WinApplication, CallsPostedFromAnotherThreadRunInTheLoop) {
  const auto app = forms::win32::CreateApplication();
  const std::thread::id loop = std::this_thread::get_id();
  std::thread::id ranOn;
  std::thread poster([&] {
    app->Post([&] {
      ranOn = std::this_thread::get_id();
      app->Terminate();
    });
  });
  app->Run();
  // The poster may finish before or after Run starts. Either way the call runs inside Run, and the
  // join only follows it.
  poster.join();
  EXPECT_EQ(ranOn, loop);
}

}  // namespace
