// The media player over SDL2_mixer.
//
// Threads: everything here runs on the user-interface thread except
// MusicFinished, which SDL_mixer calls on its audio thread when a melody ends
// (and on our own thread inside Mix_HaltMusic). It may not call SDL_mixer
// and must not touch the player's state, so it only posts a report naming
// the melody's generation; the report is judged on the user-interface thread,
// where a melody closed or replaced since then has a newer generation. A
// MIDI melody's end comes the same way from an alarm thread of its own.
#include "platform/media/sdl/sdlplayer.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/midilength.h"
#include "platform/media/sdl/sdlapi.h"

namespace media {
namespace {

class SdlPlayer;

// What MusicFinished may see. Its function has no context argument, and the
// music stream is process-wide anyway, so this is process-wide too.
std::mutex hookMutex;
SdlPlayer* hookOwner = nullptr;    // the player holding the audio device
std::uint64_t hookGeneration = 0;  // the playing melody whose end is wanted; 0 none

void SDLCALL MusicFinished();

// General MIDI sound fonts for MIDI, best first: Debian's alternatives name
// the one the system prefers, TimGM6mb is the small one Debian recommends
// with SDL_mixer. Debian's fluidsynth would find default-GM.sf3 by itself;
// naming a font keeps MIDI playing where only an sf2 is installed. The
// user's SDL_SOUNDFONTS wins over all of them.
constexpr std::array soundFonts{
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// The decoder is chosen by the file's extension, as the media-control
// interface chooses its device, and the file must start the way that format
// does: a stray file must not reach a decoder that guesses (fluidsynth takes
// any bytes as MIDI and "plays" them at once; SDL_mixer's own guess ends in
// the MOD decoder).
struct Format {
  const char* extension;
  Mix_MusicType type;
  bool (*looksRight)(const unsigned char* head, std::size_t got, Sint64 fileSize);
};

bool StartsWith(const unsigned char* head, std::size_t got, std::size_t at, const char* text) {
  const std::string want(text);
  return got >= at + want.size() && std::equal(want.begin(), want.end(), head + at);
}

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

bool LooksLikeWave(const unsigned char* h, std::size_t got, Sint64) {
  return StartsWith(h, got, 0, "RIFF") && StartsWith(h, got, 8, "WAVE");
}
// fluidsynth parses a MIDI file only when it starts playing, and a file it
// cannot parse just ends at once; so the header chunk must be complete and
// sensible and the first track must fit in the file.
bool LooksLikeMidi(const unsigned char* h, std::size_t got, Sint64 fileSize) {
  return StartsWith(h, got, 0, "MThd") && got >= 22 && BigEndian(h + 4, 4) == 6 && BigEndian(h + 8, 2) <= 2 &&
         BigEndian(h + 10, 2) >= 1 && BigEndian(h + 12, 2) != 0 && StartsWith(h, got, 14, "MTrk") &&
         22 + Sint64{BigEndian(h + 18, 4)} <= fileSize;
}
bool LooksLikeOgg(const unsigned char* h, std::size_t got, Sint64) { return StartsWith(h, got, 0, "OggS"); }
bool LooksLikeMp3(const unsigned char* h, std::size_t got, Sint64) {
  // An ID3v2 tag, or the 11-bit sync of the first frame.
  return StartsWith(h, got, 0, "ID3") || (got >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0);
}

constexpr std::array formats{
    Format{"wav", MUS_WAV, LooksLikeWave},  Format{"mid", MUS_MID, LooksLikeMidi},
    Format{"midi", MUS_MID, LooksLikeMidi}, Format{"mp3", MUS_MP3, LooksLikeMp3},
    Format{"ogg", MUS_OGG, LooksLikeOgg},
};

const Format* FormatOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const std::string ext = path.substr(dot + 1);
  for (const Format& f : formats) {
    if (strcasecmp(ext.c_str(), f.extension) == 0) return &f;
  }
  return nullptr;
}

// Calls a function at a moment unless cancelled first, on a thread of its
// own.
class Alarm {
 public:
  ~Alarm() { Cancel(); }
  void Set(std::chrono::steady_clock::time_point at, std::function<void()> ring) {
    Cancel();
    thread_ = std::jthread([at, ring = std::move(ring)](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      wake.wait_until(lock, stop, at, [] { return false; });
      if (!stop.stop_requested()) ring();
    });
  }
  void Cancel() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
  }

 private:
  std::jthread thread_;
};

class SdlPlayer final : public MediaPlayer {
 public:
  explicit SdlPlayer(UiPoster post) : post_(std::move(post)) {}
  ~SdlPlayer() override;

