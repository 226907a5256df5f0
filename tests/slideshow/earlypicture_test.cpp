// The first picture, decoded before the toolkit started, and the slideshow
// that takes it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/reader.h"
#include "slideshow/earlypicture.h"
#include "slideshow/sequence.h"

#include "tests/slideshow/modes_fixture.h"

namespace slidesaver {
namespace {

using testing::Bytes;
using testing::FakeScreenSaver;
using testing::kColor1;
using testing::ModeTest;
using testing::SaverParts;

// The first picture, decoded before the toolkit started.
class EarlyPictureTest : public ModeTest {
 protected:
  // The base SetUp runs first, so the sandbox and the standard parts exist before the test either
  // skips or replaces the picture list.
  void SetUp() override {
    ModeTest::SetUp();
    // GTEST_SKIP in SetUp skips the test body as well, so no test here runs on a system without
    // early decoding.
    if (!pictures::DecodesBeforeToolkit(pictures::PictureFormat::Jpeg)) {
      GTEST_SKIP() << "this system decodes no picture before its toolkit starts";
    }
    // All JPEGs, so that whichever comes first can be decoded early.
    const auto jpeg = [this](const std::string& name, int w, int h) {
      testing::WriteBytes(Path("in/" + name), testing::JpegFile(testing::TestPattern(w, h)));
      return MemberSource{Path("in/" + name), ".jpg"};
    };
    // The three JPEGs replace the standard mixed formats and have different sizes: 32x24, 20x10
    // and 16x16.
    parts_.spec.Pictures = {jpeg("a.jpg", 32, 24), jpeg("b.jpg", 20, 10), jpeg("c.jpg", 16, 16)};
  }
  void TearDown() override {
    // SetClock is called on the shared generator from raster::Rng(), so clearing it here keeps one
    // test's seed sequence out of the next test.
    raster::Rng().SetClock(nullptr);
    ModeTest::TearDown();
  }

  // The returned callable always reports a screen of the given size at the origin.
  // EarlyPicture::Start receives it as its screen query.
  static std::function<std::optional<raster::Rect>()> Screen(int width, int height) {
    return [width, height] { return std::optional<raster::Rect>(raster::Rect{0, 0, width, height}); };
  }

  // Replays the first choice with a fresh generator, an empty deck, no current picture (-1) and
  // three pictures. This shows which picture a given seed chooses first.
  static int FirstPick(int order, std::uint32_t seed) {
    raster::RandomGenerator rng;
    rng.Seed(seed);
    std::vector<int> deck;
    return NextPicture(-1, 3, order, deck, rng);
  }

  // Overwrites every picture inside the saver file: from then on only a
  // picture decoded before can show.
  static void DamagePictures(const std::string& saver) {
    // The file is opened for both reading and writing, so writing at an offset overwrites bytes in
    // place and keeps the file's length.
    const PackageInfo info = ReadPackageInfo(saver);
    std::fstream f(saver, std::ios::in | std::ios::out | std::ios::binary);
    for (const MemberEntry& e : info.PictureTable) {
      const std::optional<FileRange> r = MemberRange(info.Layout, e, MemberKind::Picture);
      ASSERT_TRUE(r);
      f.seekp(r->Offset);
      // Each picture's whole range becomes 'B' bytes. A failed ASSERT above returns only from this
      // helper, not from the test.
      f.write(std::string(static_cast<std::size_t>(r->Size), 'B').data(), r->Size);
    }
    ASSERT_TRUE(f.good());
  }

