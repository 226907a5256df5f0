// The maker's window without a screen: a scripted stand-in for the
// platform's window raises what a person would do (drops, drags, Del,
// typing, Save, Cancel, Open) and records what the window is told to show.
#include "tools/maker/makerwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "package/reader.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "raster/shrink.h"
#include "tests/package/fixtures.h"
#include "tests/tools/common/photo_inputs.h"
#include "tests/support/melodies.h"
#include "tools/common/cli.h"
#include "tools/common/pack_preview.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;
using makerform::FileChoice;
using makerform::ListItem;
using makerform::UnsavedAnswer;
using makerform::Value;

// The window: every call the maker makes is kept for the test to read;
// posted calls wait in a queue that Pump runs on the test's thread.
class ScriptedForm : public makerform::MakerForm {
 public:
  // What one SetPictureThumbnail call passed for a row: the thumbnail's size, whether it was
  // badged, its list item and the image itself.
  struct Thumb {
    int width = 0, height = 0;
    bool warned = false;
    ListItem item;
    raster::Bitmap image;
  };

  // Runs posted calls until done() holds; false after 30 s without it.
  bool Pump(const std::function<bool()>& done) {
    // One 30-second deadline for the whole pump, not one per call.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        // Sleeps until something is posted. At the deadline it returns whatever done() says then,
        // instead of failing outright.
        if (!posted_.wait_until(lock, end, [this] { return !queue_.empty(); })) return done();
        call = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock, so the call may Post again without deadlocking.
      call();
    }
    return true;
  }

  // Runs what is posted until nothing is.
  void Drain() {
    // Unlike Pump, it never waits: it stops as soon as the queue is empty, even if a worker is
    // about to post.
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex_);
        // An empty queue ends the drain.
        if (queue_.empty()) return;
        call = std::move(queue_.front());
        queue_.pop_front();
      }
      call();
    }
  }

  void Show() override {}
  void SetDocumentName(const std::string& n, bool m) override {
    name = n;
    modified = m;
  }
  int Run() override { return 0; }
  void Quit() override {}
  void Post(std::function<void()> fn) override {
    // The hook runs on the posting thread before the lock is taken, so a hook that blocks holds
    // back that worker but never the test's thread.
    if (BeforePost) BeforePost();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    // Wakes Pump if it is waiting for a call.
    posted_.notify_one();
  }
  // When the maker waits on something, the posted calls run here on the test's thread. Timing out
  // records a test failure.
  void WaitUntil(const std::function<bool()>& done) override { EXPECT_TRUE(Pump(done)); }
  std::vector<std::string> Arguments() const override { return {}; }
  raster::Point ScreenSize() const override { return {320, 180}; }

  // A new list renumbers the rows, so thumbnails recorded for the old rows are dropped.
  void SetPictures(const std::vector<ListItem>& items) override {
    pictures = items;
    thumbs.clear();
  }
  void SetPictureThumbnail(int row, const raster::Bitmap& t, bool warned, const ListItem& item) override {
    thumbs[row] = {t.Width(), t.Height(), warned, item, t};
  }
  std::vector<int> SelectedPictures() const override { return selected; }
  // Selection is always one run of consecutive rows, starting at first.
  void SelectPictures(int first, int count) override {
    selected.clear();
    for (int i = 0; i < count; ++i) selected.push_back(first + i);
  }
  void SetPictureCount(const std::string& text) override { pictureCount = text; }
  void SetText(int field, const std::string& utf8) override { texts[static_cast<std::size_t>(field)] = utf8; }
  void MarkText(int field, const std::vector<makerform::TextMark>& m, const std::string& refused,
                const std::string& standIns) override {
    marks[static_cast<std::size_t>(field)] = m;
    notes[static_cast<std::size_t>(field)] = refused + "|" + standIns;
  }
  void SetValue(Value which, int value) override { values[which] = value; }
  // As a toolkit's spin box does, a range that leaves the value out moves
  // it in and reports the change.
  void SetValueRange(Value which, int min, int max) override {
    // A Value never set reads as 0 here. Example: value 0 with range 1..60 becomes 1, and
    // OnValueChanged(which, 1) is raised.
    int& value = values[which];
    if (value >= min && value <= max) return;
    value = std::clamp(value, min, max);
    if (OnValueChanged) OnValueChanged(which, value);
  }
  void SetEffects(const std::vector<std::string>& captions) override { effects = captions; }
  void SetEffectChecks(const std::vector<bool>& checked) override { effectChecks = checked; }
  void SetEffectFrame(const raster::Bitmap& f) override {
    // Only frames of the effect pane's exact size are counted, so a frame of the wrong size leaves
    // the count short.
    if (f.Width() == makerform::kEffectWidth && f.Height() == makerform::kEffectHeight) ++effectFrames;
  }
  void SetBackground(bool t, const std::string& name) override {
    tiled = t;
    tileName = name;
  }
  void SetGradientColours(raster::COLORREF, raster::COLORREF) override {}
  void SetSwatch(const raster::Bitmap&) override {}
  void SetMelodies(const std::vector<ListItem>& items, int) override { melodies = items; }
  int CurrentMelody() const override { return currentMelody; }
  void SetPreview(const raster::Bitmap& p, const std::string& source) override {
    preview = p;
    previewSource = source;
  }
  bool PreviewPageShown() const override { return previewPageShown; }
  void SetShowFrame(const raster::Bitmap& f) override {
    // Every frame is kept as the last one, but only those of the pane's size are counted.
    if (f.Width() == ShowPaneSize().x && f.Height() == ShowPaneSize().y) ++showFrames;
    showFrame = f;
  }
  void SetShowPlaying(bool playing) override { showPlaying = playing; }
  raster::Point ShowPaneSize() const override { return {96, 54}; }
  void ShowProgress(const std::string& caption) override { progress = caption; }
  void SetProgress(int) override {}
  void HideProgress() override { progress.clear(); }
  void ShowError(const std::string& message) override { error = message; }
  void ShowStatus(const std::string&, int) override {}
  void Warn(const std::string& message) override { warned.push_back(message); }
  UnsavedAnswer AskAboutUnsaved() override {
    ++questions;
    return answer;
  }
  bool AskAboutRefused(const std::string& message) override {
    refusedQuestions.push_back(message);
    return leaveOutRefused;
  }
  // Returns the paths the test stored for that kind of choice; with none stored, the result is
  // empty, as if the dialog were cancelled.
  std::vector<std::string> ChooseFiles(FileChoice what) override { return chosen[what]; }
  // Always answers with the test's saveAs and reports that no Windows saver was asked for.
  std::string ChooseSaveFile(const std::string&, bool, bool& windows) override {
    windows = false;
    return saveAs;
  }
  std::optional<raster::COLORREF> ChooseColour(raster::COLORREF, const std::string&) override {
    // The colour dialog always returns no colour.
    return std::nullopt;
  }
  void RememberFolder(const std::string&) override {}

  // What the window was told.
  std::string name;
  bool modified = false;
  std::vector<ListItem> pictures;
  std::map<int, Thumb> thumbs;
  std::vector<int> selected;
  std::string pictureCount;
  std::array<std::string, makerform::kTextFields> texts;
  std::array<std::vector<makerform::TextMark>, makerform::kTextFields> marks;
  std::array<std::string, makerform::kTextFields> notes;
  std::map<Value, int> values;
  std::vector<std::string> effects;
  std::vector<bool> effectChecks;
  int effectFrames = 0;
  bool tiled = false;
  std::string tileName;
  std::vector<ListItem> melodies;
  int showFrames = 0;
  raster::Bitmap showFrame;  // the last
  bool showPlaying = false;
  raster::Bitmap preview;
  std::string previewSource;
  bool previewPageShown = false;
  std::string progress;  // its caption while it shows
  std::string error;
  std::vector<std::string> warned;
  int questions = 0;
  std::vector<std::string> refusedQuestions;
  // What the person answers.
  UnsavedAnswer answer = UnsavedAnswer::Cancel;
  bool leaveOutRefused = false;
  std::map<FileChoice, std::vector<std::string>> chosen;
  std::string saveAs;
  int currentMelody = -1;
  // Runs on the posting thread before each post.
  std::function<void()> BeforePost;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// Qt's readers decode BMPs. Qt takes the first thread that uses it for its
