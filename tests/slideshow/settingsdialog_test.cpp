// The settings dialog driven headless: the panel filled from the package
// and the stored settings, and its values stored when it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slideshow/settingsdialog.h"

#include "tests/slideshow/modes_fixture.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::FakeScreenSaver;
using testing::kColor1;
using testing::ModeTest;
using testing::SaverParts;

// The fixture comes from ModeTest: parts_, registry_, app_, dialog_ and the Start, Input,
// TempFiles and LogLines helpers.
class SettingsDialogTest : public ModeTest {};

TEST_F(SettingsDialogTest, ConfigModeFillsThePanelAndSavesAllEightValuesOnEscape) {
  // No setting is stored yet, so the panel must show the package's own Seconds of 7 and the effect
  // taken from its effect set.
  parts_.spec.Settings.Seconds = 7;
  parts_.spec.Texts.EffectSet = std::string("\x01\x02\x40\x6a", 4);
  Start(host::SaverMode::Config, Saver());
  ASSERT_TRUE(dialog_->Panel());
  EXPECT_EQ(dialog_->Panel()->Read().seconds, 7);
  EXPECT_TRUE(dialog_->Panel()->Read().effects[63]);
  // Configuration mode loads no pictures or background and extracts no temporary file.
  EXPECT_TRUE(dialog_->Package().PictureTable.empty());
  EXPECT_TRUE(dialog_->Package().Background.Empty());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_EQ(LogLines().size(), 8u);

  // Seconds becomes 1 and every effect is cleared. The stored values then differ from the
  // package's, which shows they came from the panel.
  dialog_->Panel()->Find("edSeconds").SetPosition(1);
  dialog_->Panel()->SelectNoEffects();
  // Escape closes the dialog and still stores all the settings. It opens no address.
  Input(forms::KeyEvent{.key = forms::Key::Escape, .code = 0x1B});
  EXPECT_TRUE(dialog_->Closed());
  EXPECT_TRUE(opened_.empty());
  const registry::KeyPath key{"Software", "Vistaloom", parts_.spec.Texts.Title};
  for (const char* name :
       {"Seconds", "Stretch", "Resize", "Loop", "Mute", "Effect", "EffectSpeed", "DesktopStart"}) {
    EXPECT_NE(registry_.FindValue(key, name), nullptr) << name;
  }
  EXPECT_EQ(*registry_.FindValue(key, "Seconds"), registry::Value(1));
  // With no effect selected, an empty string is stored.
  EXPECT_EQ(*registry_.FindValue(key, "Effect"), registry::Value(std::string()));
  EXPECT_EQ(*registry_.FindValue(key, "Loop"), registry::Value(1));
}

TEST_F(SettingsDialogTest, OnlyConfigurationModeBuildsThePanel) {
  for (host::SaverMode mode : {host::SaverMode::Saver, host::SaverMode::Preview}) {
    Start(mode, Saver());
    EXPECT_EQ(app_.form.FindControl("btnClose"), nullptr);
  }
  Start(host::SaverMode::Config, Saver());
  ASSERT_NE(dialog_->Panel(), nullptr);
  EXPECT_NE(app_.form.FindControl("btnClose"), nullptr);
  EXPECT_TRUE(dialog_->PreviewTimer().Enabled());
}

TEST_F(SettingsDialogTest, StoredSettingsReachTheSettingsAndThePanelMadeUsable) {
  auto& values = registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values;
  // Seconds 0 and EffectSpeed 99 lie outside the usable range. The test expects the first raised
  // to 1 and the second lowered to 10, both in the package header and in the panel.
  values["Seconds"] = 0;
  values["EffectSpeed"] = 99;
  Start(host::SaverMode::Config, Saver());
  ASSERT_TRUE(dialog_->Panel());
  EXPECT_EQ(dialog_->Package().Header.Seconds, 1);
  EXPECT_EQ(dialog_->Panel()->Read().seconds, 1);
  EXPECT_EQ(dialog_->Panel()->Read().effectSpeed, 10);
  EXPECT_EQ(app_.Title(), "春天的花");
  EXPECT_EQ(app_.form.caption, "春天的花");
}

TEST_F(SettingsDialogTest, AFailedSaveIsReported) {
  Start(host::SaverMode::Config, Saver());
  // From here on every registry commit fails. The save that Return triggers must then show exactly
  // one error box, and the dialog still closes.
  registry_.FailCommits(true);
  Input(forms::KeyEvent{.key = forms::Key::Return, .code = 0x0D});
  EXPECT_TRUE(dialog_->Closed());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].icon, forms::MessageBoxIcon::Error);
}

}  // namespace
}  // namespace slidesaver
