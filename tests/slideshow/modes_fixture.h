// What the tests of the player's modes share: savers made by the package
// writer, the null forms backend with its fake clock, a silent player that
// reports melody ends on cue, the in-memory registry, and a fixture that
// starts a mode as the program does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/readdata.h"
#include "platform/forms/null/nullforms.h"
#include "platform/host/host.h"
#include "platform/media/null/nullplayer.h"
#include "platform/pictures/picture.h"
#include "platform/registry/null/nullregistry.h"
#include "slideshow/earlypicture.h"
#include "slideshow/preview.h"
#include "slideshow/settingsdialog.h"
#include "slideshow/slideshow.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {

class FakeScreenSaver final : public host::ScreenSaver {
 public:
  host::SaverMode Mode() const override { return mode; }
  bool HandlesInput() const override { return handlesInput; }
  bool ClosePermission() override {
    ++asked;
    return allow;
  }
  host::SaverMode mode = host::SaverMode::Saver;
  bool handlesInput = true;
  bool allow = true;
  int asked = 0;
};

inline constexpr raster::COLORREF kColor1 = raster::RGB(10, 20, 30);

class ModeTest : public SandboxTest {
 protected:
  // Three pictures (a 32x24 JPEG, a 20x10 BMP, an 8x8 GIF), one melody,
  // sequential order, a flat background in kColor1.
  void SetUp() override {
    SandboxTest::SetUp();
    parts_ = StandardParts(Path("in"));
    PackageHeader& s = parts_.spec.Settings;
    s.ImageOrder = 0;
    s.Stretch = false;
    s.Seconds = 3;
    s.GradientStyle = 0;
    s.GradientColor1 = kColor1;
    parts_.spec.Texts.ExitAddress = "http://example.com/bye";
  }

  std::string Saver() { return BuildSaver(Path("saver.scr"), parts_); }

  // As the program starts: title, the mode's window, its start and showing
  // the form (the settings dialog's only when its package could be read).
  void Start(host::SaverMode mode, const std::string& package) {
    Stop();
    app_.SetTitle(kStartupTitle);
    screenSaver_.mode = mode;
    const auto open = [this](const std::string& a) {
      opened_.push_back(a);
      return true;
    };
    switch (mode) {
      case host::SaverMode::Saver:
        saver_ = std::make_unique<Slideshow>(SlideshowServices{
            .app = app_,
            .player = player_,
            .screenSaver = screenSaver_,
            .settings = &registry_,
            .openAddress = open,
            .packagePath = package,
            .applyWallpaper = {},
            .early = early_.get(),
            .allMonitors = allMonitors_,
        });
        saver_->Start();
        break;
      case host::SaverMode::Preview:
        preview_ = std::make_unique<PreviewPane>(app_, package);
        preview_->Start();
        break;
      default:
        dialog_ = std::make_unique<SettingsDialog>(SettingsDialogServices{
            .app = app_,
            .settings = &registry_,
            .openAddress = open,
            .packagePath = package,
        });
        dialog_->Start();
        if (app_.Terminated()) return;
        break;
    }
    app_.form.Show();
  }

  // Whichever mode runs ends, without closing its form.
  void Stop() {
    saver_.reset();
    preview_.reset();
    dialog_.reset();
  }

  // The picture as the package holds it, decoded.
  raster::Bitmap Picture(int i) {
    return pictures::LoadAnyImage(parts_.spec.Pictures[static_cast<std::size_t>(i)].Path);
  }

  // Whether the screen shows picture i at its natural size, centred.
  ::testing::AssertionResult ShowsCentred(int i) {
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
    if (got.At(x0 - 1, y0) != raster::PixelFromColor(kColor1)) {
      return ::testing::AssertionFailure() << "no background left of picture " << i;
    }
    return ::testing::AssertionSuccess();
  }

  void Input(const forms::InputEvent& input) {
    app_.Inject(input);
    app_.ProcessMessages();
  }

  SaverParts parts_;
  forms::null::NullApplication app_;
  media::null::NullPlayer player_;
  FakeScreenSaver screenSaver_;
  registry::NullRegistry registry_;
  std::vector<std::string> opened_;
  bool allMonitors_ = false;
  std::unique_ptr<EarlyPicture> early_;  // declared first, so it outlives the slideshow
  std::unique_ptr<Slideshow> saver_;
  std::unique_ptr<PreviewPane> preview_;
  std::unique_ptr<SettingsDialog> dialog_;
};

}  // namespace slidesaver::testing
