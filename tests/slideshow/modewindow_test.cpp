// What every mode shares: the package read with the stored settings
// folded in, and the reader's error box.
#include <gtest/gtest.h>

#include <string>

#include "slideshow/modewindow.h"

#include "tests/slideshow/modes_fixture.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::FakeScreenSaver;
using testing::kColor1;
using testing::ModeTest;
using testing::SaverParts;

// Adds nothing to ModeTest. It only names the group.
class ModeWindowTest : public ModeTest {};

TEST_F(ModeWindowTest, StoredSettingsOverrideThePackage) {
  // Values stored under Software/Vistaloom/<title> replace the package's. Seconds 1 gives an
  // interval of 1000 ms, and Stretch 1 makes the top-left pixel match picture 0's.
  auto& values = registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values;
  values["Seconds"] = 1;
  values["Stretch"] = 1;
  Start(host::SaverMode::Saver, Saver());
  EXPECT_EQ(saver_->SlideTimer().Interval(), 1000);
  EXPECT_EQ(app_.form.Image().At(0, 0), Picture(0).At(0, 0)) << "stretched over the screen";
}

TEST_F(ModeWindowTest, AStoredValueOfTheWrongTypeFailsTheRead) {
  // A string where a number is expected fails the read. The box still carries the startup caption,
  // the app terminates, and neither music nor the slide timer starts.
  registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["Seconds"] =
      std::string("5");
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].icon, forms::MessageBoxIcon::Error);
  EXPECT_EQ(app_.boxes[0].text, kReadErrorText);
  EXPECT_EQ(app_.boxes[0].caption, "Screen Saver") << "the package's title was not taken yet";
  EXPECT_TRUE(app_.Terminated());
  EXPECT_FALSE(player_.Playing());
  EXPECT_FALSE(saver_->SlideTimer().Enabled());
}

// The undecodable 64-byte background fails late in the read. By then the title and colour have
// been applied and the interval is 3000 ms, yet the timer never starts.
TEST_F(ModeWindowTest, AReadFailingAfterTheSettingsSettledShowsThePackagesTitleAndColour) {
  // A background no decoder reads fails the read at one of its last steps.
  parts_.spec.Background = MemberSource{Write("in/bad.tif", Bytes(64, 1)), ".tif"};
  Start(host::SaverMode::Saver, Saver());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].caption, "春天的花");
  EXPECT_EQ(app_.boxes[0].text, kReadErrorText);
  EXPECT_EQ(app_.form.caption, "春天的花");
  EXPECT_EQ(app_.form.color, kColor1);
  EXPECT_EQ(saver_->SlideTimer().Interval(), 3000);
  EXPECT_FALSE(saver_->SlideTimer().Enabled());
  EXPECT_TRUE(app_.Terminated());
}

TEST_F(ModeWindowTest, AnUnreadableStoreLeavesThePackageDefaults) {
  // When the store cannot be opened there is no error box, and the package's 3000 ms interval
  // stays.
  registry_.FailOpens(true);
  Start(host::SaverMode::Saver, Saver());
  EXPECT_TRUE(app_.boxes.empty());
  EXPECT_EQ(saver_->SlideTimer().Interval(), 3000);
}

// The flags and boxes from the previous mode are reset so each mode is judged on its own. Preview
// shows no box check and only a black, empty form.
TEST_F(ModeWindowTest, WithoutThePackageSaverAndConfigShowTheErrorBoxPreviewStaysEmpty) {
  const std::string plain = Write("plain", Bytes(5000, 0x11));
  for (host::SaverMode mode : {host::SaverMode::Saver, host::SaverMode::Config}) {
    app_.terminated = false;
    app_.boxes.clear();
    Start(mode, plain);
    ASSERT_EQ(app_.boxes.size(), 1u);
    EXPECT_EQ(app_.boxes[0].caption, "Screen Saver");
    EXPECT_TRUE(app_.Terminated());
    Stop();
  }
  app_.terminated = false;
  Start(host::SaverMode::Preview, plain);
  EXPECT_TRUE(app_.form.stretched.Empty());
  EXPECT_EQ(app_.form.color, raster::RGB(0, 0, 0));
}

}  // namespace
}  // namespace slidesaver
