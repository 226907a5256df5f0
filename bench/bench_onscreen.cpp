// Transitions as a person sees them, timed from outside the player: the
// saver runs full screen (/s) on a private Xvfb, and the X server's DAMAGE
// reports say when each part of the screen changed and by which request.
// For one effect of each family, at 1920x1080 and 3840x2160 and effect
// speeds 1, 4 and 10, a saver of two pictures that differ at every pixel,
// with only that effect and 1 s between pictures, runs until its second
// transition starts. The first transition is the burst of changes after
// the first picture settled; it is over when the screen has been still for
// 300 ms and shows the second picture at nine points. Per case:
//   length   first to last change of the burst on the server's clock,
//            against N x 4096 / W ms (N = TransitionSteps(W, speed), W the
//            window's width); goal: within 5% plus one 60 Hz refresh;
//   puts     drawing requests that changed the screen (a request reports
//            one or more rectangles; the last says so);
//   screens  the changes grouped by the server's millisecond: a change in
//            the same millisecond as the one before belongs to its screen,
//            so requests that land together (one frame put in pieces) count
//            once, and frames put less than 1 ms apart are counted as one.
//            screens/s is (screens - 1) over the length, the rate at which
//            the picture changed; a 60 Hz monitor shows at most 60 of them
//            a second. Goal: 55/s at 1920x1080, 30/s at 3840x2160;
//   gap      the longest time without a change inside the burst;
//   rest     from the last change of the first transition to the first of
//            the second, against Seconds (1 s);
//   CPU      utime + stime of the player and of the X server from /proc
//            (10 ms ticks), read when the burst's first change arrives and
//            when the burst is over: per transition and per second of it.
//            Goal: at most 0.5 s a second for the player and 0.3 for the
//            server, so that a 4K transition leaves most of a core to the
//            rest of the machine.
// Each server first times a stimulus of its own (small windows mapped at
// 60 Hz, each between two readings of our clock) to show that the server's
// times, the lengths and the count of screens are right.
//
// --monitors measures two monitors instead: one 4480x1440 screen that
// RandR divides into a 1920x1080 monitor at 0,0 and a 2560x1440 one at
// 1920,0, each covered by a window of the player's own, for each of the
// stored "Monitors" modes (0 the same slideshow on both, 1 each its own
// picture, 2 one picture across both) at speed 4. The figures are then
// taken per monitor, from the changes inside its rectangle: the length
// against N x 4096 / W with W the monitor's width, within 5% plus one
// refresh, at least 55 screens/s on each, and start, how long after the
// case's first change the monitor's first came. In mode 2 one transition
// runs over the rectangle around both, with the steps of its width (4480);
// a monitor shows only its part of it, which a slide or a wipe reaches one
// monitor after the other, so that rectangle's row is held to the length
// goal and the monitors' rows ("part") to the rate, screens a second while
// the part moved: idle stretches of more than three refreshes (the
// transition elsewhere, or outside every monitor) left out of its length.
// The pictures are
// stretched over what they cover (a monitor, or in mode 2 the rectangle),
// so the gradients give every point's colour.
//
//   bench_onscreen [--player PATH] [--effects=5,23] [--sizes=1920x1080]
//                  [--speeds=1,4] [--shots=DIR] [--trace]
//   bench_onscreen --monitors [--modes=0,1,2] [--effects=...] [--speeds=4] ...
// --player (or SLIDESAVER_BENCH_PLAYER) packs the savers with another
// player, e.g. one built from an older tree: a player whose transitions run
// as fast as the machine goes is judged by its per-transition figures.
// --shots saves screenshots at a quarter, half and three quarters of the
// expected length and after the end (this disturbs that run's figures);
// --trace prints every change of every case.
// All 54 cases take about 6 minutes, 2 to 60 s each: a transition at speed 1
// lasts 4 s on the clock, and up to a minute at 4K where it runs as fast as
// the machine goes.
// The 27 cases of --monitors take about two minutes.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/player.h"
#include "bench/proc.h"
#include "bench/x11probe.h"
#include "platform/registry/regfile/regfile.h"
#include "settings/store.h"
#include "slideshow/compose.h"
#include "tests/support/peers/x11.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Family {
  const char* name;
  int effect;
};
constexpr Family kFamilies[] = {{"slide", 5},          {"wipe (unfold)", 23},   {"falling line", 65},
                                {"box out", 69},       {"box in", 70},          {"ellipse", 71},
                                {"region wedges", 81}, {"random ellipses", 99}, {"spiral sweep", 101}};

struct ScreenSize {
  int width, height;
};
constexpr ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};
constexpr int kSpeeds[] = {1, 4, 10};

