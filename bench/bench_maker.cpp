// slidesaver-maker under a thousand photos. The window (the program's own,
// on Qt's offscreen platform) is handed a folder of 1000 JPEG photos of
// 4000 x 3000, as a drop would hand it; a call posted to the window every
// 5 ms measures the longest it waited to be answered, and the thumbnails'
// arrival is timed. The budget for all of them is what djpeg -scale 1/8 takes for the
// same files one after the other, divided by the cores, times 1.5. Then 200
// of the photos are saved through the maker's document and by
// slidesaver-pack create; the maker may take 1.2 times as long.
//   bench_maker [--photos N] [--save N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pictures/picture.h"
#include "tools/maker/document.h"
#include "tools/maker/makerform.h"
#include "tools/maker/makerwindow.h"
#include "tools/maker/thumbnails.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs a program to its end, its output thrown away; its exit status.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A photo's worth of detail, so that the JPEG is the size a camera's is.
raster::Bitmap Photo(int w, int h) {
  raster::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    raster::Pixel* row = b.Row(y);
    for (int x = 0; x < w; ++x) {
      const double v = std::sin(x * 0.013 + y * 0.007) * std::cos(y * 0.011 - x * 0.005);
      const auto r = static_cast<unsigned>(120 + 100 * v + (x * 7 + y * 3) % 23);
      const auto g = static_cast<unsigned>(110 + 60 * v + y * 80 / h);
      const auto bl = static_cast<unsigned>(140 - 90 * v + (x ^ y) % 17);
      row[x] = 0xff000000u | (r & 0xff) << 16 | (g & 0xff) << 8 | (bl & 0xff);
    }
  }
  return b;
}