  // Finish runs here, before the callers overwrite the pictures in the file.
  void StartEarly(const std::string& saver, int screenWidth, int screenHeight) {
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
    // SetClock stores a copy of the lambda, so the call count lives in a shared int that every
    // copy updates.
    auto calls = std::make_shared<int>(0);
    raster::Rng().SetClock([calls, first, second] { return (*calls)++ == 0 ? first : second; });
    StartEarly(saver, 320, 240);
    DamagePictures(saver);
    Start(host::SaverMode::Saver, saver);
    EXPECT_EQ(saver_->ShownPicture(), FirstPick(order, first));
    EXPECT_TRUE(ShowsCentred(saver_->ShownPicture()));
    EXPECT_FALSE(saver_->FirstPicture());
    EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"}) << "the early copy was deleted too";
    Stop();
    // The slideshow was stopped first because it holds early_.get(). Each order then gets a new
    // early picture.
    early_.reset();
  }
}

// A first run without an early picture records what the window decodes for itself with Resize on.
// Only a 320x240 screen matches the size the window needs, so only then is the early picture used.
// With 640x480 or 320x200 the damaged first picture is skipped and nothing is shown yet.
TEST_F(EarlyPictureTest, TheWindowTakesItOnlyAtTheSizeItNeeds) {
  parts_.spec.Settings.Resize = true;
  Start(host::SaverMode::Saver, Saver());
  const raster::Bitmap decodedByTheWindow = app_.form.Image();
  Stop();
  struct Case {
    int width, height;
    bool taken;
  };
  for (const Case& c : {Case{320, 240, true}, Case{640, 480, false}, Case{320, 200, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string saver = Saver();
    StartEarly(saver, c.width, c.height);
    DamagePictures(saver);
    // The form outlives the windows: whatever the last one drew goes.
    raster::Canvas& screen = app_.form.ImageCanvas();
    // The form's image persists between runs, so it is blacked out first. Otherwise the previous
    // run's picture could make the comparison pass.
    screen.SetBrushColor(raster::RGB(0, 0, 0));
    screen.FillRect({0, 0, 320, 240});
    Start(host::SaverMode::Saver, saver);
    EXPECT_EQ(app_.form.Image() == decodedByTheWindow, c.taken);
    EXPECT_EQ(saver_->FirstPicture(), !c.taken) << "a damaged picture is skipped";
    Stop();
    early_.reset();
  }
}

TEST_F(EarlyPictureTest, AnEarlyDecodeThatFailsSkipsThePictureAsTheWindowWould) {
  // 100 bytes of 0x42 replace the first JPEG, so it fails to decode. Finish is not called here.
  testing::WriteBytes(parts_.spec.Pictures[0].Path, Bytes(100, 0x42));
  const std::string saver = Saver();
  early_ = EarlyPicture::Start(saver, &registry_, Screen(320, 240));
  ASSERT_TRUE(early_);
  Start(host::SaverMode::Saver, saver);
  EXPECT_TRUE(saver_->FirstPicture()) << "nothing shown yet";
  // 3000 ms is the fixture's Seconds of 3. After that the slide timer shows picture 1, and no
  // early copy is left behind.
  app_.Advance(3000);
  EXPECT_TRUE(ShowsCentred(1));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{"SSSND.wav"});
}

// Each case builds a saver, or a path, for which Start must return null. The standard saver is
// first checked to start, so each failure comes from its own change. parts_ is restored before
// every case because the lambdas modify it.
TEST_F(EarlyPictureTest, NothingStartsWhereNothingIsWon) {
  struct Case {
    const char* what;
    std::function<std::string()> saver;
  };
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
         // Index 1 of the standard parts is a BMP, which only the toolkit decodes.
         parts_.spec.Pictures[0] = testing::StandardParts(Path("in")).spec.Pictures[1];  // a BMP
         return Saver();
       }},
      {"a file without a package",
       [&] {
         testing::WriteBytes(Path("plain.scr"), Bytes(4000, 0x42));
         return Path("plain.scr");
       }},
      {"no file", [&] { return Path("missing.scr"); }},
      {"the desktop start stored",
       [&] {
         // This value is written to the registry, which is not restored between cases. Keeping
         // this case last stops it from affecting the others.
         registry_.Tree().Create({"Software", "Vistaloom", parts_.spec.Texts.Title}).values["DesktopStart"] =
             1;
         return Saver();
       }},
  };
  const SaverParts standard = parts_;
  ASSERT_TRUE(EarlyPicture::Start(Saver(), &registry_, Screen(320, 240)))
      << "the case all others differ from";
  for (const Case& c : cases) {
    parts_ = standard;
    EXPECT_FALSE(EarlyPicture::Start(c.saver(), &registry_, Screen(320, 240))) << c.what;
  }
}

// The screen query counts its calls and reports no screen. A picture shown at natural size starts
// without asking. With Resize on, the query is made once, and Start fails because the fit cannot
// be computed.
TEST_F(EarlyPictureTest, TheScreenIsAskedOnlyForAPictureFittedToIt) {
  int asked = 0;
  const auto unknown = [&asked] {
    ++asked;
    return std::optional<raster::Rect>();
  };
  EXPECT_TRUE(EarlyPicture::Start(Saver(), &registry_, unknown)) << "shown at its own size";
  EXPECT_EQ(asked, 0);
  parts_.spec.Settings.Resize = true;
  EXPECT_FALSE(EarlyPicture::Start(Saver(), &registry_, unknown)) << "fitted to a screen not known";
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace slidesaver