// --monitors: two monitors of different sizes side by side on one screen,
// in each "Monitors" mode at one speed.
constexpr raster::Rect kMonitors[] = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
constexpr int kModes[] = {0, 1, 2};
constexpr const char* kModeNames[] = {"same", "each", "span"};
constexpr int kSpanMode = 2;
constexpr int kMonitorsSpeed = 4;
constexpr int kMonitorsRateGoal = 55;
// The savers' title, under which their settings are stored.
constexpr const char kTitle[] = "Onscreen bench";

constexpr int kSeconds = 1;
constexpr double kRefreshMs = 1000.0 / 60;
// CPU seconds per second of transition, at most.
constexpr double kPlayerCpuGoal = 0.5;
constexpr double kServerCpuGoal = 0.3;
// Still this long, the screen has finished whatever it was showing: far
// longer than any pause between two frames, far shorter than Seconds.
constexpr milliseconds kQuiet{300};
// Changes at most this far apart belong to one screen.
constexpr std::int64_t kMergeMs = 0;
// A monitor that has not changed for longer than three refreshes is idle:
// in span mode the transition is elsewhere then.
constexpr std::int64_t kIdleMs = 50;
constexpr int kTolerance = 24;
// A transition run as fast as the machine goes takes its time at 4K.
constexpr auto kBurstTimeout = std::chrono::seconds(180);
constexpr auto kStartTimeout = std::chrono::seconds(30);

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnSignal(int) { g_interrupted = 1; }

struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};

void CheckInterrupted() {
  if (g_interrupted) throw Interrupted();
}

// A change on the server's clock. The server reports milliseconds modulo
// 2^32 of its monotonic clock, which is ours too: the time it was read at
// unwraps it, and their difference is how late the report was read.
struct Change {
  std::int64_t ms;
  std::int64_t lagMs;
  bool last;
  int x, y, width, height;
};

std::int64_t SteadyMs(Clock::time_point t) {
  return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
}

// The changes that touched r, cut to it: what one monitor showed.
std::vector<Change> Inside(const std::vector<Change>& changes, const raster::Rect& r) {
  std::vector<Change> out;
  for (Change c : changes) {
    const raster::Rect part = raster::Intersect({c.x, c.y, c.x + c.width, c.y + c.height}, r);
    if (part.Empty()) continue;
    c.x = part.left;
    c.y = part.top;
    c.width = part.Width();
    c.height = part.Height();
    out.push_back(c);
  }
  return out;
}

std::vector<Change> Pump(peers::ScreenChanges& screen, milliseconds timeout) {
  CheckInterrupted();
  std::vector<Change> out;
  for (const peers::ScreenChange& c : screen.Next(timeout)) {
    const std::int64_t read = SteadyMs(c.received);
    const auto lag = static_cast<std::int32_t>(static_cast<std::uint32_t>(read) - c.serverMs);
    out.push_back({read - lag, lag, c.last, c.x, c.y, c.width, c.height});
  }
  CheckInterrupted();
  return out;
}

// Reads changes until the screen has been still for kQuiet (or timeout).
std::vector<Change> UntilStill(peers::ScreenChanges& screen, Clock::duration timeout) {
  std::vector<Change> all;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    std::vector<Change> more = Pump(screen, kQuiet);
    if (more.empty()) break;
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

// What a run of changes amounts to.
struct Burst {
  std::int64_t first = 0, last = 0;
  int changes = 0, puts = 0, screens = 0;
  std::int64_t longestGap = 0, latestRead = 0;
  int idleGaps = 0;       // gaps longer than kIdleMs
  std::int64_t idle = 0;  // and their time
  std::vector<std::int64_t> screenStarts;
};

Burst Summarise(const std::vector<Change>& changes) {
  Burst b;
  if (changes.empty()) return b;
  b.first = changes.front().ms;
  b.last = changes.back().ms;
  b.changes = static_cast<int>(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].last) ++b.puts;
    b.latestRead = std::max(b.latestRead, changes[i].lagMs);
    const std::int64_t gap = i ? changes[i].ms - changes[i - 1].ms : kMergeMs + 1;
    if (gap > kMergeMs) b.screenStarts.push_back(changes[i].ms);
    if (i) b.longestGap = std::max(b.longestGap, gap);
    if (i && gap > kIdleMs) {
      ++b.idleGaps;
      b.idle += gap;
    }
  }
  b.screens = static_cast<int>(b.screenStarts.size());
  return b;
}

void Trace(const char* what, const std::vector<Change>& changes, std::int64_t origin) {
  for (const Change& c : changes) {
    std::printf("  %-10s %+8lld ms  read %3lld ms late  %4dx%-4d at %4d,%-4d%s\n", what,
                static_cast<long long>(c.ms - origin), static_cast<long long>(c.lagMs), c.width, c.height,
                c.x, c.y, c.last ? "" : "  (more)");
  }
}

