// The player end to end on a real X server: full screen in each fit mode,
// pictures following one another, input that ends it and input that does
// not, music through SDL's disk driver, the settings dialog writing
// user.reg, and the error paths a user can meet.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/regfile/regfile.h"
#include "platform/shell/dirs.h"
#include "tests/package/fixtures.h"
#include "tests/support/melodies.h"
#include "tests/support/player_sandbox.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testsupport::ChildProcess;

constexpr int kWidth = 640, kHeight = 480;
constexpr raster::COLORREF kBackground = raster::RGB(0, 0, 160);
constexpr raster::COLORREF kRed = raster::RGB(220, 30, 30);
constexpr raster::COLORREF kGreen = raster::RGB(30, 200, 60);
constexpr const char kTitle[] = "E2E saver";

raster::Bitmap Solid(int w, int h, raster::COLORREF c) { return raster::Bitmap(w, h, raster::PixelFromColor(c)); }

// The names of files created in a directory while it is watched.
class CreationWatch {
 public:
  // The descriptor is non-blocking, so Names() returns as soon as the queue is empty instead of
  // waiting. IN_MOVED_TO also catches files written elsewhere and renamed into the directory. The
  // watch sees only what happens after it is made, so it must exist before the player starts.
  explicit CreationWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~CreationWatch() { ::close(fd_); }
  // Drains every queued event. read() returns -1 once nothing is left, which ends the loop. Each
  // call returns only the names queued since the previous call or since construction.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // The buffer is aligned so the cast below points at a properly aligned inotify_event. The
    // kernel puts only whole events into a read, so no event is split across two reads.
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        // Events with len 0 concern the watched directory itself and carry no file name.
        if (e->len) names.emplace_back(e->name);
        // Each record is the fixed header followed by len bytes of zero-padded name; this steps to
        // the next one.
        p += sizeof(inotify_event) + e->len;
      }
    }
    return names;
  }

 private:
  // Owned by the watch and closed by the destructor.
  int fd_;
};

// The screen size is a template parameter, so one fixture serves both the 640 x 480 tests and the
// 1920 x 1080 ones.
template <int W, int H>
class PlayerTestAt : public testsupport::PlayerSandbox<W, H> {
 protected:
  using Base = testsupport::PlayerSandbox<W, H>;

  void SetUp() override {
    // Runs first, because Write, Path and the display used below belong to the sandbox.
    Base::SetUp();
    // Two 200 x 100 pictures, red then green, over a flat blue background.
    parts_.player = "not a player: the tests name the package with --package";
    // Tests edit the spec in place before calling Saver(). Saver() builds the package from the
    // spec as it stands at that moment, so later edits do not reach a package that is already
    // built.
    PackageSpec& s = parts_.spec;
    // 30 seconds outlasts any check made on the first picture; tests that need the pictures to
    // change set 1.
    s.Settings.Seconds = 30;
    s.Settings.ImageOrder = 0;
    s.Settings.EffectSpeed = 10;
    s.Settings.GradientStyle = 0;
    s.Settings.GradientColor1 = kBackground;
    s.Texts.Title = kTitle;
    // The dialog test expects this same string back as "Effect" in user.reg.
    s.Texts.EffectSet = "\x05";
    // this-> is needed because Write belongs to a dependent base class, which unqualified lookup
    // does not search.
    s.Pictures = {{this->Write("in/red.bmp", testing::BmpFile(Solid(200, 100, kRed))), ".bmp"},
                  {this->Write("in/green.bmp", testing::BmpFile(Solid(200, 100, kGreen))), ".bmp"}};
    // The pointer starts at the centre, so later moves are measured from a known spot. The jitter
    // test moves 5 and then 6 pixels from here.
    testsupport::MouseMove(W / 2, H / 2);
  }

