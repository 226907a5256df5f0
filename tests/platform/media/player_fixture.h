// The media player tests' fixture: an SDL player posting into a queue that
// the test drains itself, the reports it raised, and a private folder.
//
// SDL takes its audio driver from the environment when the player first
// opens the device, so each fixture sets SDL_AUDIODRIVER before it makes its
// player. ctest runs every test in a process of its own; the player also
// shuts SDL audio down when it goes, so one process running the whole
// program works too.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/package/fixtures.h"
#include "tests/support/melodies.h"
#include "platform/media/sdl/sdlplayer.h"

namespace slidesaver::testing {

using namespace std::chrono_literals;

// How long a test waits for something that should come; only a failing test
// waits this long.
inline constexpr std::chrono::milliseconds patience = 10s;
// How long a test listens for a report that must not come.
inline constexpr std::chrono::milliseconds listen = 300ms;

// The user-interface thread's queue: the player posts into it from any
// thread, the test runs the calls on its own thread.
class UiQueue {
 public:
  media::UiPoster Poster();
  // Runs queued calls here until `done` holds or `limit` has passed.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return Loop(done, limit, true);
  }
  // Waits, running nothing, until `done` holds or `limit` has passed.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return Loop(done, limit, false);
  }
  // Runs whatever comes within `limit`.
  void RunFor(std::chrono::milliseconds limit) {
    RunUntil([] { return false; }, limit);
  }

  std::size_t Queued();
  // The thread of every post so far.
  std::vector<std::thread::id> Posters();
  // Whether a posted call is running now.
  bool Running() const { return running_; }

 private:
  bool Loop(const std::function<bool()>& done, std::chrono::milliseconds limit, bool run);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
  std::vector<std::thread::id> posters_;
  bool running_ = false;
};

struct Report {
  media::NotifyValue value;
  std::thread::id thread;
  bool fromQueue;     // raised while the queue ran a posted call
  bool musicPlaying;  // the mixer was still playing when it came
};

bool MusicPlaying();

// Test names from file names: "Notes.Midi" -> "Notes_Midi".
std::string SafeName(std::string name);

Bytes ShortTone();   // 0.3 s WAV
Bytes LongTone();    // 2 s WAV
Bytes ThreeNotes();  // 0.4 s MIDI; fluidsynth lets it ring out some 2.5 s more
Bytes ShortHum();    // 0.31 s MP3

class PlayerTest : public ::testing::Test {
 protected:
  // Sets the audio driver and its settings before the player exists.
  virtual void ChooseDriver() = 0;

  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<media::MediaPlayer> NewPlayer();
  std::string Write(const std::string& name, const Bytes& bytes);
  // Open and Play `path` with the notify request `notify`.
  void Start(const std::string& path, bool notify);
  std::vector<media::NotifyValue> Values() const;
  // Runs the queue until `count` reports have come.
  bool RunUntilReports(std::size_t count);

  std::string dir_;
  UiQueue queue_;
  std::unique_ptr<media::MediaPlayer> player_;
  std::vector<Report> reports_;
  const std::thread::id uiThread_ = std::this_thread::get_id();
};

}  // namespace slidesaver::testing