// The two pictures: the first red-heavy, the second red-poor, each a
// gradient the other way, so that they differ at every pixel by far more
// than JPEG's error and every step of a transition changes the screen.
raster::Pixel PictureColor(int which, int x, int y, int w, int h) {
  if (which == 0) return raster::PixelFromColor(raster::RGB(170 + 80 * x / w, 255 * y / h, 60));
  return raster::PixelFromColor(raster::RGB(20 + 70 * y / h, 255 - 255 * x / w, 200));
}

raster::Bitmap Picture(int which, int w, int h) {
  raster::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.Set(x, y, PictureColor(which, x, y, w, h));
  }
  return b;
}

bool Showing(bench::ScreenProbe& probe, const std::vector<bench::ExpectedPixel>& points) {
  return std::all_of(points.begin(), points.end(), [&](const bench::ExpectedPixel& p) {
    return bench::Near(probe.At(p.x, p.y), p.color, kTolerance);
  });
}

struct Options {
  std::string player;
  std::vector<int> effects, speeds, modes;
  std::vector<ScreenSize> sizes;
  bool monitors = false;
  std::string shots;
  bool trace = false;
};

// One server, its monitors and the saver's pictures for them.
struct Stage {
  const Options& options;
  int width, height;
  std::vector<raster::Rect> monitors;  // one: the whole screen
  int mode;                         // the stored "Monitors"; -1: none stored
  pid_t server;
  peers::ScreenChanges& screen;
  bench::ScreenProbe& probe;
  std::vector<std::string> pictures;     // the pictures' files, in the saver's order
  std::vector<std::string> packOptions;  // beyond each case's own

  raster::Rect Bounds() const {
    raster::Rect all;
    for (const raster::Rect& m : monitors) all = raster::Union(all, m);
    return all;
  }
  // What a picture covers on monitor m: the monitor, or in span mode the
  // rectangle around all monitors, whose width also gives the step count.
  raster::Rect PictureArea(std::size_t m) const { return mode == kSpanMode ? Bounds() : monitors[m]; }
  double ExpectedMs(std::size_t m, int speed) const {
    const int w = PictureArea(m).Width();
    return slidesaver::TransitionSteps(w, speed) * 4096.0 / w;
  }
  std::string Label() const {
    return std::to_string(width) + "x" + std::to_string(height) +
           (mode >= 0 ? "-monitors" + std::to_string(mode) : "");
  }
};

// Nine points on each monitor and picture which's colours there.
std::vector<bench::ExpectedPixel> Shows(const Stage& s, int which) {
  std::vector<bench::ExpectedPixel> points;
  for (std::size_t m = 0; m < s.monitors.size(); ++m) {
    const raster::Rect& r = s.monitors[m];
    const raster::Rect area = s.PictureArea(m);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int x = r.left + r.Width() * (1 + 2 * i) / 6, y = r.top + r.Height() * (1 + 2 * j) / 6;
        points.push_back(
            {x, y, PictureColor(which, x - area.left, y - area.top, area.Width(), area.Height())});
      }
    }
  }
  return points;
}

struct Outcome {
  std::string error;  // empty: measured
  Burst burst;        // on the whole screen
  std::vector<Burst> monitors;
  std::int64_t rest = 0;
  double playerCpu = 0, serverCpu = 0;
};

// "Monitors" under the saver's key in the settings file of a player whose
// XDG_CONFIG_HOME is home, as the settings dialog stores it.
void StoreMonitorsMode(const std::string& home, int mode) {
  std::filesystem::create_directories(home + "/slidesaver");
  registry::RegFileRegistry store(home + "/slidesaver/user.reg");
  std::unique_ptr<registry::RegistryKey> key = store.OpenKey(slidesaver::SettingsKeyPath(kTitle), true);
  if (!key) throw std::runtime_error("the settings key cannot be made");
  key->WriteInteger("Monitors", mode);
  key->CloseKey();
}

void Shoot(const Stage& s, const std::string& name) {
  const std::string path = s.options.shots + "/" + name + ".png";
  if (!peers::SaveScreenshot(peers::GrabWindow(0), path))
    std::fprintf(stderr, "could not write %s\n", path.c_str());
}

// The last lines of a log, each after " | "; "" without one.
std::string LastLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::string out;
  for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
    out += " | " + lines[i];
  return out;
}