  // Each call rebuilds saver.scr from the current parts_ and overwrites the previous package.
  std::string Saver() { return testing::BuildSaver(this->Path("saver.scr"), parts_); }
  std::string UserReg() { return this->Path("config/slidesaver/user.reg"); }
  // Reads the whole log; if the file cannot be opened, the stream yields nothing and the result is
  // empty.
  std::string Log() {
    std::ifstream in(this->Path("player.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The argv is the player, then --package and the package, then the mode arguments. No
  // environment list is passed; tests that call setenv before Start rely on the player seeing
  // those variables.
  std::unique_ptr<ChildProcess> Start(const std::string& package, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {Base::kPlayer, "--package", package};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, ChildProcess::Options{{}, this->Path("player.log")});
  }

  // Grabs the whole screen on every call. A failed grab gives 0xffffffff instead of reading from
  // an empty bitmap.
  static raster::COLORREF At(int x, int y) {
    const raster::Bitmap screen = testsupport::GrabWindow();
    return screen.Empty() ? 0xffffffffu : raster::ColorFromPixel(screen.At(x, y));
  }
  // Polls until the pixel shows c; it returns false if the sandbox's default wait runs out.
  static bool Shows(int x, int y, raster::COLORREF c) {
    return Base::WaitUntil([&] { return At(x, y) == c; });
  }
  // Only for a person to look at later; nothing compares the file.
  void Shot(const std::string& name) {
    testsupport::SaveScreenshot(testsupport::GrabWindow(),
                                SLIDESAVER_BINARY_DIR "/tests/app/" + name + ".png");
  }
  // Ends the saver by SIGTERM, as xscreensaver does; its exit code.
  static int End(ChildProcess& p) {
    p.Signal(SIGTERM);
    // -999 means the player did not exit within 15 s, and no test expects that value.
    return p.Wait(15s).value_or(-999);
  }

  // Each test owns its package description; SetUp fills it afresh.
  testing::SaverParts parts_;
};

using PlayerTest = PlayerTestAt<kWidth, kHeight>;
// A screen wide enough that a transition at the smoothest speed lasts long
// enough to be interrupted from outside.
constexpr int kWideWidth = 1920, kWideHeight = 1080;
using WidePlayerTest = PlayerTestAt<kWideWidth, kWideHeight>;

TEST_F(PlayerTest, EachFitModePutsThePictureWhereItBelongs) {
  struct Case {
    const char* name;
    bool stretch, resize;
    raster::Rect where;
  };
  // Natural: (640 - 200) / 2 = 220 and (480 - 100) / 2 = 190. Resize: the width limits it, 640 /
  // 200 = 3.2, so the height is 320, centred from (480 - 320) / 2 = 80. Stretch ignores the aspect
  // ratio.
  const Case cases[] = {
      {"natural", false, false, {220, 190, 420, 290}},
      // H' = 640 * 100 / 200 = 320: rows 80 to 399.
      {"resize", false, true, {0, 80, 640, 400}},
      {"stretch", true, false, {0, 0, 640, 480}},
  };
  // Only the red picture is kept, so the checks below can never catch green.
  parts_.spec.Pictures.resize(1);
  for (const Case& c : cases) {
    parts_.spec.Settings.Stretch = c.stretch;
    parts_.spec.Settings.Resize = c.resize;
    // A fresh package and player for each case, because Saver() picks up the Stretch and Resize
    // just set.
    auto player = Start(Saver(), {"/s"});
    ASSERT_TRUE(Shows(c.where.left, c.where.top, kRed)) << c.name;
    const raster::Bitmap screen = testsupport::GrabWindow();
    Shot(std::string("fit-") + c.name);
    // A coarse grid of every 7th pixel; the exact edges are checked next.
    for (int y = 0; y < kHeight; y += 7) {
      for (int x = 0; x < kWidth; x += 7) {
        const bool inside = x >= c.where.left && x < c.where.right && y >= c.where.top && y < c.where.bottom;
        ASSERT_EQ(raster::ColorFromPixel(screen.At(x, y)), inside ? kRed : kBackground)
            << c.name << " " << x << "," << y;
      }
    }
    // The edges, exactly.
    for (const auto& [x, y, inside] :
         std::vector<std::tuple<int, int, bool>>{{c.where.left, c.where.top, true},
                                                 {c.where.right - 1, c.where.bottom - 1, true},
                                                 {c.where.left - 1, c.where.top, false},
                                                 {c.where.right, c.where.bottom, false}}) {
      // Probes beyond the screen are skipped. For stretch, left - 1 is -1 and right is 640.
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      EXPECT_EQ(raster::ColorFromPixel(screen.At(x, y)), inside ? kRed : kBackground)
          << c.name << " " << x << "," << y;
    }
    // Each player ends before the next case starts, so two never share the screen.
    EXPECT_EQ(End(*player), 0);
  }
}

TEST_F(PlayerTest, PicturesFollowInTheirOrderWithATransition) {
  // One second per picture, so both the change and the wrap back happen within the default wait.
  parts_.spec.Settings.Seconds = 1;
  auto player = Start(Saver(), {"/s"});
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
  // Timed from when red is first seen, which is after the picture appeared. The measured span is
  // therefore no longer than the real one; the 900 ms bound allows 100 ms of timer slack.
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kGreen));
  EXPECT_GE(std::chrono::steady_clock::now() - shown, 900ms) << "a picture stays Seconds";
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "sequential order wraps to the first";
  EXPECT_EQ(End(*player), 0);
  // Everything the player put in the temporary folder must be gone once it has exited.
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(PlayerTest, AnEndSignalAtAnyMomentOfTheStartLeavesNoMemberFile) {
  // A photograph whose decode outlasts the toolkit's start: the saver
  // decodes it in the meantime, its copy in the temporary folder.
  parts_.spec.Pictures = {
      {Write("in/photo.jpg", testing::JpegFile(testing::TestPattern(3000, 2000))), ".jpg"}};
  const std::string saver = Saver();
  // 17 start-ups, each signalled 25 ms later than the one before, from at once to 400 ms.
  for (int ms = 0; ms <= 400; ms += 25) {
    auto player = Start(saver, {"/s"});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    player->Signal(SIGTERM);
    // Before its main the player dies of the signal; from there on it ends
    // as it should.
    const int status = player->Wait(15s).value_or(-999);
    // Wait reports death by a signal as the negated signal number, so -SIGTERM is the case before
    // main and 0 the case after it.
    EXPECT_TRUE(status == 0 || status == -SIGTERM) << ms << " ms: " << status;
    EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << ms << " ms";
  }
}

TEST_F(PlayerTest, JitterLeavesItRunningSixPixelsEndIt) {
  auto player = Start(Saver(), {"/s"});
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
  // The offset counts on each axis. This diagonal is about 7.1 pixels from the start, yet at 5 on
  // each axis it must not end the saver.
  testsupport::MouseMove(kWidth / 2 + 5, kHeight / 2 - 5);
  // Gives the player time to react if it were going to.
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(player->Running()) << "5 pixels are jitter";
  // 6 pixels on one axis from the starting point passes the limit.
  testsupport::MouseMove(kWidth / 2 + 6, kHeight / 2);
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  // The log must hold exactly the expected lines, with nothing more, such as warnings.
  EXPECT_EQ(LogLines(), testing::kSaverLog);
}

TEST_F(PlayerTest, AnX11SaverHostsWindowIsFilledAndItsOwnerKeepsTheInput) {
  // Natural size: the 200 x 100 picture centred in a 320 x 240 window.
  struct Case {
    const char* how;
  };
  // The host window is named once by argument and once by the environment variable.
  for (const Case c : {Case{"-window-id"}, Case{"XSCREENSAVER_WINDOW"}}) {
    // White, so any part of the host the player leaves unpainted would show.
    testsupport::X11Window host(100, 50, 320, 240, raster::RGB(255, 255, 255));
    std::vector<std::string> args;
    if (std::string(c.how) == "-window-id") {
      args = {"-window-id", std::to_string(host.Id())};
    } else {
      ::setenv("XSCREENSAVER_WINDOW", std::to_string(host.Id()).c_str(), 1);
    }
    // The variable is set just before Start so the child inherits it, then unset at once so later
    // cases and tests do not.
    auto player = Start(Saver(), args);
    ::unsetenv("XSCREENSAVER_WINDOW");
    // Grabs only the host window, so coordinates are relative to it.
    const auto inside = [&](int x, int y, raster::COLORREF color) {
      return WaitUntil([&] {
        const raster::Bitmap shot = testsupport::GrabWindow(host.Id());
        return !shot.Empty() && shot.At(x, y) == raster::PixelFromColor(color);
      });
    };
    // 200 x 100 in 320 x 240: left (320 - 200) / 2 = 60, top (240 - 100) / 2 = 70.
    ASSERT_TRUE(inside(60, 70, kRed)) << c.how;
    EXPECT_TRUE(inside(59, 70, kBackground)) << c.how;
    EXPECT_TRUE(inside(0, 0, kBackground)) << c.how << ": the whole window is ours";
    // Over our picture: a move far beyond the jitter, a key, a click.
    testsupport::MouseMove(260, 170);
    testsupport::MouseMove(300, 210);
    ASSERT_TRUE(testsupport::Key("a"));
    ASSERT_TRUE(testsupport::Click(1));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(player->Running()) << c.how << ": input belongs to the host";
    EXPECT_EQ(End(*player), 0) << c.how;
    // Puts the pointer back so the next case starts from the known spot.
    testsupport::MouseMove(kWidth / 2, kHeight / 2);
  }
}

TEST_F(PlayerTest, AKeyOrAButtonEndsIt) {
  // Each kind of input gets its own player.
  for (const std::function<bool()>& input : std::vector<std::function<bool()>>{
           [] { return testsupport::Key("a"); }, [] { return testsupport::Click(1); }}) {
    auto player = Start(Saver(), {"/s"});
    ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
    ASSERT_TRUE(input());
    EXPECT_EQ(player->Wait(10s).value_or(-999), 0);
  }
}

TEST_F(WidePlayerTest, InputDuringATransitionEndsItAtOnce) {
  // Full-screen pictures and the smoothest speed: a slide from red to green
  // of 1920 steps, 4.1 seconds on a screen 1920 wide.
  parts_.spec.Settings.Seconds = 1;
  parts_.spec.Settings.Stretch = true;
  // The slowest speed gives the long slide that the key must interrupt.
  parts_.spec.Settings.EffectSpeed = 1;
  auto player = Start(Saver(), {"/s"});
  // The right-hand column is watched because the slide starts from the left; green at 0,0 then
  // marks that it has begun.
  ASSERT_TRUE(Shows(kWideWidth - 1, 0, kRed));
  ASSERT_TRUE(WaitUntil([] { return At(0, 0) == kGreen; })) << "the transition began";
  const auto began = std::chrono::steady_clock::now();
  // One second in, with about 4.1 s in all, the right-hand column should still be red.
  std::this_thread::sleep_until(began + 1s);
  const bool midway = At(kWideWidth - 1, 0) == kRed;
  Shot("transition");
  // Timed from just before the key, so the time covers handling the key and exiting.
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::Key("a"));
  EXPECT_EQ(player->Wait(10s).value_or(-999), 0);
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  EXPECT_TRUE(midway) << "the key came during the transition";
  // The transition had three seconds to go; its end is not waited for.
  EXPECT_LT(took, 1.5) << "seconds from the key to the end";
  std::printf("the saver ended %.3f s after the key\n", took);
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST_F(PlayerTest, MusicReachesTheAudioDeviceAndMuteExtractsNothing) {
  parts_.spec.Music = {{Write("in/tone.wav", testing::SineWav(1.0, 440, 0.4)), ".wav"}};
  parts_.spec.Settings.Loop = true;
  // The test makes the temporary folder itself, so the watch can be attached before the player
  // starts. mkdir fails if the folder already exists, which is why it is made once, outside the
  // loop.
  const std::string temp = Path("run") + "/slidesaver-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
  struct Case {
    bool mute;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    parts_.spec.Settings.Mute = c.mute;
    const std::string audio = Path(c.mute ? "muted.raw" : "audio.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    CreationWatch watch(temp);
    auto player = Start(Saver(), {"/s"});
    ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
    // 1.5 s of playing gives the disk driver time to write.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(End(*player), 0);
    const std::vector<std::string> created = watch.Names();
    // A muted saver must not even extract its melody, not merely stay silent.
    const bool extracted = std::find(created.begin(), created.end(), "SSSND.wav") != created.end();
    EXPECT_EQ(extracted, !c.mute) << "mute " << c.mute;
    const Bytes written = testing::ReadBytes(audio);
    // Silence is written as zero bytes, so any non-zero byte is sound.
    const auto loud = std::count_if(written.begin(), written.end(), [](std::uint8_t b) { return b != 0; });
    if (c.mute) {
      EXPECT_EQ(loud, 0) << "muted, yet " << loud << " bytes of sound";
    } else {
      EXPECT_GT(written.size(), 10000u);
      // Over a quarter of the bytes must be non-zero; a 440 Hz sine at 0.4 amplitude is rarely
      // near zero.
      EXPECT_GT(loud, static_cast<long>(written.size() / 4)) << "the written audio is silent";
    }
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  }
}

// The longest run of silence, in milliseconds, between the first and the
// last sound of what SDL's disk driver wrote: 16-bit stereo at the mixer's
// 44100 Hz.
double LongestSilenceMs(const Bytes& raw) {
  // kQuiet is the amplitude, out of 32767, at or below which a sample counts as silent.
  constexpr int kRate = 44100, kQuiet = 64;
  // One entry per 4-byte frame; a partial frame at the end is dropped.
  std::vector<bool> loud(raw.size() / 4);
  for (std::size_t i = 0; i < loud.size(); ++i) {
    std::int16_t left, right;
    // memcpy avoids unaligned and aliasing reads. The samples are taken in host byte order.
    std::memcpy(&left, raw.data() + 4 * i, 2);
    std::memcpy(&right, raw.data() + 4 * i + 2, 2);
    loud[i] = std::abs(left) > kQuiet || std::abs(right) > kQuiet;
  }
  // run counts silent frames since the last loud one. It is recorded only when a later loud frame
  // ends it, so leading and trailing silence never count. For example, loud, quiet, quiet, loud,
  // quiet gives 2 frames, 2000 / 44100 ≈ 0.045 ms. With no sound at all the result is 0.
  std::size_t longest = 0, run = 0;
  bool heard = false;
  for (const bool l : loud) {
    if (l) {
      if (heard) longest = std::max(longest, run);
      heard = true;
      run = 0;
    } else {
      ++run;
    }
  }
  return 1000.0 * static_cast<double>(longest) / kRate;
}

TEST_F(PlayerTest, ALoopedMelodyStartsAgainAtOnceAndSoDoesTheNext) {
  // Each melody sounds from its first sample to its last, so any silence
  // between the first sound and the last is a gap between melodies.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> melodies;
    double seconds;  // of all of them, once
  };
  std::vector<int> keys(24);
  // 24 notes, the twelve from 60 to 71 twice; the case below gives this sequence 3 s.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = 60 + static_cast<int>(i % 12);
  const Case cases[] = {
      {"WAV looped", {{".wav", testing::SineWav(1.0, 440, 0.4)}}, 1.0},
      {"MIDI looped", {{".mid", testing::NotesMidi(keys)}}, 3.0},
      {"MP3 looped", {{".mp3", testing::HumMp3(39)}}, 1.02},
      {"MIDI then WAV, looped",
       {{".mid", testing::NotesMidi({60, 64, 67, 72, 67, 64, 60, 64})},
        {".wav", testing::SineWav(1.0, 440, 0.4)}},
       2.0},
  };
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts_.spec.Music.clear();
    for (std::size_t i = 0; i < c.melodies.size(); ++i) {
      const auto& [ext, bytes] = c.melodies[i];
      // The index in the name keeps two melodies of the same type from sharing a file.
      parts_.spec.Music.push_back({Write("in/melody-" + std::to_string(i) + ext, bytes), ext});
    }
    parts_.spec.Settings.Loop = true;
    const std::string audio = Path("gap.raw");
    ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    auto player = Start(Saver(), {"/s"});
    ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "player log:\n" << Log();
    // Twice round and a little: two changes at the least.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(2300 * c.seconds) + 500));
    EXPECT_EQ(End(*player), 0);
    const Bytes written = testing::ReadBytes(audio);
    // 4 * 44100 * 2 * s / 2 = 176400 * s bytes: at least one pass of 4-byte frames at 44100 Hz.
    ASSERT_GT(written.size(), 4u * 44100 * 2 * c.seconds / 2) << "the disk driver wrote too little";
    const double gap = LongestSilenceMs(written);
    std::printf("%s: longest silence between melodies %.0f ms\n", c.name, gap);
    // Any gap above 100 ms between the first and last sound fails the case.
    EXPECT_LE(gap, 100.0);
  }
}

