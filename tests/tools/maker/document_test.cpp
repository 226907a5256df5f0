// The maker's document: its lists, the settings that reach the writer, and
// its saves against `slidesaver-pack create`'s bytes.
#include "tools/maker/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "package/reader.h"
#include "platform/shell/codepage.h"
#include "tests/package/fixtures.h"
#include "tools/common/cli.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;
using maker::SaverDocument;
using maker::TextField;

// Fixture for the document tests: SetUp writes pictures of known sizes in JPEG and BMP, two melody
// files and a player file, and Pack runs the pack tool on the same inputs so that its output can
// be compared with the document's.
class MakerDocumentTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Each picture is a different size, so tests can tell the files apart by their decoded
    // dimensions as well as by name.
    a = Write("in/a.jpg", JpegFile(TestPattern(40, 30)));
    b = Write("in/b.bmp", BmpFile(TestPattern(20, 24)));
    c = Write("in/c.jpeg", JpegFile(TestPattern(64, 48)));
    tile = Write("in/tile.bmp", BmpFile(TestPattern(8, 8)));
    song = Write("in/song.mid", Bytes(500, 0x4d));
    jingle = Write("in/jingle.wav", Bytes(300, 0x52));
    // The player holds only filler bytes; both the pack tool and the document are given it through
    // --player or an argument, so the saved files can be compared byte for byte.
    player = Write("in/player", Bytes(3333, 0xcc));
  }

  // Runs `create --player <player>` with the given arguments and returns stderr. A non-zero exit
  // fails the test with that text, so the warnings can still be read.
  std::string Pack(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PackToolPath(), "create", "--player", player};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = RunProgram(argv, Path("stdout"), Path("stderr"));
    const Bytes err = ReadBytes(Path("stderr"));
    EXPECT_EQ(status, 0) << std::string(err.begin(), err.end());
    return std::string(err.begin(), err.end());
  }

  std::string a, b, c, tile, song, jingle, player;
};

// Only picture files are taken, and AddPictures returns the number of entries it added.
TEST_F(MakerDocumentTest, AddsFilesAndFoldersSkippingWhatIsNoPicture) {
  fs::create_directories(Path("folder/sub"));
  Write("folder/2.gif", GifFile(TestPattern(4, 4)));
  Write("folder/1.jpg", JpegFile(TestPattern(4, 4)));
  Write("folder/notes.txt", Bytes(3, 'x'));
  Write("folder/sub/3.jpg", JpegFile(TestPattern(4, 4)));
  SaverDocument doc;
  // song.mid is not a picture and is skipped, so two of the three paths are added.
  EXPECT_EQ(doc.AddPictures({a, Path("in/song.mid"), c}), 2);
  // The second argument is the row to insert at, so the folder's pictures land between a and c.
  // The folder's pictures come in name order (1.jpg before 2.gif), notes.txt is skipped and
  // sub/3.jpg is not reached, so 2 are added.
  EXPECT_EQ(doc.AddPictures({Path("folder")}, 1), 2);
  EXPECT_EQ(doc.Pictures(), (std::vector<std::string>{a, Path("folder/1.jpg"), Path("folder/2.gif"), c}));
  // a.jpg is not a melody and is skipped, leaving song and jingle in the order given.
  EXPECT_EQ(doc.AddMelodies({song, a, jingle}), 2);
  EXPECT_EQ(doc.Melodies(), (std::vector<std::string>{song, jingle}));
}

// `to` is a row in the list as it was before the move. Example: rows {2, 0} to 4 in "abcd" take
// out a and c, leaving "bd", then append them in list order, giving "bdac".
TEST_F(MakerDocumentTest, MovesAndRemovesRows) {
  struct Case {
    std::vector<int> rows;
    int to;
    std::string order;
  } cases[] = {
      {{0}, 3, "bcad"},      // dropped before d
      {{3}, 0, "dabc"},      // to the front
      {{1, 2}, 99, "adbc"},  // past the end: appended, keeping their order
      {{2, 0}, 4, "bdac"},   // rows given in any order keep the list's order
      {{1}, 1, "abcd"},      // onto itself
      {{7}, 0, "abcd"},      // no such row
  };
  for (const Case& k : cases) {
    SaverDocument doc;
    const std::vector<std::string> files = {Path("a.jpg"), Path("b.jpg"), Path("c.jpg"), Path("d.jpg")};
    // The four files must exist as real JPEGs, or AddPictures would skip them.
    for (const std::string& f : files) Write(fs::path(f).filename().string(), JpegFile(TestPattern(2, 2)));
    doc.AddPictures(files);
    doc.MovePictures(k.rows, k.to);
    std::string order;
    // The order is spelled from the file stems, so "abcd" means nothing moved.
    for (const std::string& p : doc.Pictures()) order += fs::path(p).stem().string();
    EXPECT_EQ(order, k.order) << "to " << k.to;
  }
  SaverDocument doc;
  doc.AddPictures({a, b, c});
  // Rows are removed as a set, whatever order they are given in; row 5 does not exist and is
  // ignored, so only a and c go.
  doc.RemovePictures({2, 0, 5});
  EXPECT_EQ(doc.Pictures(), std::vector<std::string>{b});
}

