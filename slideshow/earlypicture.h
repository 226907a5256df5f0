// The saver's first picture, decoded on a worker thread while the window
// system's toolkit starts. Loading and connecting the toolkit takes tens of
// milliseconds, decoding a large photograph about as long again, and both
// can run at once on a machine with two cores. The picture is chosen from
// the package and the stored settings the way Slideshow::Start will choose
// it, with a seed Start then gives the random generator too; ShowPictures
// takes it only if it is the picture it wants at the size it wants, and
// decodes that itself otherwise. Either way it is decoded from the
// package's bytes in memory.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "package/readdata.h"
#include "platform/pictures/picture.h"
#include "platform/registry/registry.h"
#include "raster/raster.h"

namespace slidesaver {

class EarlyPicture {
 public:
  // Reads the package at packagePath and the stored settings, and starts
  // decoding the picture the saver will show first on the screen that
  // screen() names, asked only when a picture fitted to the screen is to be
  // decoded (nullopt: not known). nullptr when there is nothing to win: no
  // package that reads, a start with the desktop, no picture, a first
  // picture in a format that must wait for the toolkit, or no screen. Never
  // throws: whatever goes wrong here, ReadData meets again and reports.
  static std::unique_ptr<EarlyPicture> Start(const std::string& packagePath, registry::Registry* settings,
                                             const std::function<std::optional<raster::Rect>()>& screen);

  ~EarlyPicture();  // waits for the decode
  EarlyPicture(const EarlyPicture&) = delete;
  EarlyPicture& operator=(const EarlyPicture&) = delete;

  // The random generator's seed the picture was chosen with.
  std::uint32_t Seed() const { return seed_; }

  // Waits for the decode to end.
  void Finish();

  // The decoded picture, its size in the file in *natural, if it is entry
  // of the package at packagePath decoded for hint; nullopt for any other.
  // Waits for the decode and rethrows its failure. The picture can be taken
  // once.
  std::optional<raster::Bitmap> Take(const std::string& packagePath, const MemberEntry& entry,
                                     pictures::SizeHint hint, pictures::PictureSize* natural);

 private:
  EarlyPicture() = default;

  LoadedPackage package_;  // ExePath and Layout only
  MemberEntry entry_;
  pictures::SizeHint hint_;
  std::uint32_t seed_ = 0;
  std::thread worker_;
  // Written by the worker, read after it has been joined.
  std::optional<raster::Bitmap> picture_;
  pictures::PictureSize natural_;
  std::exception_ptr error_;
};

}  // namespace slidesaver