Outcome RunCase(const Stage& s, const Family& family, int speed) {
  Outcome o;
  bench::WorkDirectory work;
  const std::string saver = work / "onscreen.scr";
  std::vector<std::string> packOptions{"--title",   kTitle,
                                       "--effects", std::to_string(family.effect),
                                       "--speed",   std::to_string(speed),
                                       "--seconds", std::to_string(kSeconds),
                                       "--order",   "sequential",
                                       "--mute"};
  packOptions.insert(packOptions.end(), s.packOptions.begin(), s.packOptions.end());
  bench::PackSaver(saver, packOptions, s.pictures, s.options.player);
  if (s.mode >= 0) StoreMonitorsMode(work.Path(), s.mode);
  const std::string name = std::to_string(family.effect) + "-" + s.Label() + "-speed" + std::to_string(speed);
  const auto firstShows = Shows(s, 0), secondShows = Shows(s, 1);
  UntilStill(s.screen, std::chrono::seconds(5));  // whatever the case before left behind

  bench::SaverProcess player(saver, work.Path());
  // The work directory goes with the case: what the player said comes along.
  const auto fail = [&](const std::string& why) {
    o.error = why + LastLines(work / "output.log");
    return o;
  };
  // The first picture, and whatever the player draws right after it.
  std::vector<Change> before;
  for (const auto deadline = Clock::now() + kStartTimeout; !Showing(s.probe, firstShows);) {
    if (!player.Running()) return fail("the saver ended before its first picture");
    if (Clock::now() > deadline) return fail("the first picture never showed");
    std::vector<Change> more = Pump(s.screen, milliseconds(10));
    before.insert(before.end(), more.begin(), more.end());
  }
  std::vector<Change> settling = UntilStill(s.screen, kStartTimeout);
  before.insert(before.end(), settling.begin(), settling.end());
  if (!Showing(s.probe, firstShows)) return fail("the first picture did not stay");

  // The first transition: from its first change until the screen is still
  // and shows the second picture.
  std::vector<Change> changes = Pump(s.screen, kStartTimeout + milliseconds(1000 * kSeconds));
  if (changes.empty()) return fail("no transition started");
  const double player0 = bench::CpuSeconds(player.Pid()), server0 = bench::CpuSeconds(s.server);
  const auto started = Clock::now();
  double expectedMs = 0;
  for (std::size_t m = 0; m < s.monitors.size(); ++m)
    expectedMs = std::max(expectedMs, s.ExpectedMs(m, speed));
  std::vector<double> shotsAt;
  if (!s.options.shots.empty()) shotsAt = {0.25, 0.5, 0.75};
  for (;;) {
    milliseconds wait = kQuiet;
    if (!shotsAt.empty()) {
      const auto due = started + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double, std::milli>(shotsAt.front() * expectedMs));
      if (Clock::now() >= due) {
        Shoot(s, name + "-at" + std::to_string(static_cast<int>(shotsAt.front() * 100)));
        shotsAt.erase(shotsAt.begin());
        continue;
      }
      wait = std::min(wait, std::chrono::ceil<milliseconds>(due - Clock::now()));
    }
    std::vector<Change> more = Pump(s.screen, wait);
    if (!more.empty()) {
      changes.insert(changes.end(), more.begin(), more.end());
    } else if (wait == kQuiet && Showing(s.probe, secondShows)) {
      break;
    }
    if (Clock::now() - started > kBurstTimeout) return fail("the second picture never showed");
    if (!player.Running()) return fail("the saver ended during its first transition");
  }
  o.playerCpu = bench::CpuSeconds(player.Pid()) - player0;
  o.serverCpu = bench::CpuSeconds(s.server) - server0;
  if (!s.options.shots.empty()) Shoot(s, name + "-after");
  o.burst = Summarise(changes);
  for (const raster::Rect& m : s.monitors) o.monitors.push_back(Summarise(Inside(changes, m)));

  // The start of the second transition.
  const std::vector<Change> next = Pump(s.screen, kStartTimeout + milliseconds(1000 * kSeconds));
  if (next.empty()) return fail("the second transition never started");
  o.rest = next.front().ms - o.burst.last;
  player.Stop();
  if (s.options.trace) {
    const std::int64_t origin = changes.front().ms;
    std::printf("%s, times from the transition's first change:\n", name.c_str());
    Trace("start", before, origin);
    Trace("transition", changes, origin);
    Trace("next", next, origin);
  }
  return o;
}