TEST_F(PlayerTest, TheDialogClosedWithEscapeSavesAllEightValuesAndTheSaverUsesThem) {
  // Stretch makes the picture fill the screen, so 0,0 later shows it.
  parts_.spec.Settings.Stretch = true;
  const std::string saver = Saver();
  auto dialog = Start(saver, {"/c"});
  // Waits until the dialog, found by its title, is visible before pressing Escape.
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", kTitle}));
  Shot("dialog");
  ASSERT_TRUE(testsupport::Key("Escape"));
  ASSERT_EQ(dialog->Wait(10s).value_or(-999), 0);

  registry::RegFileRegistry store(UserReg());
  auto key = store.OpenKey({"Software", "Vistaloom", kTitle}, false);
  ASSERT_NE(key, nullptr);
  // Seven integers are read here; the eighth value is the Effect string below. ReadInteger throws
  // if a value is missing.
  for (const char* name : {"Seconds", "Stretch", "Resize", "Loop", "Mute", "EffectSpeed", "DesktopStart"}) {
    EXPECT_NO_THROW(key->ReadInteger(name)) << name;
  }
  // 30 comes from the package's settings, so the dialog saved what it was given.
  EXPECT_EQ(key->ReadInteger("Seconds"), 30);
  EXPECT_EQ(key->ReadString("Effect"), "\x05");

  // What the user chose from now on: a second per picture, no transitions.
  key->WriteInteger("Seconds", 1);
  key->WriteString("Effect", "");
  // The key is closed before the saver starts and reads user.reg.
  key->CloseKey();
  auto player = Start(saver, {"/s"});
  ASSERT_TRUE(Shows(0, 0, kRed));
  // With the package's 30 seconds green would not come within 5 s, so this proves Seconds 1 was
  // read from user.reg.
  ASSERT_TRUE(WaitUntil([] { return At(0, 0) == kGreen; }, 5s)) << "Seconds 1 from user.reg";
  EXPECT_EQ(End(*player), 0);
}