// main thread, as the maker's application object makes sure of: here a
// picture decoded on the main thread does, before any worker decodes one.
class QtReadersOnTheMainThread : public ::testing::Environment {
 public:
  // Decodes one small BMP on the main thread before any test runs, so Qt settles on this thread
  // before the maker's workers decode.
  void SetUp() override {
    const std::string bmp = ::testing::TempDir() + "maker-window-first.bmp";
    const Bytes bytes = BmpFile(TestPattern(2, 2));
    std::FILE* f = std::fopen(bmp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The decoded picture is not needed; only the decoding on this thread matters.
    pictures::LoadBitmapFile(bmp);
    std::remove(bmp.c_str());
  }
};
// Registered during static initialisation, so it runs before the first test. Google Test takes
// ownership of the object.
const auto* const kQtReaders = ::testing::AddGlobalTestEnvironment(new QtReadersOnTheMainThread);

// Reads a file's bytes into a string, for messages and text checks.
std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The settings a saver starts with, as one line to compare and read.
std::string SettingsOf(const PackageHeader& h, const std::string& effects) {
  // 256 characters is ample for these fields. Effects are compared only by their count.
  char line[256];
  std::snprintf(line, sizeof line,
                "Seconds %d, order %d, fit %d/%d, desktop %d, speed %d, gradient %d %06x-%06x, "
                "loop %d, shuffle %d, mute %d, %zu effects",
                h.Seconds, h.ImageOrder, h.Stretch, h.Resize, h.DesktopStart, h.EffectSpeed, h.GradientStyle,
                h.GradientColor1, h.GradientColor2, h.Loop, h.Shuffle, h.Mute, effects.size());
  return line;
}

// Keeps each label's first line, so "a.jpg\n40×30, 1 KB" becomes "a.jpg".
std::vector<std::string> Labels(const std::vector<ListItem>& items) {
  std::vector<std::string> labels;
  for (const ListItem& i : items) labels.push_back(i.label.substr(0, i.label.find('\n')));
  return labels;
}

class MakerWindowTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    a = Write("in/a.jpg", JpegFile(TestPattern(40, 30)));
    b = Write("in/b.bmp", BmpFile(TestPattern(300, 500)));
    c = Write("in/c.jpg", JpegFile(TestPattern(64, 48)));
    // The player saves take, found on PATH, and no other.
    fs::create_directories(Path("bin"));
    fs::create_directories(Path("out"));
    // The player saves take is this 3333-byte file, found as "slidesaver" on PATH.
    Write("bin/slidesaver", Bytes(3333, 0xcc));
    const char* path = std::getenv("PATH");
    // An unset PATH is stored as empty, so TearDown can still restore it.
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", Path("bin").c_str(), 1);
    window = std::make_unique<maker::MakerWindow>(form);
  }
  void TearDown() override {
    // The window is destroyed first, and then PATH is restored.
    window.reset();
    setenv("PATH", oldPath_.c_str(), 1);
    SandboxTest::TearDown();
  }

  // True once the progress caption has been hidden, that is, once the running save or open is
  // over.
  bool Idle() {
    return form.Pump([this] { return form.progress.empty(); });
  }

  ScriptedForm form;
  std::unique_ptr<maker::MakerWindow> window;
  std::string a, b, c;

 private:
  std::string oldPath_;
};

