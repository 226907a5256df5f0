// The media player over SDL2_mixer: plays one WAV, MIDI, MP3 or OGG melody at
// a time and reports its end on the user-interface thread.
//
// The audio device is opened by the first Open and released with the player.
// A machine without one is no error: the first Open logs one line to stderr
// and every Open throws MediaError, which the caller takes for silence.
// SDL's own environment (SDL_AUDIODRIVER, SDL_DISKAUDIOFILE, ...) is left to
// the user. MIDI is synthesised with the system's General MIDI sound font
// unless SDL_SOUNDFONTS names another.
//
// Reports: a Play made with Notify on gets one report at most, always
// through `post`: Successful when the melody has played to its end; Aborted
// when Close (or Open of the next file) stops it first, Superseded when
// another Play restarts it, these two only when Notify is on at that later
// command. A report still queued for a melody closed or restarted since never
// arrives as Successful, and none arrives once the player is destroyed.
//
// The extension picks the decoder: wav, mid or midi, mp3, ogg, in any case;
// a file must also start the way its format does.
//
// SDL_mixer has one music stream per process, so one player at a time may
// hold the audio device; Open of a second one throws MediaError.
#pragma once

#include <memory>

#include "platform/media/player.h"

namespace media {

// `post` carries completion reports from SDL's audio thread to the
// user-interface thread; it must accept calls from any thread.
std::unique_ptr<MediaPlayer> CreateSdlPlayer(UiPoster post);

// What the backend's own tests look at, without the library's header:
// whether the mixer is playing music, and whether the open device takes
// native-endian signed 16-bit samples (false when none is open).
bool SdlMusicPlaying();
bool SdlDeviceTakesSigned16();

}  // namespace media