TEST_F(PlayerTest, WithoutAPackageSaverAndDialogShowTheErrorBoxPreviewShowsItsColour) {
  // 5000 bytes of 0x11 hold no package for the player to find.
  const std::string plain = Write("plain", Bytes(5000, 0x11));
  for (const char* mode : {"/s", "/c"}) {
    auto player = Start(plain, {mode});
    ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Screen Saver$"}))
        << mode;
    Shot(std::string("error-box") + (mode[1] == 's' ? "-saver" : "-dialog"));
    ASSERT_TRUE(testsupport::Key("Return"));
    // Dismissing the error box ends the player with exit code 1.
    EXPECT_EQ(player->Wait(10s).value_or(-999), 1) << mode;
  }
  testsupport::X11Window pane(40, 40, 152, 112, raster::RGB(255, 255, 255));
  auto preview = Start(plain, {"/p", std::to_string(pane.Id())});
  ASSERT_TRUE(WaitUntil([&] {
    const raster::Bitmap shot = testsupport::GrabWindow(pane.Id());
    // The pane must be black at both corners, 0,0 and 151,111.
    return !shot.Empty() && shot.At(0, 0) == raster::PixelFromColor(0) &&
           shot.At(151, 111) == raster::PixelFromColor(0);
  })) << "the preview pane shows the window's black";
  pane.Destroy();
  // Any exit code will do; the player only has to end once its pane is gone.
  EXPECT_TRUE(preview->Wait(10s).has_value()) << "the preview ends with its pane";
}