// Small windows mapped at 60 Hz for a second, each between two readings of
// our clock: the server must report each as a screen of its own, at a time
// between the two, and the rate must come out as the one asked for.
bool TimeStimulus(peers::ScreenChanges& screen) {
  constexpr int kCount = 60;
  constexpr std::chrono::duration<double, std::milli> kApart(1000.0 / 60);
  UntilStill(screen, std::chrono::seconds(5));
  std::vector<std::unique_ptr<peers::X11Window>> windows;
  std::vector<std::int64_t> asked, done;
  const auto start = Clock::now();
  for (int i = 0; i < kCount; ++i) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(i * kApart));
    asked.push_back(SteadyMs(Clock::now()));
    windows.push_back(
        std::make_unique<peers::X11Window>(10 + 70 * (i % 15), 10 + 70 * (i / 15), 64, 64,
                                           i % 2 ? raster::RGB(250, 250, 250) : raster::RGB(250, 0, 0)));
    done.push_back(SteadyMs(Clock::now()));
  }
  const Burst b = Summarise(UntilStill(screen, std::chrono::seconds(10)));
  windows.clear();
  UntilStill(screen, std::chrono::seconds(5));
  int inTime = 0;
  std::int64_t worst = 0;
  for (std::size_t i = 0; i < b.screenStarts.size() && i < asked.size(); ++i) {
    // Both clocks count whole milliseconds: one either way is rounding.
    const std::int64_t t = b.screenStarts[i];
    if (t >= asked[i] - 1 && t <= done[i] + 1) ++inTime;
    worst = std::max(worst, done[i] - asked[i]);
  }
  const double length = static_cast<double>(b.last - b.first);
  const double ours = static_cast<double>(asked.back() - asked.front());
  const bool ok = b.screens == kCount && inTime == kCount && std::abs(length - ours) <= 2;
  std::printf(
      "stimulus: %d windows mapped at 60 Hz, %.0f ms first to last by our clock: %d screens on screen over "
      "%.0f ms (%.1f/s), %d of them timed between the readings around their request (at most %lld ms "
      "apart): %s\n",
      kCount, ours, b.screens, length, length > 0 ? (b.screens - 1) * 1000 / length : 0.0, inTime,
      static_cast<long long>(worst), ok ? "ok" : "WRONG");
  return ok;
}

std::vector<int> IntList(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}

Options Parse(int argc, char** argv) {
  Options o;
  if (const char* p = std::getenv("SLIDESAVER_BENCH_PLAYER")) o.player = p;
  for (const Family& f : kFamilies) o.effects.push_back(f.effect);
  o.sizes.assign(std::begin(kSizes), std::end(kSizes));
  o.modes.assign(std::begin(kModes), std::end(kModes));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--player" && i + 1 < argc) {
      o.player = argv[++i];
    } else if (arg.starts_with("--player=")) {
      o.player = arg.substr(9);
    } else if (arg.starts_with("--effects=")) {
      o.effects = IntList(arg.substr(10));
    } else if (arg.starts_with("--speeds=")) {
      o.speeds = IntList(arg.substr(9));
    } else if (arg.starts_with("--sizes=")) {
      o.sizes.clear();
      std::stringstream in(arg.substr(8));
      for (std::string item; std::getline(in, item, ',');) {
        int w = 0, h = 0;
        if (std::sscanf(item.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
          throw std::invalid_argument("bad size " + item);
        }
        o.sizes.push_back({w, h});
      }
    } else if (arg.starts_with("--shots=")) {
      o.shots = arg.substr(8);
    } else if (arg == "--trace") {
      o.trace = true;
    } else if (arg == "--monitors") {
      o.monitors = true;
    } else if (arg.starts_with("--modes=")) {
      o.modes = IntList(arg.substr(8));
    } else {
      throw std::invalid_argument(arg);
    }
  }
  for (int e : o.effects) {
    if (std::none_of(std::begin(kFamilies), std::end(kFamilies),
                     [&](const Family& f) { return f.effect == e; })) {
      throw std::invalid_argument("effect " + std::to_string(e) + " is none of the families' ones");
    }
  }
  if (!o.player.empty() && !std::filesystem::is_regular_file(o.player)) {
    throw std::invalid_argument("no player " + o.player);
  }
  if (o.speeds.empty()) {
    if (o.monitors) {
      o.speeds = {kMonitorsSpeed};
    } else {
      o.speeds.assign(std::begin(kSpeeds), std::end(kSpeeds));
    }
  }
  for (int s : o.speeds) {
    if (s < 1 || s > 10) throw std::invalid_argument("speed " + std::to_string(s));
  }
  for (int m : o.modes) {
    if (m < 0 || m > 2) throw std::invalid_argument("mode " + std::to_string(m));
  }
  return o;
}

void PrintHeader() {
  std::printf("%-19s %-9s %3s %5s %7s %7s %6s %-4s %5s %6s %5s %-4s %5s %6s %5s %6s %5s %-4s %6s %5s %-4s\n",
              "effect", "size", "spd", "N", "expect", "length", "dev", "len", "puts", "screen", "scr/s",
              "scr", "gap", "rest", "rest", "player", "plyr", "plyr", "X srv", "X srv", "Xsrv");
  std::printf("%-19s %-9s %3s %5s %7s %7s %6s %-4s %5s %6s %5s %-4s %5s %6s %5s %6s %5s %-4s %6s %5s %-4s\n",
              "", "", "", "", "ms", "ms", "%", "goal", "", "s", "", "goal", "ms", "ms", "-Sec%", "CPU s",
              "CPU/s", "goal", "CPU s", "CPU/s", "goal");
}

