// The preview pane driven headless.
#include <gtest/gtest.h>

#include "slideshow/preview.h"

#include "tests/slideshow/modes_fixture.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::FakeScreenSaver;
using testing::kColor1;
using testing::ModeTest;
using testing::SaverParts;

// Adds nothing to ModeTest. It only names the group.
class PreviewPaneTest : public ModeTest {};

// Preview shows only the stretched preview picture. No timer runs, the player is never called,
// there is no input filter and nothing is committed. Closing the form opens no address.
TEST_F(PreviewPaneTest, PreviewShowsThePreviewPictureAndNothingElse) {
  Start(host::SaverMode::Preview, Saver());
  EXPECT_EQ(app_.form.stretched, pictures::LoadAnyImage(parts_.spec.PreviewPath));
  for (const forms::null::NullTimer* timer : app_.timers) EXPECT_FALSE(timer->Enabled());
  EXPECT_TRUE(player_.log.empty());
  EXPECT_FALSE(app_.filter);
  EXPECT_EQ(registry_.Commits(), 0);
  app_.form.Close();
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace slidesaver
