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
//   bench_onscreen [--player PATH] [--effects=5,23] [--sizes=1920x1080]
//                  [--speeds=1,4] [--shots=DIR] [--trace]
// --player (or SLIDESAVER_BENCH_PLAYER) packs the savers with another
// player, e.g. one built from an older tree: a player whose transitions run
// as fast as the machine goes is judged by its per-transition figures.
// --shots saves screenshots at a quarter, half and three quarters of the
// expected length and after the end (this disturbs that run's figures);
// --trace prints every change of every case.
// All 54 cases take about 6 minutes, 2 to 60 s each: a transition at speed 1
// lasts 4 s on the clock, and up to a minute at 4K where it runs as fast as
// the machine goes.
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
#include "slideshow/compose.h"
#include "tests/support/peers/x11.h"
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

std::vector<bench::ExpectedPixel> Shows(int which, int w, int h) {
  std::vector<bench::ExpectedPixel> points;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int x = w * (1 + 2 * i) / 6, y = h * (1 + 2 * j) / 6;
      points.push_back({x, y, PictureColor(which, x, y, w, h)});
    }
  }
  return points;
}

bool Showing(bench::ScreenProbe& probe, const std::vector<bench::ExpectedPixel>& points) {
  return std::all_of(points.begin(), points.end(), [&](const bench::ExpectedPixel& p) {
    return bench::Near(probe.At(p.x, p.y), p.color, kTolerance);
  });
}

struct Options {
  std::string player;
  std::vector<int> effects, speeds;
  std::vector<ScreenSize> sizes;
  std::string shots;
  bool trace = false;
};

// One server with the pictures for its size.
struct Stage {
  const Options& options;
  int width, height;
  pid_t server;
  peers::ScreenChanges& screen;
  bench::ScreenProbe& probe;
  std::string first, second;  // the pictures' files
};

struct Outcome {
  std::string error;  // empty: measured
  Burst burst;
  std::int64_t rest = 0;
  double playerCpu = 0, serverCpu = 0;
};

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
  bench::PackSaver(saver,
                   {"--effects", std::to_string(family.effect), "--speed", std::to_string(speed), "--seconds",
                    std::to_string(kSeconds), "--order", "sequential", "--mute"},
                   {s.first, s.second}, s.options.player);
  const std::string name = std::to_string(family.effect) + "-" + std::to_string(s.width) + "x" +
                           std::to_string(s.height) + "-speed" + std::to_string(speed);
  const auto firstShows = Shows(0, s.width, s.height), secondShows = Shows(1, s.width, s.height);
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
  const double expectedMs = slidesaver::TransitionSteps(s.width, speed) * 4096.0 / s.width;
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
  o.speeds.assign(std::begin(kSpeeds), std::end(kSpeeds));
  o.sizes.assign(std::begin(kSizes), std::end(kSizes));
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
  for (int s : o.speeds) {
    if (s < 1 || s > 10) throw std::invalid_argument("speed " + std::to_string(s));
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

// The machine's load: other programs on it slow a player down that runs
// its transitions as fast as it can.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int Run(const Options& options) {
  const auto began = Clock::now();
  std::printf("player: %s\n", options.player.empty() ? "the one this tree builds" : options.player.c_str());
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
                      bench::XServerPid(xvfb.DisplayNumber()),
                      screen,
                      probe,
                      pictures / "first.jpg",
                      pictures / "second.jpg"};
    std::printf("%dx%d, load average %s\n", size.width, size.height, LoadAverage().c_str());
    PrintHeader();
    for (const Family& family : kFamilies) {
      if (std::find(options.effects.begin(), options.effects.end(), family.effect) == options.effects.end()) {
        continue;
      }
      for (int speed : options.speeds) {
        Outcome o;
        try {
          o = RunCase(stage, family, speed);
        } catch (const Interrupted&) {
          throw;
        } catch (const std::exception& e) {
          o.error = e.what();
        }
        if (!o.error.empty()) {
          allMeasured = false;
        } else {
          ++measured;
        }
        if (!PrintRow(stage, family, speed, o)) ++overCpu;
      }
    }
  }
  std::printf("CPU goals: %s (%d of %d measured cases over)\n", overCpu ? "FAIL" : "PASS", overCpu, measured);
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
                 "[--sizes=1920x1080,...] [--speeds=1,4,10] [--shots=DIR] [--trace]\n",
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
