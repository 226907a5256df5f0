/*
 * Collects the calls the player posts from any thread in a mutex-guarded queue, noting the posting
 * thread and waking the loop, and lets the test run them one at a time on its own thread with the
 * lock released. Each fixture makes a private temporary folder, lets the subclass choose the audio
 * driver, and only then creates its player. Every notification the player raises becomes a report
 * holding the value, the thread, whether a posted call was running and the mixer state. Teardown
 * destroys the player before deleting the folder.
 */
#include "player_fixture.h"

#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace slidesaver::testing {

media::UiPoster UiQueue::Poster() {
  // The lambda captures the queue by pointer, so the queue must outlive every player given this
  // poster.
  return [this](std::function<void()> call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    posters_.push_back(std::this_thread::get_id());
    // Wakes a Loop that is blocked in wait_for so it takes the call at once instead of at the end
    // of its slice.
    ready_.notify_all();
  };
}

std::size_t UiQueue::Queued() {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

std::vector<std::thread::id> UiQueue::Posters() {
  std::lock_guard lock(mutex_);
  return posters_;
}

bool UiQueue::Loop(const std::function<bool()>& done, std::chrono::milliseconds limit, bool run) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    std::unique_lock lock(mutex_);
    // The deadline is checked under the lock on every pass, so a steady stream of posts cannot
    // keep Loop from returning false once `limit` has passed.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Short slices: `done` may watch the mixer, which posts nothing.
    ready_.wait_for(lock, 5ms, [&] { return run && !calls_.empty(); });
    if (!run || calls_.empty()) continue;
    auto call = std::move(calls_.front());
    calls_.pop_front();
    // Unlocking before the call lets the call post further calls, which take the same mutex,
    // without deadlocking.
    lock.unlock();
    // Set only around the call, so a report raised from inside a posted call records fromQueue as
    // true.
    running_ = true;
    call();
    running_ = false;
  }
  return true;
}

bool MusicPlaying() { return media::SdlMusicPlaying(); }

std::string SafeName(std::string name) {
  for (char& c : name) {
    // The cast avoids passing a negative char to isalnum; any byte that is not a letter or digit
    // becomes '_', so "a-b c" gives "a_b_c".
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

Bytes ShortTone() { return SineWav(0.3, 440, 0.5); }
Bytes LongTone() { return SineWav(2.0, 440, 0.5); }
Bytes ThreeNotes() { return NotesMidi({60, 64, 67}); }
Bytes ShortHum() { return HumMp3(12); }

void PlayerTest::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/media-XXXXXX";
  // mkdtemp replaces the XXXXXX in the string's own buffer, so `pattern` holds the created folder
  // afterwards; on failure the ASSERT ends SetUp before a player is made.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  ChooseDriver();
  player_ = NewPlayer();
}

void PlayerTest::TearDown() {
  // Resetting first means the player is gone before the files it was given are removed.
  player_.reset();
  std::filesystem::remove_all(dir_);
}

std::unique_ptr<media::MediaPlayer> PlayerTest::NewPlayer() {
  auto player = media::CreateSdlPlayer(queue_.Poster());
  // Captures the player's own raw pointer, so a second player from NewPlayer reports its own value
  // rather than player_'s.
  player->OnNotify = [this, p = player.get()] {
    reports_.push_back({p->GetNotifyValue(), std::this_thread::get_id(), queue_.Running(), MusicPlaying()});
  };
  return player;
}

std::string PlayerTest::Write(const std::string& name, const Bytes& bytes) {
  const std::string path = dir_ + "/" + name;
  WriteBytes(path, bytes);
  return path;
}

void PlayerTest::Start(const std::string& path, bool notify) {
  player_->SetFileName(path);
  player_->SetNotify(notify);
  player_->Open();
  player_->Play();
}

std::vector<media::NotifyValue> PlayerTest::Values() const {
  std::vector<media::NotifyValue> values;
  for (const Report& r : reports_) values.push_back(r.value);
  return values;
}

bool PlayerTest::RunUntilReports(std::size_t count) {
  return queue_.RunUntil([&] { return reports_.size() >= count; }, patience);
}

}  // namespace slidesaver::testing
