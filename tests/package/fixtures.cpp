/*
 * Builds the test fixtures: UTF-8 file I/O, generated pictures as BMP, JPEG, GIF and ICO bytes
 * (including JPEGs with a hand-built EXIF orientation segment or a forged frame size), environment
 * and process helpers, and the per-test sandbox. SandboxTest::SetUp makes a fresh directory under
 * the system temporary folder, creates its run, state, data, tmp and in subfolders and points the
 * player's environment variables into them, remembering earlier values. TearDown puts those values
 * back and deletes the tree, so every path helper is valid only between the two. StandardParts
 * writes a fixed set of member files, and BuildSaver joins them with the player bytes through the
 * package writer.
 */
#include "tests/package/fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/process.h"
#include "platform/shell/utf8path.h"
#include "slideshow/wallpaper.h"

namespace fs = std::filesystem;

namespace slidesaver::testing {

// Every file operation below goes through this, so non-ASCII names reach the file system the same
// way on each platform.
std::filesystem::path FilePath(const std::string& utf8) { return shell::Utf8Path(utf8); }

// A missing or unreadable file yields an empty vector rather than an error, because the stream
// simply fails and the iterator range is empty.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(FilePath(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file; a failed open or short write is reported as a test failure naming
// the path.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Copies the string's bytes unchanged, so embedded NULs and non-UTF-8 bytes survive.
void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
}

// Splits the picture into four quadrants by integer halves, so an odd width or height gives the
// right or bottom quadrant the extra column or row; for example w = 7 puts columns 0 to 2 on the
// left.
raster::Bitmap TestPattern(int w, int h) {
  raster::Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      raster::Pixel p =
          x < w / 2 ? (y < h / 2 ? 0xffff0000u : 0xff00ff00u) : (y < h / 2 ? 0xff0000ffu : 0xffffffffu);
      // The diagonal overrides the quadrant colour only where x equals y, so on a non-square
      // picture it stops at the shorter side.
      if (x == y) p = 0xff000000u;
      bmp.Set(x, y, p);
    }
  }
  return bmp;
}

Bytes BmpFile(const raster::Bitmap& bmp) { return pictures::EncodeBmp(bmp); }

// Quality 95 keeps the decoded pixels close to the pattern.
Bytes JpegFile(const raster::Bitmap& bmp) { return pictures::EncodeJpeg(bmp, 95); }