// EffectSet holds one byte per effect number.
TEST_F(MakerDocumentTest, EffectsToggleInAscendingPlace) {
  SaverDocument doc;
  // Starts from the bytes 3, 5, 5, 77, with 5 given twice.
  doc.EffectSet = std::string("\x03\x05\x05\x4d", 4);
  doc.SetEffect(4, true);
  doc.SetEffect(5, false);
  doc.SetEffect(100, true);
  doc.SetEffect(3, true);
  // Trace: inserting 4 gives 3,4,5,5,77; clearing 5 removes both copies, giving 3,4,77; adding 100
  // appends it; 3 is already there and is not added again. The result is 3,4,77,100.
  EXPECT_EQ(doc.EffectSet, std::string("\x03\x04\x4d\x64", 4));
  EXPECT_TRUE(doc.HasEffect(77));
  EXPECT_FALSE(doc.HasEffect(5));
}

TEST_F(MakerDocumentTest, SettingsReachTheWriter) {
  SaverDocument doc;
  doc.AddPictures({a, b});
  doc.AddMelodies({song});
  // The texts are UTF-8 in the document and are converted only when the job is built.
  doc.Text(TextField::Title) = "海边";
  doc.Text(TextField::About) = "\u00a9 2026 \u2022 us";
  doc.Text(TextField::Web) = "https://example.org/";
  doc.Settings.Seconds = 7;
  doc.Settings.ImageOrder = 2;
  doc.SetFit(maker::Fit::KeepRatio);
  doc.Settings.DesktopStart = true;
  doc.Settings.EffectSpeed = 9;
  doc.Settings.GradientStyle = 4;
  doc.Settings.GradientColor1 = 0x112233;
  doc.Settings.Loop = doc.Settings.Shuffle = true;
  doc.Background = tile;
  doc.EffectSet = std::string("\x02\x09", 2);
  std::vector<std::string> warnings;
  const tools::SaverJob job = doc.Job(player, Path("out/x.saver"), &warnings);
  const PackageSpec& s = job.Spec;
  EXPECT_EQ(s.Texts.Title, *shell::Utf8ToAnsi("海边"));
  // The © and • have no code in the target code page, so they are written as "(C)" and "*". That
  // makes the single warning, which names the About text.
  EXPECT_EQ(s.Texts.AboutText, "(C) 2026 * us");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("About text"), std::string::npos);
  EXPECT_EQ(s.Texts.WebAddress, "https://example.org/");
  EXPECT_EQ(s.Texts.EffectSet, std::string("\x02\x09", 2));
  EXPECT_EQ(s.Settings.Seconds, 7);
  EXPECT_EQ(s.Settings.ImageOrder, 2);
  // KeepRatio sets Resize and clears Stretch.
  EXPECT_TRUE(s.Settings.Resize);
  EXPECT_FALSE(s.Settings.Stretch);
  EXPECT_TRUE(s.Settings.DesktopStart);
  EXPECT_EQ(s.Settings.EffectSpeed, 9);
  EXPECT_EQ(s.Settings.GradientStyle, 4);
  EXPECT_EQ(s.Settings.GradientColor1, 0x112233u);
  EXPECT_TRUE(s.Settings.Loop && s.Settings.Shuffle && !s.Settings.Mute);
  ASSERT_EQ(s.Pictures.size(), 2u);
  EXPECT_EQ(s.Pictures[1].Path, b);
  EXPECT_EQ(s.Pictures[1].Ext, ".bmp");
  ASSERT_EQ(s.Music.size(), 1u);
  EXPECT_EQ(s.Music[0].Ext, ".mid");
  ASSERT_TRUE(s.Background);
  EXPECT_EQ(s.Background->Path, tile);
  // No preview file was chosen, so the spec has no PreviewPath and the job is told to draw the
  // preview itself.
  EXPECT_TRUE(s.PreviewPath.empty());
  EXPECT_TRUE(job.DrawPreview);

  doc.Text(TextField::Exit) = "http://\ud55c.example/";  // Korean: GBK has no code for it
  // A character the code page cannot hold at all makes Job throw UsageError instead of warning. A
  // null warnings list is accepted.
  EXPECT_THROW(doc.Job(player, Path("out/x.saver"), nullptr), tools::UsageError);
}

