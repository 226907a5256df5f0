// Fuzz target for one picture decoder, chosen when it is built
// (FUZZ_PICTURE_FORMAT: "bmp", "ico", "gif", "jpg", "wmf" or "emf"). The
// input is the picture file. Metafiles are decoded from memory; the other
// formats from a file in a private directory, as the slideshow loads them,
// once at full size and once with a small size hint (JPEG's scaled decoding).
// Any crash, sanitizer report, leak or hang is a finding; refusals are
// expected.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <string>

#include "platform/pictures/qt/metafile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/files.h"

#ifndef FUZZ_PICTURE_FORMAT
#error "FUZZ_PICTURE_FORMAT names the decoder"
#endif

namespace {

std::string g_path;

void Setup() {
  char dir[] = "/tmp/slidesaver-fuzz-XXXXXX";
  if (!::mkdtemp(dir)) std::abort();
  static std::string s_root = dir;
  g_path = s_root + "/picture." FUZZ_PICTURE_FORMAT;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(s_root, ec);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictures::PictureFormat format = pictures::FormatOfExtension(FUZZ_PICTURE_FORMAT);
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    if (format == pictures::PictureFormat::Wmf) pictures::DecodeWmf(bytes);
    if (format == pictures::PictureFormat::Emf) pictures::DecodeEmf(bytes);
  } catch (const pictures::PictureError&) {
  }
  if (format == pictures::PictureFormat::Wmf || format == pictures::PictureFormat::Emf) return 0;

  if (g_path.empty()) Setup();
  {
    shell::File f = shell::File::CreateNoFollow(g_path);
    f.Write(data, size);
    f.Close();
  }
  for (const pictures::SizeHint hint : {pictures::SizeHint{}, pictures::SizeHint{24, 16}}) {
    try {
      pictures::LoadPictureAs(g_path, format, hint);
    } catch (const pictures::PictureError&) {
    }
  }
  shell::RemoveFile(g_path);
  return 0;
}
