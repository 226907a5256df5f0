#include "package/readdata.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "gradient/gradient.h"
#include "package/files.h"
#include "package/reader.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"

namespace slidesaver {

namespace {

// The file ends without the mark: no package at all, rather than a damaged one.

// Everything between opening and closing the file; any exception fails the
// read. The log lines are the ones our support people know by heart,
// spelling included. settled is set once the header and texts are final.
void ReadGuarded(const ReadRequest& request, PackageFile& file, LoadedPackage& loaded, bool& settled) {
  const std::int64_t S = file.Size();
  const PackageTrailer trailer = ReadTrailer(file);
  loaded.Header = trailer.Header;
  loaded.Header.ExeSize =
      static_cast<std::int32_t>(std::min<std::int64_t>(S, std::numeric_limits<std::int32_t>::max()));
  LogStep("Checking mark");
  if (!trailer.HasMagic()) throw NoPackageError();
  loaded.Layout = LocatePackage(loaded.Header, S);
  LogStep("Success");

  LogStep("Loading Extradata");
  loaded.Texts = ReadTexts(file, loaded.Layout);
  LogStep("Success");

  LogStep("Reading registry data");
  if (request.FoldStoredSettings) request.FoldStoredSettings(loaded.Header, loaded.Texts);
  LogStep("Success");

  LogStep("Changing controls to defualt values");
  // Whatever the package or the stored settings say, the rest of the
  // program sees only values it can use.
  NormalizeSettings(loaded.Header);
  settled = true;
  LogStep("Success");

  if (request.ConfigMode) return;

  const PackageHeader& h = loaded.Header;

  LogStep("Reading images");
  loaded.PictureTable = ReadMemberTable(file, loaded.Layout.PictureBlock, h.PictureCount);
  loaded.CurrentPicture = 0;
  LogStep("Success");

  LogStep("Reading background");
  loaded.Background = BuildBackground(loaded, request.Width, request.Height);
  LogStep("Success");

  LogStep("Reading music");
  loaded.MusicTable = ReadMemberTable(file, loaded.Layout.MusicBlock, h.MusicCount);
  loaded.CurrentMelody = 0;
  LogStep("Success");
}

}  // namespace

std::vector<std::uint8_t> ReadPictureBytes(const std::string& exePath, std::int64_t offset,
                                           std::int64_t size) {
  if (offset < 0 || size < 0) throw PackageError("a picture's range lies outside the file");
  if (static_cast<std::uint64_t>(size) > pictures::kMaxPictureBytes) {
    throw pictures::PictureError("a picture of " + std::to_string(size) +
                                 " bytes is larger than any picture may be");
  }
  const shell::File file = shell::File::OpenRead(exePath);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!bytes.empty()) file.ReadAt(offset, bytes.data(), bytes.size());
  return bytes;
}

raster::Bitmap BuildBackground(const LoadedPackage& loaded, int width, int height) {
  const PackageHeader& h = loaded.Header;
  width = std::max(0, width);
  height = std::max(0, height);
  // The window's colour shows through a background picture's transparent parts.
  raster::Bitmap background(width, height, raster::PixelFromColor(h.GradientColor1));
  raster::Canvas canvas(background);
  if (h.BackgroundSize != 0) {
    const std::string ext = ExtString(h.BackgroundExt);
    if (!IsSafeExtension(ext)) throw PackageError("BackgroundExt '" + ext + "' cannot name a file");
    const raster::Bitmap picture = pictures::DecodePicture(
        ReadPictureBytes(loaded.ExePath, loaded.Layout.BackgroundStart, h.BackgroundSize),
        pictures::FormatOfExtension(ext));
    TileDraw(canvas, width, height, picture);
  } else {
    GradientFill(canvas, GradientPainterStyle(h.GradientStyle), h.GradientColor1, h.GradientColor2,
                 raster::Rect{0, 0, width, height});
  }
  return background;
}