bool Check(bool ok, const char* what) {
  std::printf("  %s: %s\n", ok ? "PASS" : "FAIL", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int photos = 1000, saved = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--photos") == 0) photos = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--save") == 0) saved = std::atoi(argv[i + 1]);
  }
  saved = std::min(saved, photos);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path root = fs::temp_directory_path() / ("bench-maker-" + std::to_string(getpid()));
  const fs::path folder = root / "photos";
  fs::create_directories(folder);
  // Settings of this run stay in it.
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  // One camera-sized JPEG under a thousand names (hard links: the decoder
  // reads each name as a file of its own; the disk holds it once).
  const std::vector<unsigned char> jpeg = pictures::EncodeJpeg(Photo(4000, 3000), 90);
  const fs::path first = folder / "photo-0000.jpg";
  std::ofstream(first, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  std::vector<std::string> files = {first.string()};
  for (int i = 1; i < photos; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
    fs::create_hard_link(first, folder / name);
    files.push_back((folder / name).string());
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("bench_maker: %d photos of 4000x3000, %zu bytes each, %u cores\n", photos, jpeg.size(), cores);

  // The reference: djpeg at an eighth, one file after another.
  auto start = Clock::now();
  for (const std::string& f : files) Run({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", f});
  const double djpeg = Seconds(Clock::now() - start);
  const double budget = djpeg / cores * 1.5;
  std::printf("  djpeg -scale 1/8 done in %.2f s\n", djpeg);
  std::fflush(stdout);

  const std::unique_ptr<makerform::MakerForm> form = makerform::CreateMakerForm(argc, argv, "bench");
  auto window = std::make_unique<maker::MakerWindow>(*form);
  form->Show();
  Clock::time_point t0;
  double loadCall = 0, first20 = -1, all = -1;
  std::atomic<double> worstGap{0};
  std::atomic<bool> ticking{true};
  int ready = 0;
  window->OnThumbnailShown = [&](const std::string&, const maker::Thumbnail& t) {
    if (!t.Problem.empty()) std::fprintf(stderr, "bench_maker: %s\n", t.Problem.c_str());
    ++ready;
    if (ready == std::min(20, photos)) first20 = Seconds(Clock::now() - t0);
    if (ready == photos) {
      all = Seconds(Clock::now() - t0);
      // The answer to the last one counts too.
      ticking = false;
      form->Post([&] { form->Quit(); });
    }
  };
  // The ticks: each posted call times how long it waited for the window.
  std::thread ticker;
  form->Post([&] {
    t0 = Clock::now();
    ticker = std::thread([&] {
      while (ticking) {
        const Clock::time_point posted = Clock::now();
        form->Post([&worstGap, posted] {
          const double gap = Seconds(Clock::now() - posted);
          if (gap > worstGap) worstGap = gap;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    // What a drop of the folder does.
    window->Load({folder.string()});
    loadCall = Seconds(Clock::now() - t0);
  });
  form->Run();
  ticking = false;
  if (ticker.joinable()) ticker.join();
  window.reset();

  std::printf("thumbnails\n");
  std::printf("  djpeg -scale 1/8, %d files one after another   %8.2f s\n", photos, djpeg);
  std::printf("  budget (djpeg / %u cores x 1.5)                  %8.2f s\n", cores, budget);
  std::printf("  the drop handled (Load returned)                 %8.1f ms\n", loadCall * 1000);
  std::printf("  first 20 thumbnails                              %8.2f s\n", first20);
  std::printf("  all %d thumbnails                              %8.2f s\n", photos, all);
  std::printf("  longest the window did not answer                %8.1f ms\n", worstGap.load() * 1000);
  bool ok = true;
  ok &= Check(worstGap <= 0.100, "the window answers within 100 ms throughout");
  ok &= Check(first20 >= 0 && first20 <= 1.0, "the first 20 thumbnails within 1 s");
  ok &= Check(all >= 0 && all <= budget, "all thumbnails within djpeg / cores x 1.5");

  // Saving: the maker's document (the window's road: MakeSaver on a worker
  // reporting progress) against slidesaver-pack create, same files.
  const std::string bin = SLIDESAVER_BINARY_DIR;
  const std::string player = bin + "/app/slidesaver";
  const std::vector<std::string> some(files.begin(), files.begin() + saved);
  std::vector<std::string> pack = {bin + "/tools/slidesaver-pack",
                                   "create",
                                   "-o",
                                   (root / "pack.saver").string(),
                                   "--player",
                                   player,
                                   "--title",
                                   "bench"};
  pack.insert(pack.end(), some.begin(), some.end());
  start = Clock::now();
  const int packStatus = Run(pack);
  const double packSeconds = Seconds(Clock::now() - start);

  maker::SaverDocument doc;
  doc.AddPictures(some);
  doc.Text(maker::TextField::Title) = "bench";
  std::int64_t reports = 0;
  tools::SaverJobEvents events;
  events.Checked = [&](std::int64_t, std::int64_t) { ++reports; };
  events.Written = [&](std::int64_t, std::int64_t) { ++reports; };
  start = Clock::now();
  std::string error;
  std::thread worker([&] {
    try {
      doc.Save(player, (root / "maker.saver").string(), events);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  worker.join();
  const double makerSeconds = Seconds(Clock::now() - start);
  const bool same = [&] {
    std::ifstream a(root / "pack.saver", std::ios::binary), b(root / "maker.saver", std::ios::binary);
    return packStatus == 0 && error.empty() &&
           std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
  }();
  std::printf("saving %d photos\n", saved);
  std::printf("  slidesaver-pack create                           %8.2f s\n", packSeconds);
  std::printf("  slidesaver-maker (%lld progress reports)         %8.2f s  (%.2fx)\n",
              static_cast<long long>(reports), makerSeconds, makerSeconds / packSeconds);
  if (!error.empty()) std::printf("  the maker's save failed: %s\n", error.c_str());
  ok &= Check(same, "the two savers are the same bytes");
  ok &= Check(makerSeconds <= 1.2 * packSeconds, "the maker saves within 1.2x slidesaver-pack create's time");

  std::error_code ignored;
  fs::remove_all(root, ignored);
  return ok ? 0 : 1;
}
