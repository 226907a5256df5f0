// Making a saver from files and settings: the one road from inputs to a
// saver file, shared by `slidesaver-pack create` and slidesaver-maker so
// that both make the same bytes from the same inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/layout.h"
#include "package/writer.h"
#include "raster/raster.h"

namespace tools {

// Symbols texts are full of that GBK lacks, and what stands in for them.
struct StandIn {
  const char* symbol;
  const char* text;
};
const std::vector<StandIn>& StandIns();

// One character of a UTF-8 text that GBK cannot hold as it is: at byte
// offset Offset, Length bytes long; StandIn is what is written instead (a
// symbol's stand-in, or for a letter with marks its plain letter: 'ë' as
// 'e'), or empty when nothing can be and the text is refused.
struct AnsiFlaw {
  std::size_t Offset = 0;
  std::size_t Length = 0;
  std::string Character;
  std::string StandIn;
  std::uint32_t CodePoint = 0;
};
// Every flaw of utf8 in order; empty when GBK holds it as it is. Bytes that
// are not UTF-8 are one flaw each without a stand-in.
std::vector<AnsiFlaw> AnsiFlaws(const std::string& utf8);

// Editor text (UTF-8) as package text (GBK), stand-ins put in. A symbol with
// a stand-in adds a warning naming `what`; any other character GBK cannot
// hold, bytes that are not UTF-8, or a text over 65,535 bytes throw
// UsageError naming `what`.
std::string ToAnsi(const std::string& utf8, const std::string& what, std::vector<std::string>* warnings);

// The title from a file name (its stem) when none is given: characters GBK
// cannot hold become '_', with a warning.
std::string TitleFromFileName(const std::string& path, std::vector<std::string>* warnings);

// "1,5,9-12" to the effect set's bytes (each 0..108, in the order given,
// repeats kept); "none" or "" is the empty set.
std::string ParseEffectList(const std::string& text);
// The other way, runs of ascending neighbours written as ranges.
std::string FormatEffectList(const std::string& set);

// What the player plays through SDL_mixer.
bool IsMusicExtension(const std::string& ext);

// The extension of a path's file name, dot included ("" when none).
std::string ExtensionOf(const std::string& path);

// Only regular files are read: a FIFO would block us forever, and a device
// or a directory is never a picture or a melody. Throws std::runtime_error
// naming what and the path.
void CheckRegularFile(const std::string& path, const std::string& what);

// Whether the tools take a picture of this extension (dot included, any
// case): the players' formats and, where they are converted, the photos'.
bool IsPictureExtension(const std::string& ext);
// The picture extensions the tools take, for messages: the players'
// formats and, where they are converted, the photos'.
std::string PictureExtensions();

// A picture file's source, its extension checked (known picture format, can
// name a file) and the file a regular one; throws UsageError or
// std::runtime_error naming `what` and the path.
slidesaver::MemberSource PictureSource(const std::string& path, const std::string& what);
// A melody's source, checked the same way.
slidesaver::MemberSource MelodySource(const std::string& path, const std::string& what);
// Decodes a picture once; throws std::runtime_error naming what and the path.
void DecodeCheck(const slidesaver::MemberSource& source, const std::string& what);
// The reason `slidesaver-pack` refuses a picture file, "" when it takes it:
// the same checks, extension, kind of file and a full decode.
std::string PictureFileProblem(const std::string& path);

// The player by its name on this system: beside the running program, in
// the build tree's app/ beside its tools/ folder, else on PATH. Throws
// std::runtime_error naming every place tried.
std::string DefaultPlayer();

struct SaverJob {
  std::string Player;
  std::string Out;
  slidesaver::PackageSpec Spec;
  // Without Spec.PreviewPath, whether to draw one from the first picture.
  bool DrawPreview = true;
  // The largest picture to keep, upright; 0 leaves that side free, 0 x 0
  // (the default) keeps every picture as it is. See ScalePictureDown.
  int MaxWidth = 0, MaxHeight = 0;
};

// The size a picture of width x height takes to fit inside maxWidth x
// maxHeight keeping its proportions (0: that side is free); the same size
// when it fits already: pictures are never scaled up.
raster::Point FitInside(int width, int height, int maxWidth, int maxHeight);

// A picture larger than maxWidth x maxHeight, scaled down to fit inside it
// and written to `to` as a JPEG at quality 92, upright (its EXIF orientation
// applied). False, and nothing written, when it fits already, is a metafile
// (drawn at any size) or has transparent parts (which JPEG cannot hold).
// Throws std::runtime_error naming the picture when it does not decode.
bool ScalePictureDown(const slidesaver::MemberSource& picture, int maxWidth, int maxHeight,
                      const std::string& to);

// Raised by a listener to stop a save; the old file stays as it was.
struct SaveCancelled : std::runtime_error {
  SaveCancelled() : std::runtime_error("cancelled") {}
};

// What a save reports while it runs. Every callback may throw
// SaveCancelled.
struct SaverJobEvents {
  // done of total pictures decoded, before anything is written.
  std::function<void(std::int64_t done, std::int64_t total)> Checked;
  // Bytes written so far, of total.
  std::function<void(std::int64_t written, std::int64_t total)> Written;
  // A line for the user (the preview drawn, the pictures scaled down).
  std::function<void(const std::string& line)> Note;
};

// Checks the player (a bare one) and every input, decodes every picture,
// draws the preview if asked, writes the saver beside Out and renames it
// over Out only when complete (and executable). Throws std::runtime_error
// (or a PackageError, shell::FileError, SaveCancelled) and then leaves Out
// as it was.
slidesaver::PackageHeader MakeSaver(const SaverJob& job, const SaverJobEvents& events = {});

}  // namespace tools