LoadedPackage ReadData(const ReadRequest& request) {
  LoadedPackage loaded;
  loaded.ExePath = request.ExePath;
  std::string failure;
  bool settled = false;
  {
    PackageFile file(loaded.ExePath);  // an open failure is the caller's
    try {
      ReadGuarded(request, file, loaded, settled);
    } catch (const NoPackageError& e) {
      // Someone started the installed player by itself: the box alone would
      // not tell them what to do instead.
      failure = loaded.ExePath == shell::ExecutablePath()
                    ? "this is the player alone, without a saver package; run a saver with "
                      "\"slidesaver --package FILE\", or make one with slidesaver-pack"
                    : e.what();
    } catch (const std::exception& e) {
      failure = e.what();
      if (failure.empty()) failure = "unknown error";
    } catch (...) {
      failure = "unknown error";
    }
  }  // the file is closed before anything is shown
  if (failure.empty()) return loaded;
  std::optional<SettledPackage> settledPackage;
  if (settled) settledPackage = SettledPackage{loaded.Header, loaded.Texts};
  throw ReadError(failure, std::move(settledPackage));
}

std::optional<raster::Bitmap> LoadPreviewImage(const std::string& exePath) {
  PackageFile file(exePath);  // an open failure is the caller's
  try {
    const PackageTrailer trailer = ReadTrailer(file);
    if (!trailer.HasMagic() || trailer.Header.PreviewSize <= 0) return std::nullopt;
    const PackageLayout layout = LocatePackage(trailer.Header, file.Size());
    return pictures::DecodePicture(ReadPictureBytes(exePath, layout.PackageStart, trailer.Header.PreviewSize),
                                   pictures::PictureFormat::Bmp);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void CopyMember(const std::string& exePath, const PackageLayout& layout, const MemberEntry& entry,
                MemberKind kind, const std::string& destPath) {
  const std::string ext = ExtString(entry.Ext);
  if (!IsSafeExtension(ext)) throw PackageError("extension '" + ext + "' cannot name a file");
  const std::optional<FileRange> range = MemberRange(layout, entry, kind);
  if (!range) {
    throw PackageError("member at offset " + std::to_string(entry.Offset) + " of " +
                       std::to_string(entry.Size) + " bytes leaves the package");
  }
  CopyFileRange(exePath, destPath, range->Offset, range->Size);
}

std::string ExtractMember(const LoadedPackage& loaded, const MemberEntry& entry, MemberKind kind,
                          const std::string& stem) {
  const std::string ext = ExtString(entry.Ext);
  // Checked before the name is made, so nothing unchecked ever becomes a path.
  if (!IsSafeExtension(ext)) throw PackageError("extension '" + ext + "' cannot name a file");
  const std::string path = TempDirectory() + stem + ext;
  try {
    CopyMember(loaded.ExePath, loaded.Layout, entry, kind, path);
  } catch (...) {
    shell::RemoveFile(path);  // no half-copied member stays behind
    throw;
  }
  return path;
}

std::vector<std::uint8_t> ReadMemberPicture(const std::string& exePath, const PackageLayout& layout,
                                            const MemberEntry& entry) {
  // The extension picks the decoder; one that could not be part of a file
  // name is damage, as for every member.
  const std::string ext = ExtString(entry.Ext);
  if (!IsSafeExtension(ext)) throw PackageError("extension '" + ext + "' cannot name a file");
  const std::optional<FileRange> range = MemberRange(layout, entry, MemberKind::Picture);
  if (!range) {
    throw PackageError("member at offset " + std::to_string(entry.Offset) + " of " +
                       std::to_string(entry.Size) + " bytes leaves the package");
  }
  return ReadPictureBytes(exePath, range->Offset, range->Size);
}

raster::Bitmap LoadMemberPicture(const LoadedPackage& loaded, const MemberEntry& entry,
                                 pictures::SizeHint hint, pictures::PictureSize* natural) {
  const std::vector<std::uint8_t> bytes = ReadMemberPicture(loaded.ExePath, loaded.Layout, entry);
  return pictures::DecodePicture(bytes, pictures::FormatOfExtension(ExtString(entry.Ext)), hint, natural);
}

}  // namespace slidesaver