// Builds a minimal TIFF structure (byte-order mark, the value 42, one IFD at offset 8 with a
// single tag) and wraps it in an APP1 "Exif" segment inserted right after the JPEG's
// start-of-image marker.
Bytes JpegWithOrientation(const raster::Bitmap& bmp, int orientation, bool bigEndian) {
  Bytes jpeg = JpegFile(bmp);
  // Appends a 16-bit value in the chosen byte order; 32-bit TIFF fields below are written as two
  // such halves, swapped for big-endian so the whole word comes out right.
  auto u16 = [&](Bytes& b, unsigned v) {
    if (bigEndian) {
      b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    } else {
      b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
  };
  Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  u16(tiff, 42);
  // The 32-bit IFD offset 8: little-endian gives 08 00 00 00, big-endian 00 00 00 08.
  u16(tiff, bigEndian ? 0 : 8), u16(tiff, bigEndian ? 8 : 0);  // IFD0 at 8
  u16(tiff, 1);                                                // one entry
  // Tag 0x0112 with TIFF type 3 (SHORT) and a 32-bit count of 1.
  u16(tiff, 0x0112), u16(tiff, 3), u16(tiff, bigEndian ? 0 : 1), u16(tiff, bigEndian ? 1 : 0);
  // A single SHORT sits in the first two bytes of the four-byte value field; the second half is
  // padding.
  u16(tiff, static_cast<unsigned>(orientation)), u16(tiff, 0);
  tiff.insert(tiff.end(), {0, 0, 0, 0});  // no next IFD
  // Bytes 2 and 3 are the segment length, filled in once the TIFF part is appended.
  Bytes app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // A JPEG segment length counts itself but not the two-byte marker; for example 10 header bytes
  // plus 26 TIFF bytes give 36 - 2 = 34.
  const std::size_t length = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(length >> 8);
  app1[3] = static_cast<std::uint8_t>(length);
  // Offset 2 skips the two-byte start-of-image marker, so the EXIF segment becomes the first
  // segment.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

namespace {

// A new directory of our own under base.
std::string MakeUniqueDirectory(const fs::path& base, const std::string& prefix) {
  // Seeded once per process; a name that already exists makes create_directory return false, and
  // the loop simply tries another random number.
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The modulus keeps the numeric suffix to at most twelve digits.
    const fs::path dir = base / (prefix + std::to_string(random() % 1000000000000u));
    std::error_code ec;
    if (fs::create_directory(dir, ec)) return dir.string();
  }
  // After 100 collisions or errors the caller gets an empty string, which SetUp rejects with an
  // assertion.
  ADD_FAILURE() << "cannot make a directory under " << base;
  return {};
}

// The system's temporary folder as it was before any sandbox changed it.
const fs::path& SystemTempDirectory() {
  // Captured on the first call, before SetUp redirects TMPDIR, TMP or TEMP, so later sandboxes are
  // still made under the real temporary folder instead of inside an earlier sandbox.
  static const fs::path dir = fs::temp_directory_path();
  return dir;
}

}  // namespace

// Produces ICO bytes by saving through SaveImageFile to a file named with the .ico extension in a
// throwaway directory and reading it back.
Bytes IcoFile(const raster::Bitmap& bmp) {
  const std::string dir = MakeUniqueDirectory(SystemTempDirectory(), "slidesaver-ico-");
  const std::string path = dir + "/icon.ico";
  std::string error;
  // A failed save is recorded but not fatal, so the result is then whatever ReadBytes finds,
  // possibly empty.
  EXPECT_TRUE(pictures::SaveImageFile(bmp, path, &error)) << error;
  Bytes b = ReadBytes(path);
  std::error_code ec;
  // Removed with the error_code overload so cleanup never throws.
  fs::remove_all(dir, ec);
  return b;
}

Bytes GifFile(const raster::Bitmap& bmp) { return pictures::EncodeGif(bmp); }

// Starts from a real 16 x 16 JPEG and overwrites only the height and width fields of its first
// SOF0 frame header, so the file still parses while its claimed size is w x h.
Bytes JpegClaiming(int w, int h) {
  Bytes b = JpegFile(TestPattern(16, 16));
  // The bound keeps i + 8, the last byte written, inside the buffer.
  for (std::size_t i = 0; i + 9 < b.size(); ++i) {
    if (b[i] == 0xff && b[i + 1] == 0xc0) {
      // After the FF C0 marker come a two-byte length and a one-byte precision, so height is at i
      // + 5 and i + 6 and width at i + 7 and i + 8, high byte first; 60000 becomes EA 60.
      b[i + 5] = static_cast<std::uint8_t>(h >> 8);
      b[i + 6] = static_cast<std::uint8_t>(h & 0xff);
      b[i + 7] = static_cast<std::uint8_t>(w >> 8);
      b[i + 8] = static_cast<std::uint8_t>(w & 0xff);
      return b;
    }
  }
  ADD_FAILURE() << "no SOF0 marker";
  return b;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  shell::SetProcessEnvironment(name, value);
}

void UnsetEnvironment(const std::string& name) { shell::RemoveProcessEnvironment(name); }

// Only the exit code is kept; the outputs stay in the two files for the caller to read.
int RunProgram(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath) {
  return shell::RunProgramToFiles(argv, outPath, errPath).exitCode;
}

// The binary directory is fixed at build time, so this names the tool of the same build as the
// tests.
std::string PackToolPath() {
#ifdef _WIN32
  return std::string(SLIDESAVER_BINARY_DIR) + "/tools/slidesaver-pack.exe";
#else
  return std::string(SLIDESAVER_BINARY_DIR) + "/tools/slidesaver-pack";
#endif
}

// Runs before every sandboxed test; a failed directory creation ends the test here, before
// anything is redirected.
void SandboxTest::SetUp() {
  root_ = MakeUniqueDirectory(SystemTempDirectory(), "slidesaver-test-");
  ASSERT_FALSE(root_.empty());
  // The player's folders are created empty so a test starts with no log, temporary files or data.
  for (const char* d : {"run", "state", "data", "tmp", "in"}) fs::create_directory(Path(d));
  // The variables are put back at the end, so that the tests of other
  // areas in the same program find the process as it was.
  const auto redirect = [this](const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    savedEnvironment_.emplace_back(name, old == nullptr ? "" : old);
    SetEnvironment(name, value);
  };
#ifdef _WIN32
  // On Windows only the temporary folder can be redirected; the log and the Windows folder stay
  // the system's, so they are cleared before the test as well as after.
  for (const char* name : {"TMP", "TEMP"}) redirect(name, Path("tmp"));
  ResetPlayerFiles();
  std::error_code ec;
  fs::remove(DataDir() + "/" + kWallpaperFileName, ec);
#else
  // The runtime folder is restricted to its owner before being handed over as XDG_RUNTIME_DIR.
  fs::permissions(Path("run"), fs::perms::owner_all);
  redirect("XDG_RUNTIME_DIR", Path("run"));
  redirect("TMPDIR", Path("tmp"));
  redirect("XDG_STATE_HOME", Path("state"));
  redirect("XDG_DATA_HOME", Path("data"));
#endif
}

// Undoes SetUp in reverse: Windows player files first, then the environment, then the sandbox
// tree.
void SandboxTest::TearDown() {
  std::error_code ec;
#ifdef _WIN32
  ResetPlayerFiles();
  fs::remove(DataDir() + "/" + kWallpaperFileName, ec);
#endif
  // A value saved as empty is restored by unsetting the variable, so a variable that was unset
  // before the test ends unset again.
  for (const auto& [name, value] : savedEnvironment_) {
    if (value.empty()) {
      UnsetEnvironment(name);
    } else {
      SetEnvironment(name, value);
    }
  }
  savedEnvironment_.clear();
  // Gives the owner full access to the root again so a test that narrowed its permissions does not
  // block remove_all.
  fs::permissions(root_, fs::perms::owner_all, ec);
  fs::remove_all(root_, ec);
}

#ifdef _WIN32
std::string SandboxTest::TempDir() const { return shell::TempDirectory(); }
std::string SandboxTest::DataDir() const { return shell::WindowsDirectory(); }
std::string SandboxTest::LogPath() const { return shell::LogFilePath(); }

// Deletes the system log and empties the sandbox's tmp, which TMP and TEMP point at.
void SandboxTest::ResetPlayerFiles() {
  std::error_code ec;
  fs::remove_all(LogPath(), ec);
  fs::remove_all(Path("tmp"), ec);
  fs::create_directory(Path("tmp"), ec);
}
#else
// The private folder is a per-user subfolder of the redirected runtime directory, named with the
// effective user id.
std::string SandboxTest::TempDir() const {
  return Path("run/slidesaver-" + std::to_string(::geteuid()) + "/");
}
std::string SandboxTest::DataDir() const { return Path("data/slidesaver"); }
std::string SandboxTest::LogPath() const { return Path("state/slidesaver/errors.log"); }

// Removing state and run drops the log and the private temporary folder together; run is recreated
// with owner-only access because XDG_RUNTIME_DIR still points at it.
void SandboxTest::ResetPlayerFiles() {
  fs::remove_all(Path("state"));
  fs::remove_all(Path("run"));
  fs::create_directory(Path("run"));
  fs::permissions(Path("run"), fs::perms::owner_all);
}
#endif

// Both paths are normalized lexically, without touching the disk, so "a/./b" and "a/b" compare the
// same and a missing file still gets a relative name.
std::string SandboxTest::Relative(const std::string& path) const {
  const fs::path root = fs::path(root_).lexically_normal();
  return fs::path(path).lexically_normal().lexically_relative(root).generic_string();
}

std::string SandboxTest::Write(const std::string& name, const Bytes& bytes) {
  const std::string p = Path(name);
  WriteBytes(p, bytes);
  return p;
}

std::vector<std::string> SandboxTest::LogLines() const {
  std::ifstream in(FilePath(LogPath()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Throws if the sandbox root is missing, which cannot happen between SetUp and TearDown.
std::vector<std::string> SandboxTest::AllFiles() const {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (!e.is_directory()) files.push_back(fs::relative(e.path(), root_).generic_string());
  }
  // Sorted so that callers can compare listings or take a set difference.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> SandboxTest::TempFiles() const {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code overload turns a missing private folder into an empty list instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(TempDir(), ec)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The setting values here are the ones the reader tests check back, for example 7 seconds and
// gradient style 3.
SaverParts StandardParts(const std::string& dir) {
  SaverParts parts;
  PackageSpec& s = parts.spec;
  s.Settings.Seconds = 7;
  s.Settings.ImageOrder = 2;
  s.Settings.EffectSpeed = 4;
  s.Settings.GradientStyle = 3;
  s.Settings.GradientColor1 = 0x00336699;
  s.Settings.GradientColor2 = 0x00ccbbaa;
  s.Settings.Stretch = true;
  s.Settings.Loop = true;
  // The titles are stored in the ANSI code page, as the package holds them; the dereference
  // assumes the conversion succeeds.
  s.Texts.Title = *shell::Utf8ToAnsi("春天的花");
  s.Texts.AboutText = *shell::Utf8ToAnsi("关于\r\n第二行");
  s.Texts.WebAddress = "http://example.com/";
  s.Texts.F1Address = "http://example.com/f1";
  // The length argument keeps the four raw bytes exact.
  s.Texts.EffectSet = std::string("\x01\x02\x03\x40", 4);

  auto file = [&](const std::string& name, const Bytes& bytes) {
    const std::string p = dir + "/" + name;
    WriteBytes(p, bytes);
    return p;
  };
  s.PreviewPath = file("preview.bmp", BmpFile(TestPattern(12, 9)));
  s.Pictures = {{file("one.jpg", JpegFile(TestPattern(32, 24))), ".jpg"},
                {file("two.bmp", BmpFile(TestPattern(20, 10))), ".bmp"},
                {file("three.gif", GifFile(TestPattern(8, 8))), ".gif"}};
  s.Music = {{file("tune.wav", Bytes(3000, 0x55)), ".wav"}};
  return parts;
}

// Writes the player bytes to a sibling file, builds the saver from it and the spec, then deletes
// the sibling, leaving only the saver at path.
std::string BuildSaver(const std::string& path, const SaverParts& parts) {
  const std::string player = path + ".player";
  WriteBytes(player, parts.player);
  // CreateNoFollow opens path without following a link already there.
  shell::File out = shell::File::CreateNoFollow(path);
  WriteSaver(out, player, parts.spec);
  out.Close();
  // The player copy is removed after the saver file is closed, so WriteSaver has finished reading
  // it.
  std::remove(player.c_str());
  return path;
}

}  // namespace slidesaver::testing