// Prints a case's row; false when it was measured over a CPU goal.
bool PrintRow(const Stage& s, const Family& f, int speed, const Outcome& o) {
  const int steps = slidesaver::TransitionSteps(s.width, speed);
  const double expected = steps * 4096.0 / s.width;
  const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
  const std::string label = std::to_string(f.effect) + " " + f.name;
  if (!o.error.empty()) {
    std::printf("%-19s %-9s %3d %5d %7.1f  FAILED: %s\n", label.c_str(), size.c_str(), speed, steps, expected,
                o.error.c_str());
    std::fflush(stdout);
    return true;
  }
  const Burst& b = o.burst;
  const double length = static_cast<double>(b.last - b.first);
  const double seconds = length / 1000;
  const bool lengthOk = std::abs(length - expected) <= 0.05 * expected + kRefreshMs;
  const double rate = seconds > 0 ? (b.screens - 1) / seconds : 0;
  const double rateGoal = s.width * s.height > 1920 * 1080 ? 30 : 55;
  const auto perSecond = [&](double cpu) { return seconds > 0 ? cpu / seconds : 0.0; };
  const double player = perSecond(o.playerCpu), server = perSecond(o.serverCpu);
  std::printf(
      "%-19s %-9s %3d %5d %7.1f %7.0f %+6.1f %-4s %5d %6d %5.1f %-4s %5lld %6lld %+5.1f %6.2f %5.2f %-4s "
      "%6.2f %5.2f %-4s\n",
      label.c_str(), size.c_str(), speed, steps, expected, length, 100 * (length - expected) / expected,
      lengthOk ? "ok" : "OFF", b.puts, b.screens, rate, rate >= rateGoal ? "ok" : "LOW",
      static_cast<long long>(b.longestGap), static_cast<long long>(o.rest),
      100.0 * (static_cast<double>(o.rest) - 1000 * kSeconds) / (1000 * kSeconds), o.playerCpu, player,
      player <= kPlayerCpuGoal ? "ok" : "OVER", o.serverCpu, server,
      server <= kServerCpuGoal ? "ok" : "OVER");
  std::fflush(stdout);
  return player <= kPlayerCpuGoal && server <= kServerCpuGoal;
}

// How many monitor rows were held to each goal and how many missed it.
struct MonitorTally {
  int lengths = 0, lengthOff = 0, rates = 0, rateLow = 0, unmeasured = 0;
};

void PrintMonitorsHeader() {
  std::printf("%-9s %-19s %-16s %3s %5s %7s %7s %6s %-4s %5s %5s %6s %5s %5s %-4s %5s %5s %5s\n", "mode",
              "effect", "monitor", "spd", "N", "expect", "length", "dev", "len", "start", "puts", "screen",
              "idle", "scr/s", "scr", "gap", "plyr", "X srv");
  std::printf("%-9s %-19s %-16s %3s %5s %7s %7s %6s %-4s %5s %5s %6s %5s %5s %-4s %5s %5s %5s\n", "", "", "",
              "", "", "ms", "ms", "%", "goal", "ms", "", "s", "ms", "", "goal", "ms", "CPU/s", "CPU/s");
}

std::string RectText(const raster::Rect& r) {
  return std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
         std::to_string(r.top);
}

// Prints a case's rows, one a monitor: its transition from the changes
// inside it, and the CPU of the whole case (on the first row). In span
// mode each monitor shows only its part of the one transition, which a
// slide or a wipe crosses monitor by monitor; there a row for the whole
// rectangle is held to the length goal, and the monitors' rows ("part")
// only to the rate.
void PrintMonitorRows(const Stage& s, const Family& f, int speed, const Outcome& o, MonitorTally& tally) {
  struct Row {
    raster::Rect area;
    int width;  // the step count's
    const Burst* burst;
    bool lengthGoal;
  };
  const bool span = s.mode == kSpanMode;
  std::vector<Row> rows;
  for (std::size_t m = 0; m < s.monitors.size(); ++m) {
    rows.push_back(
        {s.monitors[m], s.PictureArea(m).Width(), m < o.monitors.size() ? &o.monitors[m] : nullptr, !span});
  }
  if (span) rows.push_back({s.Bounds(), s.Bounds().Width(), &o.burst, true});

  const std::string mode = std::to_string(s.mode) + " " + kModeNames[s.mode];
  const std::string label = std::to_string(f.effect) + " " + f.name;
  const double seconds = static_cast<double>(o.burst.last - o.burst.first) / 1000;
  for (const Row& row : rows) {
    const bool whole = row.burst == &o.burst;
    const int steps = slidesaver::TransitionSteps(row.width, speed);
    const double expected = steps * 4096.0 / row.width;
    const std::string where = RectText(row.area);
    if (!o.error.empty() || !row.burst || row.burst->changes == 0) {
      ++tally.unmeasured;
      std::printf("%-9s %-19s %-16s %3d %5d %7.1f  FAILED: %s\n", mode.c_str(), label.c_str(), where.c_str(),
                  speed, steps, expected, o.error.empty() ? "nothing changed there" : o.error.c_str());
      continue;
    }
    const Burst& b = *row.burst;
    const double length = static_cast<double>(b.last - b.first);
    const bool lengthOk = std::abs(length - expected) <= 0.05 * expected + kRefreshMs;
    // Screens after the first, each the end of a step from the one before;
    // in a part, steps out of idle stretches are left out with them.
    const double moving = row.lengthGoal ? length : length - static_cast<double>(b.idle);
    const int intervals = b.screens - 1 - (row.lengthGoal ? 0 : b.idleGaps);
    const double rate = moving > 0 ? intervals * 1000 / moving : 0;
    const bool rateOk = rate >= kMonitorsRateGoal;
    if (row.lengthGoal) {
      ++tally.lengths;
      tally.lengthOff += !lengthOk;
    }
    if (!whole) {
      ++tally.rates;
      tally.rateLow += !rateOk;
    }
    const char* lengthMark = !row.lengthGoal ? "part" : lengthOk ? "ok" : "OFF";
    const char* rateMark = whole ? "" : rateOk ? "ok" : "LOW";
    char cpu[32] = "";
    if (&row == &rows.front() && seconds > 0) {
      std::snprintf(cpu, sizeof cpu, "%5.2f %5.2f", o.playerCpu / seconds, o.serverCpu / seconds);
    }
    std::printf("%-9s %-19s %-16s %3d %5d %7.1f %7.0f %+6.1f %-4s %5lld %5d %6d %5lld %5.1f %-4s %5lld %s\n",
                mode.c_str(), label.c_str(), where.c_str(), speed, steps, expected, length,
                100 * (length - expected) / expected, lengthMark,
                static_cast<long long>(b.first - o.burst.first), b.puts, b.screens,
                static_cast<long long>(b.idle), rate, rateMark, static_cast<long long>(b.longestGap), cpu);
  }
  std::fflush(stdout);
}

