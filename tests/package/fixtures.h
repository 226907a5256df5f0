// Fixtures for the package tests: a private file-system corner per test,
// pictures generated in code, and savers built with the package writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "package/layout.h"
#include "package/readdata.h"
#include "package/writer.h"
#include "raster/raster.h"
#include "tests/package/bytes.h"

namespace slidesaver::testing {

// A file name in UTF-8 as the file system takes it (Windows reads a plain
// string in its ANSI code page).
std::filesystem::path FilePath(const std::string& utf8);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteBytes(const std::string& path, const std::string& bytes);

// A small picture with a few flat colours and a diagonal, so that a decoder
// that swaps channels or flips rows is caught.
raster::Bitmap TestPattern(int w, int h);
Bytes BmpFile(const raster::Bitmap& bmp);
Bytes JpegFile(const raster::Bitmap& bmp);
// A JPEG with an EXIF segment holding only the orientation, in either byte order.
Bytes JpegWithOrientation(const raster::Bitmap& bmp, int orientation, bool bigEndian = false);
// A GIF of a bitmap with at most 255 colours; masked-out pixels use a
// transparent index.
Bytes GifFile(const raster::Bitmap& bmp);
Bytes IcoFile(const raster::Bitmap& bmp);
// A JPEG whose frame header claims w x h pixels.
Bytes JpegClaiming(int w, int h);

// This process's environment, as the player's code reads it (on Windows the
// system's copy, which GetTempPathW reads).
void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// Runs argv[0] with argv (UTF-8, passed on unchanged), standard output and
// error into the two files. Returns the exit status, -1 when the program
// did not end by itself or could not start.
int RunProgram(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath);

// This build's slidesaver-pack.
std::string PackToolPath();

// The log of a complete saver-mode read, line by line; a configuration-mode
// read writes the first eight.
inline const std::vector<std::string> kSaverLog = {"Checking mark",
                                                   "Success",
                                                   "Loading Extradata",
                                                   "Success",
                                                   "Reading registry data",
                                                   "Success",
                                                   "Changing controls to defualt values",
                                                   "Success",
                                                   "Reading images",
                                                   "Success",
                                                   "Reading background",
                                                   "Success",
                                                   "Reading music",
                                                   "Success"};

// Each test gets its own directory tree and points $XDG_RUNTIME_DIR,
// $TMPDIR, $XDG_STATE_HOME and $XDG_DATA_HOME into it, so temporary files,
// the log and the data directory can be inspected and never meet another
// test's. On Windows the temporary folder (%TMP%, %TEMP%) is the tree's
// "tmp"; the log and the Windows folder are the system's, so the log and
// the wallpaper file are removed before and after each test.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // The player's private temporary folder (with a trailing separator), its
  // data folder and its log, as this test's sandbox makes them.
  std::string TempDir() const;
  std::string DataDir() const;
  std::string LogPath() const;
  // Takes the log and the temporary folder away, as before the first run.
  void ResetPlayerFiles();
  // path relative to the sandbox, with '/' between names.
  std::string Relative(const std::string& path) const;
  std::string Write(const std::string& name, const Bytes& bytes);
  // The diagnostic log's lines ([] when there is no log).
  std::vector<std::string> LogLines() const;
  // Every file under the sandbox, relative, sorted.
  std::vector<std::string> AllFiles() const;
  // Files now in the private temporary directory.
  std::vector<std::string> TempFiles() const;

  std::string root_;

 private:
  std::vector<std::pair<std::string, std::string>> savedEnvironment_;
};

// The parts of a saver for the tests; Build writes it with the writer.
struct SaverParts {
  PackageSpec spec;
  std::string player = std::string(4000, 'P');
};

// A spec with settings, texts, a preview, a JPEG, a BMP and a GIF picture
// and one melody, all written as files under dir.
SaverParts StandardParts(const std::string& dir);
std::string BuildSaver(const std::string& path, const SaverParts& parts);

// A read as the saver window asks for it: a 40 x 30 window, the stored
// settings folded by fold (when set), each fold counted.
struct RecordedRead {
  explicit RecordedRead(std::string exe) : exe_(std::move(exe)) {}

  ReadRequest Request(bool configMode) {
    return ReadRequest{
        .ExePath = exe_,
        .FoldStoredSettings =
            [this](PackageHeader& header, PackageTexts& texts) {
              ++folds;
              if (fold) fold(header, texts);
            },
        .Width = client.Width(),
        .Height = client.Height(),
        .ConfigMode = configMode,
    };
  }
  // Reads into loaded; on a ReadError keeps why, and the settled title
  // (UTF-8 as the package holds it) when there was one, and returns false.
  bool Read(bool configMode, LoadedPackage& loaded) {
    try {
      loaded = ReadData(Request(configMode));
      return true;
    } catch (const ReadError& e) {
      ++failures;
      reason = e.what();
      settled = e.Settled;
      return false;
    }
  }

  std::function<void(PackageHeader&, PackageTexts&)> fold;
  raster::Rect client{0, 0, 40, 30};
  int folds = 0;
  int failures = 0;
  std::string reason;
  std::optional<SettledPackage> settled;

 private:
  std::string exe_;
};

}  // namespace slidesaver::testing