TEST_F(PlayerTest, HelpAndVersionAnswerWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* out;  // what stdout begins with
    const char* err;  // what stderr holds, "" for nothing
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: slidesaver", ""},
      {{"-h"}, 0, "usage: slidesaver", ""},
      {{"/s", "--help"}, 0, "usage: slidesaver", ""},
      {{"--version"}, 0, "slidesaver 1.", ""},
      {{"--bogus"}, 2, "", "slidesaver: unknown option --bogus\nusage: slidesaver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // No display at all: the toolkit would abort before anything else.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; exec \"$0\" \"$@\" >\"" +
                                         Path("out") + "\" 2>\"" + Path("err") + "\"",
                                     kPlayer};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess player(argv);
    EXPECT_EQ(player.Wait(10s).value_or(-999), c.exit);
    const Bytes out = testing::ReadBytes(Path("out")), err = testing::ReadBytes(Path("err"));
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(std::string(out.begin(), out.end()).rfind(c.out, 0), 0u) << std::string(out.begin(), out.end());
    const std::string errText(err.begin(), err.end());
    EXPECT_EQ(errText.substr(0, std::string(c.err).size()), c.err) << errText;
    // An empty expected prefix means stderr must be entirely empty, not merely start with nothing.
    if (!*c.err) {
      EXPECT_EQ(errText, "");
    }
  }
}

