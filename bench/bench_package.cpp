// Package reader figures. BM_ExtractLargeMember copies a 500 MB melody out
// of a sparse saver and reports how far the process's peak memory grew while
// doing it (peak_rss_growth_kb): members stream through one 512 KiB buffer,
// so it should stay near that whatever the member's size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package/files.h"
#include "package/readdata.h"
#include "package/writer.h"
#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/files.h"

namespace {

using namespace slidesaver;
namespace fs = std::filesystem;

// Temporary files, the log and the sparse saver live in one directory of
// our own, removed at exit.
const std::string& Root() {
  static char dir[] = "/tmp/slidesaver-bench-XXXXXX";
  static const std::string root = [] {
    if (!::mkdtemp(dir)) std::abort();
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
    ::setenv("XDG_STATE_HOME", dir, 1);
    std::atexit([] { fs::remove_all(dir); });  // dir outlives every destructor
    return std::string(dir);
  }();
  return root;
}

long PeakRssKb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A saver-mode read of exe with a window of width x height.
ReadRequest SaverRead(std::string exe, int width = 0, int height = 0) {
  return ReadRequest{.ExePath = std::move(exe),
                     .FoldStoredSettings = {},
                     .Width = width,
                     .Height = height,
                     .ConfigMode = false};
}

// A saver whose only melody is a 500 MB hole: cheap to make, as dear to copy
// as any other 500 MB.
std::string SparseSaver(std::int64_t memberSize) {
  const std::string path = Root() + "/sparse.scr";
  shell::File f = shell::File::CreateNoFollow(path);
  const std::int64_t player = 4096;
  PackageHeader h;
  h.MusicCount = 1;
  h.MusicBlockSize = static_cast<std::int32_t>(kEntrySize + memberSize);
  const std::vector<std::uint8_t> texts = EncodeTexts({});
  h.TextBlockSize = static_cast<std::int32_t>(texts.size());
  h.PackageSize = h.MusicBlockSize + h.TextBlockSize + kTrailerSize;
  h.ExeSize = static_cast<std::int32_t>(player + h.PackageSize);
  MemberEntry e;
  e.Offset = kEntrySize;
  e.Size = static_cast<std::int32_t>(memberSize);
  e.Ext = MakeExt(".wav");
  std::array<std::uint8_t, kEntrySize> entry{};
  EncodeEntry(e, entry);

  const std::vector<std::uint8_t> head(player, 0x90);
  f.Write(head.data(), head.size());
  f.Write(entry.data(), entry.size());
  f.Close();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(player + kEntrySize + memberSize));
  shell::File tail = shell::File::OpenAppend(path);
  tail.Write(texts.data(), texts.size());
  const auto trailer = EncodeTrailer(h);
  tail.Write(trailer.data(), trailer.size());
  tail.Close();
  return path;
}

void BM_ExtractLargeMember(benchmark::State& state) {
  const std::int64_t size = state.range(0) << 20;
  LoadedPackage loaded;
  try {
    loaded = ReadData(SaverRead(SparseSaver(size)));
  } catch (const ReadError&) {
    state.SkipWithError("the sparse saver did not read");
  }
  const long before = PeakRssKb();
  for (auto _ : state) {
    const std::string path = ExtractMember(loaded, loaded.MusicTable.at(0), MemberKind::Melody, "SSSND");
    shell::RemoveFile(path);
  }
  state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ExtractLargeMember)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 2400 x 1600 photo-like JPEG, decoded whole and for a 600 x 400 window.
void BM_DecodeJpeg(benchmark::State& state) {
  static const std::string path = [] {
    raster::Bitmap bmp(2400, 1600);
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        bmp.Set(x, y,
                0xff000000u | static_cast<raster::Pixel>(((x * 255 / 2400) << 16) | ((y * 255 / 1600) << 8) |
                                                      ((x ^ y) & 0xff)));
    std::string p = Root() + "/photo.jpg", error;
    if (!pictures::SaveImageFile(bmp, p, &error)) std::abort();
    return p;
  }();
  const pictures::SizeHint hint{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  for (auto _ : state) benchmark::DoNotOptimize(pictures::LoadPicture(path, hint));
  state.SetLabel(hint.width == 0 ? "full size" : "for 600x400 (1/4 scale)");
}
BENCHMARK(BM_DecodeJpeg)->Args({0, 0})->Args({600, 400})->Unit(benchmark::kMillisecond);

// The whole saver-mode read of a small saver at 1920 x 1080 with a gradient
// background: what a saver costs before its first picture.
void BM_ReadDataSaverMode(benchmark::State& state) {
  static const std::string path = [] {
    raster::Bitmap pic(64, 48, 0xff336699u);
    std::string bmp = Root() + "/p.bmp", error;
    if (!pictures::SaveImageFile(pic, bmp, &error)) std::abort();
    std::vector<std::uint8_t> playerBytes(4096, 0x90);
    const std::string player = Root() + "/player";
    shell::File pf = shell::File::CreateNoFollow(player);
    pf.Write(playerBytes.data(), playerBytes.size());
    pf.Close();
    PackageSpec spec;
    spec.Settings.GradientStyle = 3;
    spec.Settings.GradientColor2 = 0x00ff8000;
    for (int i = 0; i < 20; ++i) spec.Pictures.push_back({bmp, ".bmp"});
    std::string out = Root() + "/small.scr";
    shell::File f = shell::File::CreateNoFollow(out);
    WriteSaver(f, player, spec);
    f.Close();
    return out;
  }();
  const ReadRequest request = SaverRead(path, 1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(ReadData(request));
}
BENCHMARK(BM_ReadDataSaverMode)->Unit(benchmark::kMillisecond);

}  // namespace
