// The media player: plays one melody file at a time and reports its end,
// the way the saver's media-player component does over the system's
// media-control interface. Backends: sdl/ (SDL2_mixer), mci/ (that
// interface itself, on Windows), null/ for tests.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace media {

// A file that cannot be opened or played.
struct MediaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The outcome of the command a completion report belongs to.
enum class NotifyValue { Successful, Superseded, Aborted, Failure };

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // The file the next Open opens; its extension chooses the decoder.
  virtual void SetFileName(const std::string& path) = 0;
  // Opens the device for the file; throws MediaError when it cannot.
  virtual void Open() = 0;
  // Plays from the beginning. When Notify is on, a completion report follows
  // when the melody has played to its end (Successful), or when a later
  // command cuts it short (Superseded or Aborted).
  virtual void Play() = 0;
  // Stops and closes; nothing happens when nothing is open. Closing never
  // produces a Successful report.
  virtual void Close() = 0;

  // Whether the commands from now on ask for a completion report; off at
  // first.
  virtual void SetNotify(bool notify) = 0;
  virtual bool Notify() const = 0;
  // The outcome of the command whose report arrived last.
  virtual NotifyValue GetNotifyValue() const = 0;

  // Raised on the user-interface thread when a requested report arrives.
  std::function<void()> OnNotify;
};

// Runs a call on the user-interface thread (forms::Application::Post).
using UiPoster = std::function<void(std::function<void()>)>;

}  // namespace media