TEST_F(PlayerTest, ThePlayerAloneShowsItsBoxAndSaysHowToRunASaver) {
  // The player of the build tree has no package: as someone who installed
  // it and started it by itself.
  auto player = std::make_unique<ChildProcess>(std::vector<std::string>{kPlayer, "/s"},
                                               ChildProcess::Options{{}, Path("player.log")});
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Screen Saver$"}));
  ASSERT_TRUE(testsupport::Key("Return"));
  EXPECT_EQ(player->Wait(10s).value_or(-999), 1);
  const std::string log = Log();
  const std::size_t at = log.find("player alone");
  ASSERT_NE(at, std::string::npos) << log;
  // If the phrase is on the first line, rfind gives npos and npos + 1 wraps to 0. If it is on the
  // last line without a newline, find gives npos and substr takes the rest.
  const std::size_t begin = log.rfind('\n', at) + 1, end = log.find('\n', at);
  const std::string line = log.substr(begin, end - begin);
  EXPECT_NE(line.find("--package FILE"), std::string::npos) << line;
  EXPECT_NE(line.find("slidesaver-pack"), std::string::npos) << line;
  // The phrase must occur only once in the whole log.
  EXPECT_EQ(log.find("player alone", at + 1), std::string::npos) << "said once";
}

TEST_F(PlayerTest, NoModeLeavesATemporaryFileHoweverItEnds) {
  // A preview picture and a looped melody: each mode has a member file of
  // its own to leave behind.
  parts_.spec.PreviewPath = Write("in/preview.bmp", testing::BmpFile(Solid(76, 56, kGreen)));
  // A 3 s looped tone, so the melody's file is in use when the ending comes.
  parts_.spec.Music = {{Write("in/tone.wav", testing::SineWav(3.0, 440, 0.4)), ".wav"}};
  parts_.spec.Settings.Loop = true;
  const std::string saver = Saver();
  enum class Ending { Term, Int, PaneDestroyed };
  struct Case {
    const char* mode;
    Ending ending;
  };
  // Eight cases. "/s" has no pane of its own, so it has no pane-destroyed ending.
  const Case cases[] = {
      {"/p", Ending::Term},         {"/p", Ending::Int},         {"/p", Ending::PaneDestroyed},
      {"-window-id", Ending::Term}, {"-window-id", Ending::Int}, {"-window-id", Ending::PaneDestroyed},
      {"/s", Ending::Term},         {"/s", Ending::Int},
  };
  for (const Case& c : cases) {
    const char* ending = c.ending == Ending::Term  ? "SIGTERM"
                         : c.ending == Ending::Int ? "SIGINT"
                                                   : "its pane's end";
    SCOPED_TRACE(std::string(c.mode) + " ended by " + ending);
    testsupport::X11Window pane(40, 40, 152, 112, raster::RGB(255, 255, 255));
    const bool preview = std::string(c.mode) == "/p";
    std::vector<std::string> args = {c.mode};
    // "/p" and "-window-id" take the pane's id; mode[1] is 's' only for "/s".
    if (c.mode[1] != 's') args.push_back(std::to_string(pane.Id()));
    auto player = Start(saver, args);
    // Shown, and for the saver its melody playing from its file.
    ASSERT_TRUE(WaitUntil([&] {
      // Id 0 grabs the whole screen for the saver; otherwise only the pane. The preview shows the
      // green preview picture, the others the red first picture.
      const raster::Bitmap shot = testsupport::GrabWindow(c.mode[1] == 's' ? 0 : pane.Id());
      return !shot.Empty() &&
             shot.At(shot.Width() / 2, shot.Height() / 2) == raster::PixelFromColor(preview ? kGreen : kRed);
    })) << Log();
    if (!preview) {
      // The modes that play music wait until the melody's file exists, so the ending has a file to
      // clean up.
      ASSERT_TRUE(WaitUntil([&] { return !TempFiles().empty(); })) << "the melody's file";
    }
    switch (c.ending) {
      case Ending::Term: player->Signal(SIGTERM); break;
      case Ending::Int: player->Signal(SIGINT); break;
      case Ending::PaneDestroyed: pane.Destroy(); break;
    }
    // Every ending, the pane's destruction included, must give exit code 0.
    EXPECT_EQ(player->Wait(15s).value_or(-999), 0);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  }
}