  void SetFileName(const std::string& path) override { fileName_ = path; }
  void Open() override;
  void Play() override;
  void Close() override;
  void SetNotify(bool notify) override { notify_ = notify; }
  bool Notify() const override { return notify_; }
  NotifyValue GetNotifyValue() const override { return notifyValue_; }

  // Any thread: queues a report for the user-interface thread. A posted call
  // holds the player only weakly, so one still queued when the player is
  // gone does nothing.
  void PostReport(std::uint64_t generation, NotifyValue value) const {
    post_([player = std::weak_ptr<SdlPlayer*>(self_), generation, value] {
      if (const auto alive = player.lock()) (*alive)->Deliver(generation, value);
    });
  }

 private:
  void Deliver(std::uint64_t generation, NotifyValue value);
  void OpenAudio();
  void CloseAudio();
  // A Play that asked for a report is cut short by `value`'s command.
  void CutShort(NotifyValue value);

  UiPoster post_;
  // A MIDI melody ends with its last event, as the media-control interface
  // reports it: fluidsynth reports its end only when every voice has died
  // away, seconds of silence later.
  std::optional<double> midiSeconds_;
  Alarm midiEnd_;
  // The last MIDI melody closed, kept with its file's bytes: each load
  // reads the whole sound font again, a pause a looped melody (or one that
  // comes back after a WAV) would make every time round.
  Mix_Music* keptMidi_ = nullptr;
  std::vector<unsigned char> keptMidiBytes_, midiBytes_;
  std::shared_ptr<SdlPlayer*> self_ = std::make_shared<SdlPlayer*>(this);
  std::string fileName_;
  const sdl::SdlApi* sdl_ = nullptr;  // set by the first OpenAudio that finds the libraries
  Mix_Music* music_ = nullptr;
  bool audioOpen_ = false;
  bool audioFailed_ = false;  // remembered: probing a missing device can be slow
  bool notify_ = false;
  bool reportPending_ = false;    // the last Play asked for a report not yet given
  std::uint64_t generation_ = 0;  // bumped by every Play and Close
  NotifyValue notifyValue_ = NotifyValue::Successful;
};

void SDLCALL MusicFinished() {
  std::lock_guard lock(hookMutex);
  if (hookOwner != nullptr && hookGeneration != 0) {
    hookOwner->PostReport(std::exchange(hookGeneration, 0), NotifyValue::Successful);
  }
}

SdlPlayer::~SdlPlayer() {
  midiEnd_.Cancel();
  if (audioOpen_) CloseAudio();
}

void SdlPlayer::OpenAudio() {
  if (audioOpen_) return;
  if (audioFailed_) throw MediaError("no audio device");
  {
    std::lock_guard lock(hookMutex);
    if (hookOwner != nullptr) throw MediaError("another player holds the audio device");
    hookOwner = this;
  }
  std::string error;
  sdl_ = sdl::LoadSdlApi(&error);  // on failure, error names the missing library
  if (sdl_ == nullptr) {
  } else if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = sdl_->GetError();
  } else if (sdl_->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    error = sdl_->GetError();
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (!error.empty()) {
    std::lock_guard lock(hookMutex);
    hookOwner = nullptr;
    audioFailed_ = true;
    std::fprintf(stderr, "slidesaver: no audio device (%s); the saver runs silent\n", error.c_str());
    throw MediaError("no audio device: " + error);
  }
  audioOpen_ = true;
  sdl_->HookMusicFinished(MusicFinished);
  const char* chosen = std::getenv("SDL_SOUNDFONTS");
  if (chosen == nullptr || *chosen == '\0') {
    for (const char* font : soundFonts) {
      if (::access(font, R_OK) == 0) {
        sdl_->SetSoundFonts(font);
        break;
      }
    }
  }
}

void SdlPlayer::CloseAudio() {
  {
    std::lock_guard lock(hookMutex);
    hookOwner = nullptr;
    hookGeneration = 0;
  }
  if (music_ != nullptr) {
    sdl_->HaltMusic();
    sdl_->FreeMusic(music_);
    music_ = nullptr;
  }
  if (keptMidi_ != nullptr) sdl_->FreeMusic(std::exchange(keptMidi_, nullptr));
  sdl_->HookMusicFinished(nullptr);
  sdl_->CloseAudio();
  sdl_->Quit();
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  audioOpen_ = false;
}

void SdlPlayer::Open() {
  Close();
  OpenAudio();
  const Format* format = FormatOf(fileName_);
  if (format == nullptr) throw MediaError("no player for " + fileName_);
  SDL_RWops* file = sdl_->RWFromFile(fileName_.c_str(), "rb");
  if (file == nullptr) throw MediaError("cannot open " + fileName_ + ": " + sdl_->GetError());
  std::array<unsigned char, 22> head{};
  const std::size_t got = sdl_->RWread(file, head.data(), 1, head.size());
  if (!format->looksRight(head.data(), got, sdl_->RWsize(file)) || sdl_->RWseek(file, 0, RW_SEEK_SET) != 0) {
    sdl_->RWclose(file);
    throw MediaError(fileName_ + " is no " + format->extension + " file");
  }
  midiBytes_.clear();
  if (format->type == MUS_MID) {
    std::ifstream in(fileName_, std::ios::binary);
    midiBytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  midiSeconds_ = format->type == MUS_MID ? MidiSeconds(midiBytes_) : std::nullopt;
  if (keptMidi_ != nullptr && format->type == MUS_MID && midiBytes_ == keptMidiBytes_) {
    sdl_->RWclose(file);
    music_ = std::exchange(keptMidi_, nullptr);
    return;
  }
  // Another MIDI melody takes the kept one's place; a melody of another
  // format leaves it for the MIDI melody that may come back after it.
  if (keptMidi_ != nullptr && format->type == MUS_MID) sdl_->FreeMusic(std::exchange(keptMidi_, nullptr));
  // Frees `file` whether it succeeds or not.
  music_ = sdl_->LoadMUSType_RW(file, format->type, SDL_TRUE);
  if (music_ == nullptr) throw MediaError("cannot open " + fileName_ + ": " + sdl_->GetError());
}

void SdlPlayer::Play() {
  if (music_ == nullptr) throw MediaError("nothing is open");
  CutShort(NotifyValue::Superseded);
  midiEnd_.Cancel();
  // Halt first with no report wanted, so that neither the old melody's end
  // nor the halt is taken for the new melody's end.
  {
    std::lock_guard lock(hookMutex);
    hookGeneration = 0;
  }
  sdl_->HaltMusic();
  ++generation_;
  reportPending_ = notify_;
  {
    std::lock_guard lock(hookMutex);
    hookGeneration = notify_ ? generation_ : 0;
  }
  if (sdl_->PlayMusic(music_, 1) != 0) {
    {
      std::lock_guard lock(hookMutex);
      hookGeneration = 0;
    }
    reportPending_ = false;
    throw MediaError("cannot play " + fileName_ + ": " + sdl_->GetError());
  }
  if (notify_ && midiSeconds_) {
    const auto at = std::chrono::steady_clock::now() +
                    std::chrono::microseconds(static_cast<std::int64_t>(*midiSeconds_ * 1e6));
    midiEnd_.Set(at, [generation = generation_] {
      std::lock_guard lock(hookMutex);
      if (hookOwner != nullptr && hookGeneration == generation) {
        hookOwner->PostReport(std::exchange(hookGeneration, 0), NotifyValue::Successful);
      }
    });
  }
}

void SdlPlayer::Close() {
  if (music_ == nullptr) return;
  midiEnd_.Cancel();
  {
    std::lock_guard lock(hookMutex);
    hookGeneration = 0;
  }
  sdl_->HaltMusic();
  if (!midiBytes_.empty()) {
    // Its synthesiser has read the whole file; nothing depends on the file.
    if (keptMidi_ != nullptr) sdl_->FreeMusic(keptMidi_);
    keptMidi_ = music_;
    keptMidiBytes_ = std::move(midiBytes_);
    midiBytes_.clear();
  } else {
    sdl_->FreeMusic(music_);
  }
  music_ = nullptr;
  ++generation_;  // a report still queued for the closed melody is now stale
  CutShort(NotifyValue::Aborted);
}

void SdlPlayer::CutShort(NotifyValue value) {
  if (!reportPending_) return;
  reportPending_ = false;
  // Only the interrupting command's own notify request asks for this report;
  // posted, not raised here, so that the handler never runs inside a command.
  if (notify_) PostReport(0, value);
}

void SdlPlayer::Deliver(std::uint64_t generation, NotifyValue value) {
  if (value == NotifyValue::Successful) {
    if (generation != generation_ || !reportPending_) return;  // closed or replaced meanwhile
    reportPending_ = false;
  }
  notifyValue_ = value;
  const auto handler = OnNotify;  // the handler may replace OnNotify
  if (handler) handler();
}

}  // namespace

std::unique_ptr<MediaPlayer> CreateSdlPlayer(UiPoster post) {
  return std::make_unique<SdlPlayer>(std::move(post));
}

bool SdlMusicPlaying() {
  const sdl::SdlApi* api = sdl::LoadedSdlApi();
  return api != nullptr && api->PlayingMusic() != 0;
}

bool SdlDeviceTakesSigned16() {
  const sdl::SdlApi* api = sdl::LoadedSdlApi();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  return api != nullptr && api->QuerySpec(&rate, &format, &channels) != 0 && format == AUDIO_S16SYS;
}

}  // namespace media
