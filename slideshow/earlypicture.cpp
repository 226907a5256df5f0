/*
 * Starts decoding the slideshow's first picture on a worker thread before the rest of the saver is
 * ready. Start reads the package and stored settings, and settles on the first picture and decode
 * size the same way the slideshow does. It returns null whenever any step fails or the early path
 * does not apply. Take joins the worker and hands the picture over only when the caller asks for
 * the same package, member and size. The destructor joins as well, so the thread never outlives
 * the object.
 */
#include "slideshow/earlypicture.h"

#include <utility>
#include <vector>

#include "package/reader.h"
#include "raster/arith.h"
#include "settings/store.h"
#include "slideshow/compose.h"
#include "slideshow/sequence.h"

namespace slidesaver {

std::unique_ptr<EarlyPicture> EarlyPicture::Start(
    const std::string& packagePath, registry::Registry* settings,
    const std::function<std::optional<raster::Rect>()>& screen) {
  std::unique_ptr<EarlyPicture> early(new EarlyPicture);
  try {
    PackageFile file(packagePath);
    const PackageTrailer trailer = ReadTrailer(file);
    if (!trailer.HasMagic()) return nullptr;
    PackageHeader header = trailer.Header;
    const PackageLayout layout = LocatePackage(header, file.Size());
    PackageTexts texts = ReadTexts(file, layout);
    // A store that does not read is for ReadData to report, once.
    if (settings) settings->OpenKey(SettingsKeyPath(texts.Title), false);
    // The key has already opened once, so a store error does not reach this call's own stderr
    // report during the early start.
    ReadStoredSettings(settings, header, texts);
    NormalizeSettings(header);
    // With DesktopStart set, no early picture is made.
    if (header.DesktopStart) return nullptr;
    const std::vector<MemberEntry> table = ReadMemberTable(file, layout.PictureBlock, header.PictureCount);

    raster::RandomGenerator rng = raster::Rng();
    rng.Randomize();
    // The generator's state is kept in seed_ before the first pick uses it.
    early->seed_ = rng.State();
    std::vector<int> deck;
    const int first = NextPicture(-1, header.PictureCount, header.ImageOrder, deck, rng);
    // A picture index outside the member table also ends the early start.
    if (first < 0 || static_cast<std::size_t>(first) >= table.size()) return nullptr;
    early->entry_ = table[static_cast<std::size_t>(first)];
    const std::string ext = ExtString(early->entry_.Ext);
    // Only members whose extension passes IsSafeExtension, and whose format can be decoded before
    // the toolkit is up, are decoded here.
    if (!IsSafeExtension(ext) || !pictures::DecodesBeforeToolkit(pictures::FormatOfExtension(ext))) {
      return nullptr;
    }
    const FitMode fit = FitModeOf(header.Stretch, header.Resize);
    if (fit != FitMode::Natural) {
      // Stretch and Resize need the screen size for the decode hint; without it there is no early
      // picture.
      const std::optional<raster::Rect> area = screen();
      if (!area) return nullptr;
      early->hint_ = DecodeHint(fit, area->Width(), area->Height());
    }
    early->package_.ExePath = packagePath;
    early->package_.Layout = layout;
    EarlyPicture& e = *early;
    // The lambda captures the object by reference. That holds because the object stays
    // heap-allocated in the unique_ptr and its destructor joins the thread.
    e.worker_ = std::thread([&e] {
      try {
        e.picture_ = LoadMemberPicture(e.package_, e.entry_, e.hint_, &e.natural_);
      } catch (...) {
        e.error_ = std::current_exception();
      }
    });
  } catch (...) {
    // Any failure, from the package, the settings or thread creation, gives null rather than an
    // exception.
    return nullptr;
  }
  return early;
}

EarlyPicture::~EarlyPicture() { Finish(); }

void EarlyPicture::Finish() {
  if (worker_.joinable()) worker_.join();
}

std::optional<raster::Bitmap> EarlyPicture::Take(const std::string& packagePath, const MemberEntry& entry,
                                                 pictures::SizeHint hint, pictures::PictureSize* natural) {
  Finish();  // also when it is not the one: the decode may still be using the temporary file
  // Any mismatch in package path, member entry, or hint width or height discards the early result.
  if (packagePath != package_.ExePath || entry != entry_ || hint.width != hint_.width ||
      hint.height != hint_.height) {
    return std::nullopt;
  }
  // A decode error is rethrown to the first matching Take only; after that it is cleared.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  if (natural && picture_) *natural = natural_;
  // The picture is moved out, so a second matching Take gets nullopt.
  return std::exchange(picture_, std::nullopt);
}

}  // namespace slidesaver
