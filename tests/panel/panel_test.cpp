// The configuration panel and the about box headless: the null forms
// backend with its fake clock drives the controls the way a user would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/settingspanel.h"
#include "panel/controls.h"
#include "panel/samples.h"
#include "panel/aboutbox.h"
#include "platform/forms/null/nullforms.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using forms::null::NullControl;

// The engine's frames pause and pump through the null application, as the
// saver window arranges it on screen.
class EngineHost final : public TransitionHost {
 public:
  // Keeps only a reference, so the application must outlive the host; in the fixture app_ is
  // declared first and is therefore destroyed last.
  explicit EngineHost(forms::Application& app) : app_(app) {}
  void Sleep(int ms) override { app_.Sleep(ms); }
  void ProcessMessages() override { app_.ProcessMessages(); }
  // Message boxes from the engine are dropped, so nothing modal can block a headless run.
  void MessageBox(const std::string&, const std::string&) override {}

 private:
  forms::Application& app_;
};

// SetUp builds the pieces in dependency order: the engine host, then the run over it, then the
// timer, then the panel that takes references to the form, the timer and the run.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<EngineHost>(app_);
    run_ = std::make_unique<TransitionRun>(*engine_);
    timer_ = app_.CreateTimer();
    // Tests reach the panel's next tick by advancing the fake clock by this same 200 ms.
    timer_->SetInterval(200);
    // openAddress records each address in opened_ and reports success; showAbout only counts its
    // calls, so the tests can check both without a browser or a dialog.
    panel_ = std::make_unique<SettingsPanel>(PanelServices{
        .form = app_.form,
        .previewTimer = *timer_,
        .openAddress =
            [this](const std::string& a) {
              opened_.push_back(a);
              return true;
            },
        .showAbout = [this] { ++aboutShown_; },
        .transitions = *run_,
    });
  }
  // The panel goes first because it holds references to the run and the timer; the run goes before
  // the host it was built on.
  void TearDown() override {
    panel_.reset();
    run_.reset();
    engine_.reset();
  }

  // Looks a control up by its design name and reports a missing name as a test failure that
  // carries the name.
  NullControl& C(const char* name) {
    NullControl* c = app_.form.Find(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  const raster::Bitmap& Preview() { return C("ImgPreviewTrans").Image(); }

  forms::null::NullApplication app_;
  std::unique_ptr<EngineHost> engine_;
  std::unique_ptr<TransitionRun> run_;
  std::unique_ptr<forms::Timer> timer_;
  std::unique_ptr<SettingsPanel> panel_;
  std::vector<std::string> opened_;
  int aboutShown_ = 0;
};

// Only the left coordinate is compared with the table. A parent name whose first character is NUL
// is not looked up.
TEST_F(PanelTest, EveryTableControlExistsWithItsDesignPlaceAndParent) {
  for (const auto& spec : SettingsPanelControls()) {
    NullControl& c = C(spec.name);
    EXPECT_EQ(c.Spec().left, spec.left);
    if (*spec.parent) {
      EXPECT_NE(app_.form.Find(spec.parent), nullptr) << spec.name;
    }
  }
  // The effects list holds kPanelEffects items in table order; the first item and item 101 are
  // spot-checked by their captions.
  EXPECT_EQ(C("lbEffects").ItemCount(), kPanelEffects);
  EXPECT_EQ(C("lbEffects").Items()[0], "从左上方移动");
  EXPECT_EQ(C("lbEffects").Items()[101], "由外向里清扫");
  EXPECT_EQ(C("cbxImageOrder").Items(), (std::vector<std::string>{"连续", "随机", "混合"}));
  EXPECT_FALSE(C("ImgPT1").Visible());
  EXPECT_FALSE(C("btnWebsite").Visible()) << "until the package names an address";
}

// Three settings go through Fill then Read: a with sparse effects, b with every effect on, and the
// defaults. Effect sets are compared through EncodeEffectSet rather than element by element.
TEST_F(PanelTest, FillAndReadGiveBackTheSameSettings) {
  PanelSettings a;
  a.seconds = 60;
  a.imageOrder = 2;
  a.stretch = a.desktopStart = a.shuffle = true;
  a.loop = false;
  a.effectSpeed = 10;
  a.effects[0] = a.effects[101] = true;
  PanelSettings b;
  b.seconds = 1;
  b.imageOrder = 1;
  b.resize = b.mute = true;
  b.effectSpeed = 1;
  b.effects.fill(true);
  for (const PanelSettings& p : {a, b, PanelSettings{}}) {
    panel_->Fill(p);
    const PanelSettings r = panel_->Read();
    EXPECT_EQ(r.seconds, p.seconds);
    EXPECT_EQ(r.imageOrder, p.imageOrder);
    EXPECT_EQ(r.stretch, p.stretch);
    EXPECT_EQ(r.resize, p.resize);
    EXPECT_EQ(r.desktopStart, p.desktopStart);
    EXPECT_EQ(r.loop, p.loop);
    EXPECT_EQ(r.shuffle, p.shuffle);
    EXPECT_EQ(r.mute, p.mute);
    EXPECT_EQ(r.effectSpeed, p.effectSpeed);
    EXPECT_EQ(EncodeEffectSet(r.effects), EncodeEffectSet(p.effects));
  }
}

// Changes made through the controls after Fill must show up in Read, with no further Fill.
TEST_F(PanelTest, UserChangesReachTheReadValues) {
  panel_->Fill(PanelSettings{});
  C("cbStretch").Click();
  C("edSeconds").ChangeTo(42);
  C("tbEffectSpeed").ChangeTo(9);
  C("cbxImageOrder").ChangeTo(2);
  const PanelSettings r = panel_->Read();
  EXPECT_TRUE(r.stretch);
  EXPECT_EQ(r.seconds, 42);
  EXPECT_EQ(r.effectSpeed, 9);
  EXPECT_EQ(r.imageOrder, 2);
}

TEST_F(PanelTest, SelectAllAndNoneSetEveryCheckAndLeaveThePreviewAlone) {
  struct Case {
    const char* button;
    std::string set;
  };
  std::string all;
  // The expected encoding with every effect checked is one character per effect, numbered 1 to
  // kPanelEffects; for example, 102 effects give a 102-character string.
  for (int k = 1; k <= kPanelEffects; ++k) all.push_back(static_cast<char>(k));
  PanelSettings some;
  some.effects[4] = true;
  for (const Case& c : {Case{"btnSelectAll", all}, Case{"btnSelectNone", ""}}) {
    // Each pass starts from the same mixed state, with only effect 4 checked, so both buttons have
    // something to change.
    panel_->Fill(some);
    ASSERT_TRUE(C(c.button).Click());
    EXPECT_EQ(EncodeEffectSet(panel_->Read().effects), c.set) << c.button;
    // Checking or unchecking every effect must not ask for a preview.
    EXPECT_FALSE(panel_->PreviewRequested()) << c.button;
  }
}

// Start shows the sunset in the preview, arms the 200 ms timer, and puts the clouds picture into
// the hidden ImgPT1 as the other picture.
TEST_F(PanelTest, StartPanelShowsTheSunsetAndArmsTheTimer) {
  panel_->Start();
  EXPECT_EQ(Preview(), SunsetPicture(kSampleWidth, kSampleHeight));
  EXPECT_TRUE(timer_->Enabled());
  EXPECT_EQ(timer_->Interval(), 200);
  EXPECT_EQ(C("ImgPT1").Image(), CloudsPicture(kSampleWidth, kSampleHeight));
}

// A click only requests a preview. The next tick plays it, and each finished preview swaps the
// picture between sunset and clouds.
TEST_F(PanelTest, AClickPlaysItsPreviewAtTheNextTickAndPicturesAlternate) {
  panel_->Start();
  app_.ProcessMessages();
  const int before = C("ImgPreviewTrans").presents;
  ASSERT_TRUE(C("lbEffects").ClickItem(4));
  EXPECT_TRUE(panel_->PreviewRequested());
  EXPECT_EQ(C("ImgPreviewTrans").presents, before) << "nothing plays before the tick";
  const long long start = app_.now;
  // The tick fires at 200 ms and the preview runs inside it, so the clock must pass at least 200 +
  // 31 × 50 = 1750 ms.
  app_.Advance(200);
  EXPECT_FALSE(panel_->PreviewRequested());
  // 32 steps, 50 ms apart, each frame presented at its ProcessMessages.
  EXPECT_GE(app_.now - start, 200 + 31 * 50);
  EXPECT_GE(C("ImgPreviewTrans").presents - before, 20);
  EXPECT_EQ(Preview(), CloudsPicture(kSampleWidth, kSampleHeight));

  C("lbEffects").ClickItem(70);
  app_.Advance(200);
  EXPECT_EQ(Preview(), SunsetPicture(kSampleWidth, kSampleHeight));
  C("lbEffects").ClickItem(70);  // the same item again still previews
  app_.Advance(200);
  EXPECT_EQ(Preview(), CloudsPicture(kSampleWidth, kSampleHeight));
}

// The hook counts each rising edge of Busy as one started preview, counts the frames of the first,
// and clicks two items during its third frame.
TEST_F(PanelTest, QuickClicksPreviewOnlyTheLastSelection) {
  panel_->Start();
  // Counts the previews that start, and clicks twice between two frames of
  // the first one.
  int previews = 0;
  int framesOfFirst = 0;
  bool wasBusy = false, clicked = false;
  app_.onProcessMessages = [&](int) {
    const bool busy = run_->Busy();
    if (busy && !wasBusy) ++previews;
    wasBusy = busy;
    if (busy && previews == 1) ++framesOfFirst;
    if (busy && !clicked && framesOfFirst == 3) {
      clicked = true;
      C("lbEffects").ClickItem(10);
      C("lbEffects").ClickItem(20);
    }
  };
  C("lbEffects").ClickItem(1);
  app_.Advance(200);
  EXPECT_EQ(previews, 1);
  // The first preview is cut short, yet it still swaps the picture, so the second preview ends
  // back on the sunset.
  EXPECT_LT(framesOfFirst, 10) << "the clicks cut the first preview short";
  EXPECT_TRUE(panel_->PreviewRequested());
  EXPECT_EQ(C("lbEffects").ItemIndex(), 20);
  // The hook sees no idle call between the end of the first preview and the next tick, so the edge
  // detector is reset by hand.
  wasBusy = false;  // the first preview has returned
  app_.Advance(4000);
  EXPECT_EQ(previews, 2) << "one more preview, for the last item only";
  EXPECT_FALSE(panel_->PreviewRequested());
  EXPECT_EQ(Preview(), SunsetPicture(kSampleWidth, kSampleHeight)) << "second preview, second picture";
}

TEST_F(PanelTest, NoPreviewWhileATransitionRunsOrWithoutASelection) {
  panel_->Start();
  // With nothing selected, the tick keeps the request and leaves the picture alone.
  panel_->OnEffectClicked();  // requested, nothing selected
  app_.Advance(200);
  EXPECT_TRUE(panel_->PreviewRequested());
  EXPECT_EQ(Preview(), SunsetPicture(kSampleWidth, kSampleHeight));

  C("lbEffects").ClickItem(3);
  {
    // While another holder has the run, both ticks in these 400 ms skip the preview and keep it
    // requested; the preview plays at the first tick after the scope ends.
    const RunScope another(*run_, 1);  // a transition of the window's runs
    app_.Advance(400);
  }
  EXPECT_TRUE(panel_->PreviewRequested());
  EXPECT_EQ(Preview(), SunsetPicture(kSampleWidth, kSampleHeight));
  app_.Advance(200);
  EXPECT_FALSE(panel_->PreviewRequested());
  EXPECT_EQ(Preview(), CloudsPicture(kSampleWidth, kSampleHeight));
}

// The button is hidden until an address is set; a hidden button ignores clicks, and setting an
// empty address hides it again.
TEST_F(PanelTest, TheWebsiteButtonShowsAndOpensOnlyWithAnAddress) {
  C("btnWebsite").Click();
  EXPECT_TRUE(opened_.empty()) << "hidden, it takes no click";
  panel_->SetWebAddress("http://example.com/");
  ASSERT_TRUE(C("btnWebsite").Visible());
  C("btnWebsite").Click();
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/"});
  panel_->SetWebAddress("");
  EXPECT_FALSE(C("btnWebsite").Visible());
}

// Return and Escape are each handled and close the form once. The About button goes through the
// showAbout service.
TEST_F(PanelTest, EnterAndEscPressClose) {
  for (forms::Key key : {forms::Key::Return, forms::Key::Escape}) {
    const int closes = app_.form.closes;
    EXPECT_TRUE(app_.form.PressKey(key));
    EXPECT_EQ(app_.form.closes, closes + 1) << static_cast<int>(key);
  }
  C("btnAbout").Click();
  EXPECT_EQ(aboutShown_, 1);
}

// Non-empty package texts replace the captions; empty ones keep the design captions. The third
// case checks that text in the ANSI code page is converted before it is shown.
TEST(AboutTest, PackageTextsReplaceTheDesignCaptionsEmptyOnesKeepThem) {
  struct Case {
    std::string title, about, web;
    std::string shownTitle, shownText;
    bool linkVisible;
  };
  const Case cases[] = {
      {"Lakes", "By someone", "www.example.com", "Lakes", "By someone", true},
      {"", "", "", "屏幕保护", "此程序作者未知", false},
      // Package texts are in the ANSI code page (GBK here).
      {"\xc9\xbd", "", "http://x.y/", "山", "此程序作者未知", true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh application, so modalShows and terminated start clean.
    forms::null::NullApplication app;
    PackageTexts texts;
    texts.Title = c.title;
    texts.AboutText = c.about;
    texts.WebAddress = c.web;
    std::vector<std::string> opened;
    AboutBox about(app.form, texts, [&](const std::string& a) {
      opened.push_back(a);
      return true;
    });
    auto& form = static_cast<forms::null::NullForm&>(about.Form());
    EXPECT_EQ(form.caption, "关于");
    EXPECT_EQ(form.client.Width(), kAboutWidth);
    EXPECT_EQ(form.client.Height(), kAboutHeight);
    // Runs while ShowModal is in progress. It checks what is shown and clicks the link, which
    // opens nothing when the link is hidden; then Close must hide the form and end the modal loop.
    app.onShowModal = [&](forms::null::NullForm& shown) {
      EXPECT_EQ(shown.Find("Title")->Caption(), c.shownTitle);
      EXPECT_EQ(shown.Find("Text")->Caption(), c.shownText);
      EXPECT_EQ(shown.Find("Link")->Visible(), c.linkVisible);
      if (c.linkVisible) {
        EXPECT_EQ(shown.Find("Link")->Caption(), c.web);
      }
      shown.Find("Link")->Click();
      EXPECT_TRUE(shown.Find("btnClose")->Click());
      EXPECT_FALSE(shown.visible);
    };
    about.ShowModal();
    EXPECT_EQ(form.modalShows, 1);
    EXPECT_FALSE(app.terminated) << "closing the about box leaves the program running";
    EXPECT_EQ(opened, c.linkVisible ? std::vector<std::string>{c.web} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace slidesaver