// Dropping, dragging and Del all act through the form's events, and the form's lists show the
// result.
TEST_F(MakerWindowTest, DropsDragsAndDelChangeThePictures) {
  EXPECT_EQ(form.name, "Untitled");
  EXPECT_FALSE(form.modified);
  // The window lists 108 effect captions from the start.
  EXPECT_EQ(form.effects.size(), 108u);
  // Dropping at row 5 of an empty list appends.
  form.OnFilesDropped({a, c}, 5);  // past the end: appended
  // Dropping at row 1 inserts b between a and c.
  form.OnFilesDropped({b}, 1);
  EXPECT_EQ(window->Document().Pictures(), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(Labels(form.pictures), (std::vector<std::string>{"a.jpg", "b.bmp", "c.jpg"}));
  // Changing the pictures marks the document modified, while the name stays "Untitled".
  EXPECT_TRUE(form.modified);
  EXPECT_EQ(form.name, "Untitled");

  // a and b dragged behind c stay selected where they landed.
  form.OnPicturesMoved({0, 1}, 3);
  // Rows 0 and 1 (a, b) moved to 3 in a, b, c give c, a, b, and the moved rows stay selected at 1
  // and 2.
  EXPECT_EQ(window->Document().Pictures(), (std::vector<std::string>{c, a, b}));
  EXPECT_EQ(form.selected, (std::vector<int>{1, 2}));
  EXPECT_EQ(Labels(form.pictures), (std::vector<std::string>{"c.jpg", "a.jpg", "b.bmp"}));

  form.selected = {0, 2};
  // Removing rows 0 and 2 of c, a, b leaves only a.
  form.OnRemovePictures();
  EXPECT_EQ(window->Document().Pictures(), (std::vector<std::string>{a}));
  form.selected.clear();
  form.OnRemovePictures();  // Del with nothing selected does nothing
  EXPECT_EQ(window->Document().Pictures().size(), 1u);

  // A drop holding no picture adds nothing and reports an error.
  form.OnFilesDropped({Write("notes.txt", Bytes(4, 'x'))}, 0);
  EXPECT_EQ(form.error, "Nothing to add: no picture files among what was given.");
}

// However the first document comes about, its settings and effects equal those of a bare `create`,
// and it counts as unchanged.
TEST_F(MakerWindowTest, EveryFirstDocumentHasThePackToolsDefaultsAndIsUnchanged) {
  const std::string created = Path("out/created.saver");
  ASSERT_EQ(RunProgram({PackToolPath(), "create", "--player", Path("bin/slidesaver"), "-o", created, a},
                       Path("create.out"), Path("create.err")),
            0)
      << ReadText(Path("create.err"));
  const PackageInfo defaults = ReadPackageInfo(created);
  // The expected line, taken from a bare `create` with one picture.
  const std::string expected = SettingsOf(defaults.Header, defaults.Texts.EffectSet);
  struct Case {
    const char* how;
    std::vector<std::string> args;
    bool fileNew;  // File > New after a change
  } cases[] = {
      {"with nothing", {}, false},
      {"with pictures", {a, c}, false},
      {"with a folder", {Path("in")}, false},
      {"File > New", {}, true},
  };
  // Each case builds its own form and window.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    ScriptedForm f;
    maker::MakerWindow w(f);
    w.Load(k.args);
    if (k.fileNew) {
      // A change makes New ask first; Discard lets it go ahead. The question count is reset so
      // that only the close below is counted.
      f.OnValueChanged(Value::Seconds, 3);
      f.answer = UnsavedAnswer::Discard;
      f.OnNew();
      f.questions = 0;
    }
    // The document's settings must match the pack tool's defaults, whichever way the document
    // started.
    EXPECT_EQ(SettingsOf(w.Document().Settings, w.Document().EffectSet), expected);
    EXPECT_EQ(f.values[Value::Seconds], defaults.Header.Seconds);
    EXPECT_EQ(f.name, "Untitled");
    EXPECT_FALSE(f.modified);
    // Nothing changed: closing asks nothing.
    EXPECT_TRUE(f.OnCloseQuery());
    EXPECT_EQ(f.questions, 0);
    // The cases with no pictures cannot be saved and stop here.
    if (w.Document().Pictures().empty()) continue;
    // And what it saves is what create would make.
    f.saveAs = Path(std::string("out/first-") + std::to_string(&k - cases));
    f.OnSave();
    // Waits until the background save has hidden its progress.
    ASSERT_TRUE(f.Pump([&] { return f.progress.empty(); }));
    EXPECT_EQ(f.error, "");
    const PackageInfo saved = ReadPackageInfo(f.saveAs);
    EXPECT_EQ(SettingsOf(saved.Header, saved.Texts.EffectSet), expected);
  }
}