// The machine's load: other programs on it slow a player down that runs
// its transitions as fast as it can.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Every chosen effect at every chosen speed on one stage, each case handed
// to report as soon as it is measured; false when one could not be.
template <typename Report>
bool RunCases(const Stage& stage, Report report) {
  bool allMeasured = true;
  for (const Family& family : kFamilies) {
    const auto& effects = stage.options.effects;
    if (std::find(effects.begin(), effects.end(), family.effect) == effects.end()) continue;
    for (int speed : stage.options.speeds) {
      Outcome o;
      try {
        o = RunCase(stage, family, speed);
      } catch (const Interrupted&) {
        throw;
      } catch (const std::exception& e) {
        o.error = e.what();
      }
      if (!o.error.empty()) allMeasured = false;
      report(family, speed, o);
    }
  }
  return allMeasured;
}

bool RunSizes(const Options& options) {
  std::printf(
      "goals: length within 5%% + %.1f ms of N x 4096 / W; at least 55 screens/s at 1920x1080, 30 at "
      "3840x2160; CPU per second of transition at most %.1f s for the player, %.1f s for the X server\n",
      kRefreshMs, kPlayerCpuGoal, kServerCpuGoal);
  bool allMeasured = true;
  int measured = 0, overCpu = 0;
  for (const ScreenSize& size : options.sizes) {
    testsupport::Xvfb xvfb(size.width, size.height);
    peers::ScreenChanges screen;
    bench::ScreenProbe probe;
    if (!TimeStimulus(screen)) allMeasured = false;
    bench::WorkDirectory pictures;
    bench::WriteJpeg(Picture(0, size.width, size.height), pictures / "first.jpg", 95);
    bench::WriteJpeg(Picture(1, size.width, size.height), pictures / "second.jpg", 95);
    const Stage stage{options,
                      size.width,
                      size.height,
                      {{0, 0, size.width, size.height}},
                      -1,
                      bench::XServerPid(xvfb.DisplayNumber()),
                      screen,
                      probe,
                      {pictures / "first.jpg", pictures / "second.jpg"},
                      {}};
    std::printf("%dx%d, load average %s\n", size.width, size.height, LoadAverage().c_str());
    PrintHeader();
    allMeasured &= RunCases(stage, [&](const Family& family, int speed, const Outcome& o) {
      if (o.error.empty()) ++measured;
      if (!PrintRow(stage, family, speed, o)) ++overCpu;
    });
  }
  std::printf("CPU goals: %s (%d of %d measured cases over)\n", overCpu ? "FAIL" : "PASS", overCpu, measured);
  return allMeasured;
}

// xrandr on DISPLAY; throws when it fails.
void Xrandr(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xrandr"};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::ChildProcess p(argv, testsupport::ChildProcess::Options{{}, "/dev/null"});
  if (p.Wait(std::chrono::seconds(10)).value_or(-1) != 0) throw std::runtime_error("xrandr failed");
}