TEST_F(MakerDocumentTest, SavesTheBytesThePackToolMakes) {
  // The pack tool's options, each matched one by one by a document setting below.
  Pack({"-o",
        Path("pack.saver"),
        "--title",
        "Sea \u00a9",
        "--about",
        "line",
        "--web",
        "https://e.org/",
        "--effects",
        "3,5-9",
        "--seconds",
        "4",
        "--order",
        "random",
        "--stretch",
        "--desktop-start",
        "--speed",
        "2",
        "--gradient",
        "6",
        "--color1",
        "#102030",
        "--color2",
        "#A0B0C0",
        "--background",
        tile,
        "--music",
        song,
        "--music",
        jingle,
        "--mute",
        "--max-size",
        "32x32",
        a,
        b,
        c});
  SaverDocument doc;
  doc.AddPictures({a, b, c});
  doc.AddMelodies({song, jingle});
  doc.Text(TextField::Title) = "Sea \u00a9";
  doc.Text(TextField::About) = "line";
  doc.Text(TextField::Web) = "https://e.org/";
  // The document reads the effect list with the same parser the pack tool uses for --effects.
  doc.EffectSet = tools::ParseEffectList("3,5-9");
  doc.Settings.Seconds = 4;
  // The byte-for-byte check below pins ImageOrder 1 to --order random.
  doc.Settings.ImageOrder = 1;
  doc.SetFit(maker::Fit::Stretch);
  doc.Settings.DesktopStart = true;
  doc.Settings.EffectSpeed = 2;
  doc.Settings.GradientStyle = 6;
  doc.Settings.GradientColor1 = tools::ParseColor("#102030", "");
  doc.Settings.GradientColor2 = tools::ParseColor("#A0B0C0", "");
  doc.Settings.Mute = true;
  doc.Background = tile;
  // --max-size 32x32 maps to MaxWidth and MaxHeight.
  doc.MaxWidth = doc.MaxHeight = 32;
  // Save returns the header it wrote; its PictureCount counts all three pictures.
  const PackageHeader written = doc.Save(player, Path("maker.saver"));
  EXPECT_EQ(written.PictureCount, 3);
  // The document's save must equal the tool's output byte for byte, including the shrunk pictures
  // and the drawn preview.
  EXPECT_EQ(ReadBytes(Path("maker.saver")), ReadBytes(Path("pack.saver")));
  // Nothing of the work is left beside it, and it runs.
  EXPECT_FALSE(fs::exists(Path("maker.saver.part")));
  EXPECT_FALSE(fs::exists(Path("maker.saver.preview.bmp")));
  EXPECT_FALSE(fs::exists(Path("maker.saver.picture-0.jpg")));
  // The saved saver keeps the owner's execute bit, so it can be run.
  EXPECT_NE(fs::status(Path("maker.saver")).permissions() & fs::perms::owner_exec, fs::perms::none);

  // The defaults of both, and the title from the file's name.
  Pack({"-o", Path("plain.saver"), b});
  // With only a picture set, both paths use their defaults, and the title comes from the output
  // file's name. Both files are named plain.saver, so their titles match even though they are
  // saved in different folders.
  SaverDocument plain;
  plain.AddPictures({b});
  fs::create_directory(Path("elsewhere"));
  plain.Save(player, Path("elsewhere/plain.saver"));
  EXPECT_EQ(ReadBytes(Path("elsewhere/plain.saver")), ReadBytes(Path("plain.saver")));
}