// Thumbnails come in from background work, one SetPictureThumbnail per row.
TEST_F(MakerWindowTest, ThumbnailsFitTheirBoxAndBadgeWhatThePackToolRefuses) {
  const std::string broken = Write("in/broken.jpg", Bytes(600, 0x55));
  form.OnFilesDropped({a, b, broken, a}, -1);
  // Sizes round up to whole KB; for example, a 600-byte file gives (600 + 1023) / 1024 = 1, so "1
  // KB".
  auto kb = [](const std::string& f) { return std::to_string((fs::file_size(f) + 1023) / 1024) + " KB"; };
  // Four rows, counting a twice, so four thumbnails are expected.
  ASSERT_TRUE(form.Pump([this] { return form.thumbs.size() == 4; }));
  struct Case {
    int row;
    int width, height;
    std::string label;
    bool warned;
  } cases[] = {
      {0, 40, 30, "a.jpg\n40\u00d730, " + kb(a), false},    // never enlarged
      {1, 58, 96, "b.bmp\n300\u00d7500, " + kb(b), false},  // a portrait one fits the box's height
      {3, 40, 30, "a.jpg\n40\u00d730, " + kb(a), false},    // a file twice: both rows get it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    const ScriptedForm::Thumb& t = form.thumbs.at(k.row);
    EXPECT_EQ(t.width, k.width);
    EXPECT_EQ(t.height, k.height);
    EXPECT_EQ(t.item.label, k.label);
    EXPECT_EQ(t.warned, k.warned);
  }
  // The broken picture has no image (width 0), a label without dimensions, and a tooltip that
  // starts with its path and a newline, followed by the reason.
  const ScriptedForm::Thumb& bad = form.thumbs.at(2);
  EXPECT_TRUE(bad.warned);
  EXPECT_EQ(bad.width, 0);
  EXPECT_EQ(bad.item.label, "broken.jpg\n1 KB");
  EXPECT_EQ(bad.item.toolTip.rfind(broken + "\n", 0), 0u) << bad.item.toolTip;
  EXPECT_GT(bad.item.toolTip.size(), broken.size() + 1);
  // The count line adds how many of the pictures the pack tool would refuse.
  EXPECT_EQ(form.pictureCount, "4 pictures, 1 refused by slidesaver-pack");
}

