// Fuzz target for the package reader: the input is a whole saver file. It
// is read in saver and configuration mode, every picture is loaded the way
// the slideshow loads it, melodies are extracted, the preview is fetched
// and the checker of the authoring tool runs over it. Any crash, sanitizer
// report, leak or hang is a finding; failures to read are expected.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "package/inspect.h"
#include "package/readdata.h"
#include "platform/shell/files.h"

namespace {

std::string saverPath;

// Our own corner of the file system: temporary files, the log and the data
// directory of every run land in one private directory.
void Setup() {
  char dir[] = "/tmp/slidesaver-fuzz-XXXXXX";
  if (!::mkdtemp(dir)) std::abort();
  const std::string root = dir;
  ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  ::setenv("TMPDIR", root.c_str(), 1);
  ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  // A log that cannot be written: every line takes the tolerated failure
  // path, and the log does not grow for as long as the fuzzer runs.
  ::setenv("XDG_STATE_HOME", "/dev/null/state", 1);
  saverPath = root + "/saver.scr";
  static std::string sandbox = root;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(sandbox, ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (saverPath.empty()) Setup();
  {
    shell::File f = shell::File::CreateNoFollow(saverPath);
    f.Write(data, size);
    f.Close();
  }
  const auto request = [](bool configMode) {
    return slidesaver::ReadRequest{
        .ExePath = saverPath, .FoldStoredSettings = {}, .Width = 64, .Height = 48, .ConfigMode = configMode};
  };
  slidesaver::LoadedPackage loaded;
  bool read = true;
  try {
    loaded = slidesaver::ReadData(request(false));
  } catch (const slidesaver::ReadError&) {
    read = false;
  }
  if (read) {
    // A handful is enough to reach every decoder; a crafted table can list
    // the same huge member thousands of times.
    const std::size_t pictures = std::min<std::size_t>(loaded.PictureTable.size(), 6);
    for (std::size_t i = 0; i < pictures; ++i) {
      try {
        slidesaver::LoadMemberPicture(loaded, loaded.PictureTable[i], {32, 24});
      } catch (const std::exception&) {
      }
    }
    const std::size_t melodies = std::min<std::size_t>(loaded.MusicTable.size(), 4);
    for (std::size_t i = 0; i < melodies; ++i) {
      try {
        shell::RemoveFile(
            slidesaver::ExtractMember(loaded, loaded.MusicTable[i], slidesaver::MemberKind::Melody, "SSSND"));
      } catch (const std::exception&) {
      }
    }
  }
  try {
    slidesaver::ReadData(request(true));
  } catch (const slidesaver::ReadError&) {
  }
  slidesaver::LoadPreviewImage(saverPath);
  slidesaver::VerifyPackage(saverPath);
  return 0;
}