TEST_F(MakerDocumentTest, OpeningAndSavingUnchangedGivesTheSameBytes) {
  // A preview file is given this time, so Open must bring back a file and not a drawn preview.
  const std::string preview = Write("in/preview.bmp", BmpFile(TestPattern(16, 12)));
  Pack({"-o",
        Path("sea.saver"),
        "--title",
        "海边的风景",
        "--about",
        "第一行\n第二行",
        "--f1",
        "http://e.org/h",
        "--exit",
        "mailto:a@e.org",
        "--effects",
        "1-5,77,3",
        "--resize",
        "--loop",
        "--shuffle-music",
        "--preview",
        preview,
        "--background",
        tile,
        "--music",
        song,
        "--music",
        jingle,
        a,
        b,
        c});
  // Kept after the document is gone, to check that its folder was removed.
  std::string folder;
  {
    SaverDocument doc;
    int reported = 0;
    // The progress callback reports each of the 7 steps once, in order, with `done` counting up
    // from 1 without gaps.
    doc.Open(Path("sea.saver"), [&](int done, int total) {
      EXPECT_EQ(done, reported + 1);
      EXPECT_EQ(total, 7);
      reported = done;
    });
    EXPECT_EQ(reported, 7);
    EXPECT_EQ(doc.Text(TextField::Title), "海边的风景");
    EXPECT_EQ(doc.Text(TextField::About), "第一行\n第二行");
    EXPECT_EQ(doc.Text(TextField::Exit), "mailto:a@e.org");
    // Effects come back exactly as written: the range 1-5 expanded, then 77, then the repeated 3
    // left in place and not sorted.
    EXPECT_EQ(doc.EffectSet, std::string("\x01\x02\x03\x04\x05\x4d\x03", 7));
    // --resize on the command line opens as KeepRatio.
    EXPECT_EQ(doc.FitMode(), maker::Fit::KeepRatio);
    EXPECT_TRUE(doc.Settings.Loop && doc.Settings.Shuffle);
    EXPECT_FALSE(doc.OpenedWindowsSaver());
    ASSERT_EQ(doc.Pictures().size(), 3u);
    ASSERT_EQ(doc.Melodies().size(), 2u);
    // Open extracts the package's files into a folder of the document's own, and the lists then
    // point into that folder.
    folder = doc.PrivateFolder();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Only the owner may enter or read the extracted files (mode 0700).
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadBytes(doc.Pictures()[1]), ReadBytes(b));
    EXPECT_EQ(ReadBytes(doc.Melodies()[0]), ReadBytes(song));
    EXPECT_EQ(ReadBytes(doc.Background), ReadBytes(tile));
    EXPECT_EQ(ReadBytes(doc.Preview), ReadBytes(preview));
    // The extracted copy keeps c's original extension, .jpeg.
    EXPECT_EQ(fs::path(doc.Pictures()[2]).extension(), ".jpeg");

    // Saving unchanged must reproduce the opened file exactly.
    doc.Save(player, Path("again.saver"));
    EXPECT_EQ(ReadBytes(Path("again.saver")), ReadBytes(Path("sea.saver")));

    // Edited: the change and nothing else.
    doc.MovePictures({2}, 0);
    // Preceded by moving c to the front; the saved package must show the move and the new title,
    // and keep the converted About text.
    doc.Text(TextField::Title) = "Shore";
    doc.Save(player, Path("edited.saver"));
    const PackageInfo info = ReadPackageInfo(Path("edited.saver"));
    EXPECT_EQ(info.Texts.Title, "Shore");
    EXPECT_EQ(info.Texts.AboutText, *shell::Utf8ToAnsi("第一行\n第二行"));
    // After the move, entry 0 of the picture table has the size of c's file.
    EXPECT_EQ(info.PictureTable[0].Size, static_cast<std::int32_t>(ReadBytes(c).size()));
  }
  // Destroying the document removes its extraction folder.
  EXPECT_FALSE(fs::exists(folder));
}

// The save writes to a ".part" file beside the target, so a throw at any point leaves the target's
// old bytes.
TEST_F(MakerDocumentTest, ACancelledOrFailedSaveLeavesTheOldFile) {
  const Bytes old(100, 'o');
  const std::string out = Write("keep.saver", old);
  SaverDocument doc;
  doc.AddPictures({a, b});
  tools::SaverJobEvents events;
  // Throws on the first progress report, as if Cancel had been pressed while writing.
  events.Written = [](std::int64_t, std::int64_t) { throw tools::SaveCancelled(); };
  EXPECT_THROW(doc.Save(player, out, events), tools::SaveCancelled);
  EXPECT_EQ(ReadBytes(out), old);
  // The ".part" file is removed when the save is cancelled.
  EXPECT_FALSE(fs::exists(out + ".part"));

  // 40 bytes of 0xff cannot be decoded as a JPEG. AddPictures goes by the extension, so the file
  // is still added.
  Write("in/broken.jpg", Bytes(40, 0xff));
  doc.AddPictures({Path("in/broken.jpg")});
  // The bad picture fails the save with runtime_error, and the old file is kept.
  EXPECT_THROW(doc.Save(player, out), std::runtime_error);
  EXPECT_EQ(ReadBytes(out), old);
  // PictureFileProblem returns an empty string for a good picture and a reason for a bad one.
  EXPECT_NE(tools::PictureFileProblem(Path("in/broken.jpg")), "");
  EXPECT_EQ(tools::PictureFileProblem(a), "");
}

}  // namespace
}  // namespace slidesaver::testing