TEST_F(PlayerTest, ThePreviewShowsThePreviewPictureInThePane) {
  parts_.spec.PreviewPath = Write("in/preview.bmp", testing::BmpFile(Solid(76, 56, kGreen)));
  testsupport::X11Window pane(40, 40, 152, 112, raster::RGB(255, 255, 255));
  auto preview = Start(Saver(), {"/p", std::to_string(pane.Id())});
  ASSERT_TRUE(WaitUntil([&] {
    const raster::Bitmap shot = testsupport::GrabWindow(pane.Id());
    // Green at both corners means the 76 x 56 picture was stretched over the whole 152 x 112 pane.
    return !shot.Empty() && shot.At(0, 0) == raster::PixelFromColor(kGreen) &&
           shot.At(151, 111) == raster::PixelFromColor(kGreen);
  })) << "stretched over the 152 x 112 pane";
  Shot("preview");
  EXPECT_EQ(End(*preview), 0);
}

TEST_F(PlayerTest, AnUnparsableUserRegIsReportedAndLeftAsItWas) {
  const std::string broken =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vistaloom\\E2E saver]\n\"Seconds\"=dword:zz\n";
  ASSERT_TRUE(shell::MakeDirectories(Path("config/slidesaver"), 0700));
  testing::WriteBytes(UserReg(), broken);
  auto player = Start(Saver(), {"/s"});
  // The saver still runs, falling back to the package's settings.
  ASSERT_TRUE(Shows(kWidth / 2, kHeight / 2, kRed)) << "the saver runs on the package's settings";
  EXPECT_EQ(End(*player), 0);
  EXPECT_NE(Log().find("line 4"), std::string::npos) << Log();

  auto dialog = Start(Saver(), {"/c"});
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", kTitle}));
  // Escape tries to save into the unparsable file.
  ASSERT_TRUE(testsupport::Key("Escape"));
  // Saving into a file that does not parse fails, and says so.
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", kTitle}));
  // Gives the box time to be drawn before the screenshot.
  std::this_thread::sleep_for(300ms);
  Shot("save-failed");
  ASSERT_TRUE(testsupport::Key("Return"));
  // Any exit code is accepted; only the file's contents matter here.
  EXPECT_TRUE(dialog->Wait(10s).has_value());
  const Bytes after = testing::ReadBytes(UserReg());
  // The broken file must be left byte for byte as it was written.
  EXPECT_EQ(std::string(after.begin(), after.end()), broken);
}

