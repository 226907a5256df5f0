// The SDL2 and SDL2_mixer functions the player calls, looked up in the shared
// libraries when the first melody opens instead of linked into the program.
// The mixer brings some thirty libraries with it (fluidsynth, PulseAudio,
// JACK, the decoders); loading them cost every start about 30 ms of CPU
// before the first picture, and a saver without music never needs them.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace media::sdl {

struct SdlApi {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_RWFromFile) RWFromFile;
  decltype(&::SDL_RWread) RWread;
  decltype(&::SDL_RWseek) RWseek;
  decltype(&::SDL_RWsize) RWsize;
  decltype(&::SDL_RWclose) RWclose;
  decltype(&::Mix_OpenAudio) OpenAudio;
  decltype(&::Mix_CloseAudio) CloseAudio;
  decltype(&::Mix_Quit) Quit;
  decltype(&::Mix_QuerySpec) QuerySpec;
  decltype(&::Mix_HookMusicFinished) HookMusicFinished;
  decltype(&::Mix_SetSoundFonts) SetSoundFonts;
  decltype(&::Mix_LoadMUSType_RW) LoadMUSType_RW;
  decltype(&::Mix_FreeMusic) FreeMusic;
  decltype(&::Mix_PlayMusic) PlayMusic;
  decltype(&::Mix_HaltMusic) HaltMusic;
  decltype(&::Mix_PlayingMusic) PlayingMusic;
};

// The functions, loaded on the first call; later calls return the same table
// or the same failure. nullptr when a library or a function is missing, with
// the reason in *error. Thread-safe; the libraries stay loaded for good.
const SdlApi* LoadSdlApi(std::string* error);

// The table if an earlier call loaded it, without loading anything.
const SdlApi* LoadedSdlApi();

}  // namespace media::sdl
