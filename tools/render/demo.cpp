// slidesaver-render demo-assets: everything the demo saver shows and plays,
// made here: four landscapes of different sizes in JPEG, BMP and GIF, the
// preview picture, a MIDI tune and a WAV of chimes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pictures/imagefile.h"
#include "platform/shell/files.h"
#include "tools/common/cli.h"
#include "tools/render/commands.h"
#include "tools/render/demo_music.h"
#include "tools/render/demo_pictures.h"

namespace tools {

namespace {

void WritePicture(const raster::Bitmap& bmp, const std::string& path) {
  std::string error;
  if (!pictures::SaveImageFile(bmp, path, &error)) throw std::runtime_error(error);
  std::printf("%s  %dx%d\n", path.c_str(), bmp.Width(), bmp.Height());
}

void WriteBytes(const std::vector<unsigned char>& bytes, const std::string& path) {
  shell::File file = shell::File::CreateNoFollow(path);
  file.Write(bytes.data(), bytes.size());
  file.Close();
  std::printf("%s  %zu bytes\n", path.c_str(), bytes.size());
}

}  // namespace

int RenderDemoAssets(const std::vector<std::string>& argv) {
  const Args args(argv, {}, {});
  if (args.Positional().size() != 1) throw UsageError("demo-assets needs one directory");
  const std::string dir = args.Positional()[0];
  std::filesystem::create_directories(dir);

  const raster::Bitmap lake = LakeAtSunset(1920, 1080);
  WritePicture(lake, dir + "/lake-at-sunset.jpg");
  WritePicture(SummerMeadow(1024, 768), dir + "/summer-meadow.bmp");
  WritePicture(MoonlitPeaks(640, 480), dir + "/moonlit-peaks.gif");
  WritePicture(MistyForest(600, 900), dir + "/misty-forest.jpg");
  WritePicture(Thumbnail(lake, 152, 112), dir + "/preview.bmp");
  WriteBytes(DemoTuneMidi(), dir + "/demo-tune.mid");
  WriteBytes(ChimesWav(), dir + "/chimes.wav");
  return 0;
}

}  // namespace tools