TEST_F(PlayerTest, AStoredValueOfTheWrongTypeFailsTheRead) {
  ASSERT_TRUE(shell::MakeDirectories(Path("config/slidesaver"), 0700));
  testing::WriteBytes(UserReg(),
                      std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vistaloom\\E2E saver]\n"
                                  "\"Seconds\"=\"5\"\n"));
  auto player = Start(Saver(), {"/s"});
  ASSERT_TRUE(testsupport::Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Screen Saver$"}));
  ASSERT_TRUE(testsupport::Key("Return"));
  EXPECT_EQ(player->Wait(10s).value_or(-999), 1);
}

TEST_F(PlayerTest, MetafilesWrittenByInkscapeShowAsDrawn) {
  // drawing.svg as Inkscape exported it, centred at its natural size: the
  // EMF 200 x 151 from (220, 164), the WMF 200 x 150 from (220, 165).
  struct Case {
    const char* file;
    int top;
  } cases[] = {{"drawing.emf", 164}, {"drawing.wmf", 165}};
  for (const Case& c : cases) {
    // "drawing" is seven characters, so substr(7) leaves ".emf" or ".wmf".
    const std::string ext = std::string(c.file).substr(7);
    const std::string file =
        SLIDESAVER_SOURCE_DIR "/tests/platform/pictures/metafiles/" + std::string(c.file);
    parts_.spec.Pictures = {{file, ext}};
    auto player = Start(Saver(), {"/s"});
    // 220 = (640 - 200) / 2. The EMF's 151 rows give (480 - 151) / 2 = 164.5, rounded down to 164;
    // the WMF's 150 rows give 165.
    const int left = 220, top = c.top;
    // Waits for a red point inside the drawing before probing the rest.
    ASSERT_TRUE(Shows(left + 40, top + 30, raster::RGB(255, 0, 0))) << c.file << " player log:\n" << Log();
    Shot(std::string("metafile-") + ext.substr(1));
    struct Probe {
      int x, y;
      raster::COLORREF colour;
    } probes[] = {{140, 35, raster::RGB(0, 0, 255)},
                  {60, 120, raster::RGB(0, 160, 0)},
                  {135, 115, raster::RGB(255, 165, 0)},
                  {165, 115, raster::RGB(255, 255, 0)},
                  {187, 115, raster::RGB(255, 0, 255)},
                  {190, 5, raster::RGB(255, 255, 255)},
                  {0, 0, raster::RGB(255, 255, 255)},
                  {199, 149, raster::RGB(255, 255, 255)},
                  {-1, 0, kBackground},
                  {200, 0, kBackground},
                  {0, -1, kBackground},
                  {0, 151, kBackground}};
    // Probes are offsets from the drawing's top-left. The last four lie just outside it, at -1 and
    // 200 across and -1 and 151 down, and must show the background.
    for (const Probe& p : probes) {
      EXPECT_EQ(At(left + p.x, top + p.y), p.colour) << c.file << " at " << p.x << "," << p.y;
    }
    EXPECT_EQ(End(*player), 0) << c.file;
  }
}

}  // namespace
}  // namespace slidesaver