bool RunMonitors(const Options& options) {
  std::printf(
      "goals: length within 5%% + %.1f ms of N x 4096 / W on each monitor, W its width (span mode: the "
      "transition of the rectangle around all, W its width); at least %d screens/s on each monitor (span "
      "mode: while its part moves)\n",
      kRefreshMs, kMonitorsRateGoal);
  const std::vector<raster::Rect> monitors(std::begin(kMonitors), std::end(kMonitors));
  raster::Rect bounds;
  for (const raster::Rect& m : monitors) bounds = raster::Union(bounds, m);
  // -noreset (as the tests' servers run) keeps the monitors when the last
  // client leaves; the first monitor takes the server's one output.
  testsupport::Xvfb xvfb(bounds.Width(), bounds.Height());
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    const raster::Rect& r = monitors[m];
    // RandR wants a physical size too; any will do.
    Xrandr({"--setmonitor", "M" + std::to_string(m + 1),
            std::to_string(r.Width()) + "/300x" + std::to_string(r.Height()) + "/200+" +
                std::to_string(r.left) + "+" + std::to_string(r.top),
            m == 0 ? "screen" : "none"});
  }
  peers::ScreenChanges screen;
  bench::ScreenProbe probe;
  bool allMeasured = TimeStimulus(screen);
  // The pictures, stretched over what they cover: the largest monitor's
  // size for a monitor each, the rectangle around all for the span.
  int widest = 0, tallest = 0;
  for (const raster::Rect& m : monitors) {
    widest = std::max(widest, m.Width());
    tallest = std::max(tallest, m.Height());
  }
  bench::WorkDirectory pictures;
  bench::WriteJpeg(Picture(0, widest, tallest), pictures / "first.jpg", 95);
  bench::WriteJpeg(Picture(1, widest, tallest), pictures / "second.jpg", 95);
  bench::WriteJpeg(Picture(0, bounds.Width(), bounds.Height()), pictures / "first-span.jpg", 95);
  bench::WriteJpeg(Picture(1, bounds.Width(), bounds.Height()), pictures / "second-span.jpg", 95);
  std::printf("%dx%d screen as monitors", bounds.Width(), bounds.Height());
  for (const raster::Rect& m : monitors) std::printf(" %dx%d+%d+%d", m.Width(), m.Height(), m.left, m.top);
  std::printf(", load average %s\n", LoadAverage().c_str());
  PrintMonitorsHeader();
  MonitorTally tally;
  for (int mode : options.modes) {
    std::vector<std::string> files{pictures / "first.jpg", pictures / "second.jpg"};
    if (mode == kSpanMode) files = {pictures / "first-span.jpg", pictures / "second-span.jpg"};
    // A monitor each: the order gives the first monitor pictures 1 and 3,
    // the second 2 and 4, so both go from the first picture to the second.
    if (mode == 1) files = {files[0], files[0], files[1], files[1]};
    const Stage stage{
        options, bounds.Width(), bounds.Height(), monitors,     mode, bench::XServerPid(xvfb.DisplayNumber()),
        screen,  probe,          files,           {"--stretch"}};
    allMeasured &= RunCases(stage, [&](const Family& family, int speed, const Outcome& o) {
      PrintMonitorRows(stage, family, speed, o, tally);
    });
  }
  std::printf("length goal: %s (%d of %d measured transitions off)\n", tally.lengthOff ? "FAIL" : "PASS",
              tally.lengthOff, tally.lengths);
  std::printf("screens/s goal: %s (%d of %d measured monitors below %d/s)\n", tally.rateLow ? "FAIL" : "PASS",
              tally.rateLow, tally.rates, kMonitorsRateGoal);
  if (tally.unmeasured) std::printf("%d rows not measured\n", tally.unmeasured);
  return allMeasured;
}

int Run(const Options& options) {
  const auto began = Clock::now();
  std::printf("player: %s\n", options.player.empty() ? "the one this tree builds" : options.player.c_str());
  const bool allMeasured = options.monitors ? RunMonitors(options) : RunSizes(options);
  std::printf("load average %s; took %.0f s\n", LoadAverage().c_str(),
              std::chrono::duration<double>(Clock::now() - began).count());
  return allMeasured ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  try {
    const Options options = Parse(argc, argv);
    if (!options.shots.empty()) std::filesystem::create_directories(options.shots);
    return Run(options);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr,
                 "bench_onscreen: %s\nusage: bench_onscreen [--player PATH] [--effects=5,23] "
                 "[--sizes=1920x1080,...] [--speeds=1,4,10] [--shots=DIR] [--trace]\n"
                 "       bench_onscreen --monitors [--modes=0,1,2] [--effects=...] [--speeds=4] ...\n",
                 e.what());
    return 2;
  } catch (const Interrupted&) {
    std::fprintf(stderr, "bench_onscreen: interrupted\n");
    return 130;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_onscreen: %s\n", e.what());
    return 1;
  }
}