// Photos are taken on drop and shown upright by the same decoding that
// converts them; one that is not what its name says is badged with the
// library's reason.
TEST_F(MakerWindowTest, PhotosDroppedGetThumbnailsAndABadOneItsReason) {
  // MakePhoto runs the listed command-line tools to build the photo and returns "" on success.
  // Orientation 6 on the HEIC means it must be turned upright.
  ASSERT_EQ(MakePhoto(root_, "IMG_0001.HEIC", 64, 48,
                      {{"heif-enc", "-q", "90", "%png", "-o", "%out"},
                       {"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "%out"}}),
            "");
  ASSERT_EQ(MakePhoto(root_, "web.webp", 64, 48, {{"cwebp", "-quiet", "-q", "90", "%png", "-o", "%out"}}),
            "");
  const std::string notes = Write("notes.webp", Bytes(40, 'x'));
  form.OnFilesDropped({Path("IMG_0001.HEIC"), Path("web.webp"), notes}, -1);
  ASSERT_TRUE(form.Pump([this] { return form.thumbs.size() == 3; }));
  const ScriptedForm::Thumb& heic = form.thumbs.at(0);
  EXPECT_FALSE(heic.warned) << heic.item.toolTip;
  // The 64×48 HEIC, turned upright by its orientation tag, is labelled 48×64.
  EXPECT_EQ(heic.item.label.substr(0, heic.item.label.find(',')), "IMG_0001.HEIC\n48\u00d764");
  ASSERT_EQ(heic.width, 48);
  // The quadrant colours check that the pixels were turned upright, not just the reported size.
  EXPECT_EQ(QuadrantsDiffer(heic.image, {kBlue, kRed, kWhite, kGreen}), "");
  const ScriptedForm::Thumb& webp = form.thumbs.at(1);
  EXPECT_FALSE(webp.warned) << webp.item.toolTip;
  ASSERT_EQ(webp.width, 64);
  EXPECT_EQ(QuadrantsDiffer(webp.image, {kRed, kGreen, kBlue, kWhite}), "");
  const ScriptedForm::Thumb& bad = form.thumbs.at(2);
  EXPECT_TRUE(bad.warned);
  // The fake .webp is badged, and its tooltip carries the decoding library's own reason.
  EXPECT_NE(bad.item.toolTip.find("libwebp: "), std::string::npos) << bad.item.toolTip;
}

// Each edit records the text in the document and marks the characters the code page cannot hold as
// they are.
TEST_F(MakerWindowTest, TextsAreMarkedAsTheyAreTyped) {
  form.OnTextEdited(0, "Sea \u00a9");
  EXPECT_EQ(window->Document().Texts[0], "Sea \u00a9");
  ASSERT_EQ(form.marks[0].size(), 1u);
  // © takes two bytes in UTF-8 and starts at byte 4, after "Sea ", so the mark is at offset 4 with
  // length 2.
  EXPECT_EQ(form.marks[0][0].offset, 4u);
  EXPECT_EQ(form.marks[0][0].length, 2u);
  EXPECT_FALSE(form.marks[0][0].refused);
  EXPECT_EQ(form.notes[0], "|Written '\u00a9' as '(C)'.");

  // The Korean character in field 4 is refused: the note holds it before the "|", and it blocks
  // saving.
  form.OnTextEdited(4, "http://\ud55c.example/");  // Korean: GBK has no code for it
  ASSERT_EQ(form.marks[4].size(), 1u);
  EXPECT_TRUE(form.marks[4][0].refused);
  EXPECT_EQ(form.notes[4], "GBK cannot hold '\ud55c' (U+D55C); the saver cannot be saved with it.|");

  // Clean text clears the marks and both halves of the note.
  form.OnTextEdited(4, "http://e.example/");
  EXPECT_TRUE(form.marks[4].empty());
  EXPECT_EQ(form.notes[4], "|");
  EXPECT_TRUE(form.modified);
}

// Each case reads the document field that one form Value drives.
TEST_F(MakerWindowTest, ValuesReachTheDocument) {
  struct Case {
    Value which;
    int value;
    std::function<int(const maker::SaverDocument&)> read;
  } cases[] = {
      {Value::Seconds, 17, [](auto& d) { return d.Settings.Seconds; }},
      {Value::Order, 2, [](auto& d) { return d.Settings.ImageOrder; }},
      {Value::Fit, 2, [](auto& d) { return static_cast<int>(d.FitMode()); }},
      {Value::DesktopStart, 1, [](auto& d) { return d.Settings.DesktopStart ? 1 : 0; }},
      {Value::EffectSpeed, 3, [](auto& d) { return d.Settings.EffectSpeed; }},
      {Value::GradientStyle, 7, [](auto& d) { return d.Settings.GradientStyle; }},
      {Value::Loop, 1, [](auto& d) { return d.Settings.Loop ? 1 : 0; }},
      {Value::Shuffle, 1, [](auto& d) { return d.Settings.Shuffle ? 1 : 0; }},
      {Value::Mute, 1, [](auto& d) { return d.Settings.Mute ? 1 : 0; }},
      {Value::MaxWidth, 1920, [](auto& d) { return d.MaxWidth; }},
      {Value::MaxHeight, 1080, [](auto& d) { return d.MaxHeight; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.which));
    // The value must differ beforehand, so the match afterwards proves the event set it.
    EXPECT_NE(k.read(window->Document()), k.value);
    form.OnValueChanged(k.which, k.value);
    EXPECT_EQ(k.read(window->Document()), k.value);
  }

  // Clearing all effects empties EffectSet and unchecks every box.
  form.OnAllEffects(false);
  EXPECT_TRUE(window->Document().EffectSet.empty());
  EXPECT_EQ(std::count(form.effectChecks.begin(), form.effectChecks.end(), true), 0);
  form.OnEffectChecked(11, true);
  form.OnEffectChecked(3, true);
  // Checking 11 and then 3 keeps EffectSet in ascending order: 3, 11.
  EXPECT_EQ(window->Document().EffectSet, std::string("\x03\x0b", 2));
  form.OnAllEffects(true);
  // Checking all effects gives 102 of them, even though 108 captions are shown: box 101 is checked
  // and box 102 is not.
  EXPECT_EQ(window->Document().EffectSet.size(), 102u);
  EXPECT_TRUE(form.effectChecks[101] && !form.effectChecks[102]);

  // Tiling without choosing a picture stays the gradient.
  form.OnTileChosen();
  // Preceded by choosing Tile with no file chosen: the background is still the gradient.
  EXPECT_FALSE(form.tiled);
  form.chosen[FileChoice::TilePicture] = {b};
  form.OnTileChosen();
  EXPECT_TRUE(form.tiled);
  EXPECT_EQ(form.tileName, "b.bmp");
  EXPECT_EQ(window->Document().Background, b);
  // Choosing the gradient clears the tile picture from the document.
  form.OnGradientChosen();
  EXPECT_TRUE(window->Document().Background.empty());
}

TEST_F(MakerWindowTest, MelodiesAreAddedMovedAndReordered) {
  const std::string song = Write("in/song.mid", Bytes(500, 0x4d));
  const std::string jingle = Write("in/jingle.wav", Bytes(300, 0x52));
  const std::string tune = Write("in/tune.ogg", Bytes(300, 0x4f));
  // OnAddMelodies takes the files stored for the melody dialog, in that order.
  form.chosen[FileChoice::Melodies] = {song, jingle, tune};
  form.OnAddMelodies();
  EXPECT_EQ(Labels(form.melodies), (std::vector<std::string>{"song.mid", "jingle.wav", "tune.ogg"}));
  form.currentMelody = 0;
  // Moves the current row (0) down by one.
  form.OnMoveMelody(1);
  EXPECT_EQ(window->Document().Melodies(), (std::vector<std::string>{jingle, song, tune}));
  // The current row is still 0, as the form reports it, so moving up does nothing.
  form.OnMoveMelody(-1);  // the current row is still 0: the top cannot go up
  EXPECT_EQ(window->Document().Melodies(), (std::vector<std::string>{jingle, song, tune}));
  // Dragged in the list: the old rows in their new places.
  form.OnMelodiesReordered({2, 0, 1});
  // Preceded by OnMelodiesReordered({2, 0, 1}), which lists the old rows in their new order: tune,
  // jingle, song.
  EXPECT_EQ(window->Document().Melodies(), (std::vector<std::string>{tune, jingle, song}));
  form.currentMelody = 1;
  // Removes the current row, 1.
  form.OnRemoveMelody();
  EXPECT_EQ(window->Document().Melodies(), (std::vector<std::string>{tune, song}));
}

TEST_F(MakerWindowTest, PlayStartsAndStopsTheSelectedMelody) {
  // No sound card here: SDL's silent driver plays all the same.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A short sine wave that SDL can play.
  const std::string hum = Write("in/hum.wav", SineWav(30, 440, 0.5));
  // 40 bytes are not a playable MIDI file.
  const std::string broken = Write("in/broken.mid", Bytes(40, 0x4d));
  form.chosen[FileChoice::Melodies] = {broken, hum};
  form.OnAddMelodies();
  form.currentMelody = 1;
  // Plays the current row, hum.wav.
  form.OnPlayMelody();
  EXPECT_TRUE(media::SdlMusicPlaying());
  EXPECT_EQ(form.error, "");
  form.OnPlayMelody();  // again: stops
  EXPECT_FALSE(media::SdlMusicPlaying());
  form.currentMelody = 0;
  // Playing the broken row plays nothing and reports an error that starts with its path.
  form.OnPlayMelody();
  EXPECT_FALSE(media::SdlMusicPlaying());
  EXPECT_EQ(form.error.rfind(broken + ": ", 0), 0u) << form.error;
  // Later tests get SDL's usual audio driver again.
  unsetenv("SDL_AUDIODRIVER");
}

// Save runs in the background; its progress caption shows until it ends.
TEST_F(MakerWindowTest, SavesOpensAndSavesAgainUnchanged) {
  form.OnFilesDropped({a, b, c}, -1);
  form.OnTextEdited(0, "Lakes");
  form.OnValueChanged(Value::Seconds, 17);
  const std::string out = Path("out/lakes.saver");
  form.saveAs = out;
  // Shows "Saving" at once; the file is written on a worker, and Idle waits for it.
  form.OnSave();  // never saved: asks where
  EXPECT_EQ(form.progress, "Saving");
  ASSERT_TRUE(Idle());
  EXPECT_EQ(form.error, "");
  EXPECT_EQ(form.name, "lakes.saver");
  EXPECT_FALSE(form.modified);
  const PackageInfo info = ReadPackageInfo(out);
  EXPECT_EQ(info.Texts.Title, "Lakes");
  EXPECT_EQ(info.Header.Seconds, 17);
  EXPECT_EQ(info.PictureTable.size(), 3u);
  // Kept to compare with the second window's save.
  const Bytes saved = ReadBytes(out);

  // A second window opens it from its command line and saves it unchanged.
  ScriptedForm second;
  maker::MakerWindow opened(second);
  // Load with a saver's path opens it in the background, under the progress caption "Opening".
  opened.Load({out});
  EXPECT_EQ(second.progress, "Opening");
  ASSERT_TRUE(second.Pump([&] { return second.progress.empty(); }));
  EXPECT_EQ(second.error, "");
  EXPECT_EQ(second.name, "lakes.saver");
  EXPECT_FALSE(second.modified);
  EXPECT_EQ(second.texts[0], "Lakes");
  EXPECT_EQ(second.values[Value::Seconds], 17);
  EXPECT_EQ(second.pictures.size(), 3u);
  // The file is removed so the check below can show that the second save wrote it again.
  fs::remove(out);
  // An opened saver has a path, so Save writes there without asking where.
  second.OnSave();  // saved before: no question where
  ASSERT_TRUE(second.Pump([&] { return second.progress.empty(); }));
  EXPECT_EQ(ReadBytes(out), saved);
}

TEST_F(MakerWindowTest, AFileWithoutAPackageIsSaidToBeNoSaver) {
  const std::string plain = Path("plain.scr");
  testing::WriteBytes(plain, Bytes(5000, 0x11));
  ScriptedForm f;
  maker::MakerWindow window(f);
  f.chosen[makerform::FileChoice::Saver] = {plain};
  // OnOpen takes the path stored for the saver dialog and opens it in the background.
  f.OnOpen();
  ASSERT_TRUE(f.Pump([&] { return f.progress.empty(); }));
  // Said plainly first; the detail follows on a line of its own.
  EXPECT_EQ(f.error.rfind("Cannot open " + plain + ": not a saver (no saver package at its end)\n", 0), 0u)
      << f.error;
}

// Cancelling keeps the target's old bytes, the document's modified mark and its name.
TEST_F(MakerWindowTest, CancelLeavesTheOldFileAsItWas) {
  form.OnFilesDropped({a, b, c}, -1);
  const std::string out = Write("out/old.saver", Bytes(10, 'o'));
  form.saveAs = out;
  // Only the save posts from here on.
  ASSERT_TRUE(form.Pump([this] { return form.thumbs.size() == 3; }));
  // The save's first progress report waits until Cancel is pressed.
  std::mutex m;
  std::condition_variable cv;
  bool cancelled = false, first = true;
  // The first post after this point (the save's first progress report) blocks its worker until the
  // test sets cancelled. This way OnCancelWork is sure to come before any report.
  form.BeforePost = [&] {
    std::unique_lock lock(m);
    if (!first) return;
    first = false;
    cv.wait(lock, [&] { return cancelled; });
  };
  // Asks where to save (saveAs) and starts the save.
  form.OnSaveAs();
  EXPECT_EQ(form.progress, "Saving");
  form.OnCancelWork();
  {
    std::lock_guard lock(m);
    cancelled = true;
  }
  // Releases the blocked worker, which then finds the save cancelled.
  cv.notify_all();
  ASSERT_TRUE(Idle());
  // The hook refers to locals of this test, so it is cleared before they go out of scope.
  form.BeforePost = nullptr;
  // The error names the kept file.
  EXPECT_EQ(form.error, "Save cancelled; " + out + " is as it was.");
  EXPECT_EQ(ReadBytes(out), Bytes(10, 'o'));
  EXPECT_FALSE(fs::exists(out + ".part"));
  EXPECT_TRUE(form.modified);
  EXPECT_EQ(form.name, "Untitled");
}

// Pictures the pack tool refuses are listed in one question before any file is written.
TEST_F(MakerWindowTest, RefusedPicturesAreAskedAboutBeforeAnythingIsWritten) {
  const std::string broken = Write("in/broken.jpg", Bytes(600, 0x55));
  const std::string empty = Write("in/empty.gif", Bytes());
  // broken.jpg is dropped twice, and the GIF is empty.
  form.OnFilesDropped({a, broken, b, empty, broken}, -1);
  const std::string out = Path("out/refused.saver");
  form.saveAs = out;

  // Cancelled: nothing is written and the list stays. The save itself
  // waits for pictures not checked yet.
  form.leaveOutRefused = false;
  form.OnSave();
  // Preceded by answering "keep them"; the save is refused.
  ASSERT_EQ(form.refusedQuestions.size(), 1u);
  const std::string& question = form.refusedQuestions[0];
  // The question goes by file: the two bad files are named once each, and a good one is not named.
  EXPECT_EQ(question.rfind("slidesaver-pack refuses 2 of the 5 pictures:\n", 0), 0u) << question;
  for (const char* name : {"\nbroken.jpg: ", "\nempty.gif: "})
    EXPECT_NE(question.find(name), std::string::npos) << name;
  EXPECT_EQ(question.find("a.jpg"), std::string::npos) << question;
  EXPECT_EQ(question.find("broken.jpg", question.find("broken.jpg") + 1), std::string::npos) << question;
  // No progress caption: the save never started.
  EXPECT_EQ(form.progress, "");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(window->Document().Pictures().size(), 5u);

  // Left out: they leave the list, and the rest is saved.
  form.leaveOutRefused = true;
  // Preceded by answering "leave them out"; the refused rows, both broken ones included, leave the
  // list and the save goes on.
  form.OnSave();
  EXPECT_EQ(form.refusedQuestions.size(), 2u);
  EXPECT_EQ(form.progress, "Saving");
  ASSERT_TRUE(Idle());
  EXPECT_EQ(form.error, "");
  EXPECT_EQ(window->Document().Pictures(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ReadPackageInfo(out).PictureTable.size(), 2u);
  EXPECT_EQ(form.name, "refused.saver");
  EXPECT_FALSE(form.modified);
  // The count line drops the refused part once no picture is refused.
  EXPECT_EQ(form.pictureCount, "2 pictures");
}

// An error stays until its picture is removed or a new saver is started.
TEST_F(MakerWindowTest, TheErrorLineGoesWithItsCause) {
  form.OnFilesDropped({a, c}, -1);
  ASSERT_TRUE(form.Pump([this] { return form.thumbs.size() == 2; }));
  // Spoilt after its check: the save itself finds it.
  Write("in/c.jpg", Bytes(600, 0x55));
  // c was overwritten after its thumbnail check passed, so only the save itself finds it.
  form.saveAs = Path("out/spoilt.saver");
  form.OnSave();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(form.error.rfind("Not saved: ", 0), 0u) << form.error;
  EXPECT_NE(form.error.find(c), std::string::npos) << form.error;
  form.selected = {0};
  // Row 0 is a; the error is about c, so it stays.
  form.OnRemovePictures();  // another picture: the error stays
  EXPECT_NE(form.error, "");
  form.selected = {0};
  // Row 0 is now c, and removing it clears its error.
  form.OnRemovePictures();  // its picture: it goes
  EXPECT_EQ(form.error, "");

  form.OnFilesDropped({Write("notes.txt", Bytes(4, 'x'))}, 0);
  EXPECT_NE(form.error, "");
  form.answer = UnsavedAnswer::Discard;
  // New, answered with Discard, starts without the old error.
  form.OnNew();  // a new saver starts without the old one's errors
  EXPECT_EQ(form.error, "");
}

// Save writes a drawn preview into the package, and opening that saver shows it as the saver's
// own.
TEST_F(MakerWindowTest, AnOpenedSaversPreviewStaysUntilReplaced) {
  form.OnFilesDropped({a}, -1);
  const std::string out = Path("out/own.saver");
  form.saveAs = out;
  form.OnSave();
  ASSERT_TRUE(Idle());
  // The saved package holds a preview.
  ASSERT_GT(ReadPackageInfo(out).Header.PreviewSize, 0);

  ScriptedForm second;
  // With the preview page shown, the opened window sets its preview at once.
  second.previewPageShown = true;
  maker::MakerWindow opened(second);
  opened.Load({out});
  ASSERT_TRUE(second.Pump([&] { return second.progress.empty(); }));
  EXPECT_NE(second.previewSource.find("the saver's own preview"), std::string::npos) << second.previewSource;
  // The source names the saver's own preview, not a path in the maker's extraction folder.
  EXPECT_EQ(second.previewSource.find("maker-"), std::string::npos) << second.previewSource;
  const raster::Bitmap own = second.preview;
  ASSERT_EQ(own.Width(), makerform::kPreviewWidth);
  // The background changes; the saver's own preview stays as it was.
  second.OnValueChanged(Value::GradientStyle, 6);
  // Preceded by changing the gradient: the saver's own preview stays as it was.
  EXPECT_TRUE(second.preview == own);
  EXPECT_NE(second.previewSource.find("the saver's own preview"), std::string::npos);
  // Drawing the preview on request replaces the saver's own.
  second.OnDrawPreview();
  EXPECT_EQ(second.previewSource, "Drawn from the first picture over the background.");
}

// New asks once about unsaved changes: Cancel keeps everything, Discard drops the picture, and
// Save writes the file first.
TEST_F(MakerWindowTest, UnsavedChangesAreAskedAboutFirst) {
  struct Case {
    UnsavedAnswer answer;
    std::size_t picturesAfterNew;
    bool saved;
  } cases[] = {
      {UnsavedAnswer::Cancel, 1, false},
      {UnsavedAnswer::Discard, 0, false},
      {UnsavedAnswer::Save, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.answer));
    ScriptedForm f;
    maker::MakerWindow w(f);
    f.OnFilesDropped({a}, -1);
    const std::string out = Path("out/asked-" + std::to_string(static_cast<int>(k.answer)));
    f.saveAs = out;
    f.answer = k.answer;
    f.OnNew();
    EXPECT_EQ(f.questions, 1);
    EXPECT_EQ(w.Document().Pictures().size(), k.picturesAfterNew);
    EXPECT_EQ(fs::exists(out), k.saved);
    EXPECT_EQ(f.modified, k.answer == UnsavedAnswer::Cancel);
    // Closing asks again with the same answer, and only Cancel refuses to close.
    EXPECT_EQ(f.OnCloseQuery(), k.answer != UnsavedAnswer::Cancel);
  }
}

// The effect pane and the slideshow pane each get frames posted from background work.
TEST_F(MakerWindowTest, PreviewsPlayInTheirPanes) {
  // Selecting an effect plays it in its pane until at least three frames of that pane's size have
  // arrived.
  form.OnEffectSelected(11);
  ASSERT_TRUE(form.Pump([this] { return form.effectFrames >= 3; }));

  // With no pictures, Play reports an error and shows nothing.
  form.OnPlayShow();  // nothing to show yet
  EXPECT_EQ(form.error, "Add pictures first: the slideshow has nothing to show.");
  form.OnFilesDropped({a, c}, -1);
  // A one-second interval makes the screen change soon after the show starts.
  form.OnValueChanged(Value::Seconds, 1);  // the pane shows frames as the screen changes
  form.OnPlayShow();
  ASSERT_TRUE(form.Pump([this] { return form.showFrames >= 3; }));
  EXPECT_TRUE(form.showPlaying);
  // Play while playing stops the show.
  form.OnPlayShow();  // again: stops
  EXPECT_FALSE(form.showPlaying);
}

// The pane's first frame, and the frame it stops on, is a whole picture, never a frame from the
// middle of a transition.
TEST_F(MakerWindowTest, ThePaneStartsOnTheFirstPictureAndStopsOnAWholeOne) {
  form.OnFilesDropped({a, c}, -1);
  form.OnValueChanged(Value::Seconds, 1);
  // A picture as the pane shows it when the show stands on it.
  auto whole = [this](const std::string& picture) {
    // Builds a spec with the document's settings and one picture, draws its first screen at
    // 320×180, and shrinks it to the 96×54 pane.
    PackageSpec spec;
    spec.Settings = window->Document().Settings;
    spec.Pictures.push_back({picture, tools::ExtensionOf(picture)});
    const raster::Point screen = form.ScreenSize(), pane = form.ShowPaneSize();
    return raster::Shrink(tools::DrawFirstScreen(spec, screen.x, screen.y), pane.x, pane.y);
  };
  const raster::Bitmap first = whole(a), second = whole(c);
  // The two pictures must look different, or the checks below could not tell them apart.
  ASSERT_FALSE(first == second);
  form.OnPlayShow();
  ASSERT_TRUE(form.Pump([this] { return form.showFrames >= 1; }));
  // The show's first frame is the first picture, shown whole.
  EXPECT_TRUE(form.showFrame == first);
  // On into the first transition, and stopped wherever it is then.
  ASSERT_TRUE(form.Pump([this] { return form.showFrames >= 40; }));
  // Preceded by letting 40 frames go by, into the first transition; Play then stops the show.
  form.OnPlayShow();
  // Runs the frames already posted, so the last frame is the one after stopping.
  form.Drain();
  EXPECT_FALSE(form.showPlaying);
  // After stopping, the pane holds one whole picture, either the first or the second.
  EXPECT_TRUE(form.showFrame == first || form.showFrame == second);
}

}  // namespace
}  // namespace slidesaver::testing
