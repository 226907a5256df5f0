/*
 * Loads SDL2 and SDL2_mixer with dlopen once per process and fills one function table from them.
 * Load runs under a once flag, so every caller of LoadSdlApi sees the same outcome. The table is
 * published through an atomic pointer only when every symbol has resolved, and LoadedSdlApi reads
 * that pointer without loading anything. On failure the reason stays in a static string, taken
 * from the loader's message or naming the first missing symbol.
 */
#include "platform/media/sdl/sdlapi.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace media::sdl {
namespace {

// The sonames of the SDL 2 ABI, which every 2.x release keeps.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

std::once_flag once;
SdlApi api;
// Stays null after a failed load. The release store at the end of Load pairs with the acquire load
// in LoadedSdlApi, so a reader that sees the pointer also sees a filled table.
std::atomic<const SdlApi*> loaded{nullptr};
std::string failure;

template <typename Fn>
bool Resolve(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (fn == nullptr) failure = std::string("no ") + name + " in the SDL libraries";
  return fn != nullptr;
}

void Load() {
  // The mixer first: it loads SDL itself, and the second dlopen only finds it.
  void* mixer = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
  void* sdl = mixer ? dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (sdl == nullptr) {
    const char* why = dlerror();
    failure = why ? why : "cannot load SDL2_mixer";
    return;
  }
  // The && chain stops at the first missing symbol, so failure names that one.
  const bool complete =
      Resolve(sdl, "SDL_InitSubSystem", api.InitSubSystem) &&
      Resolve(sdl, "SDL_QuitSubSystem", api.QuitSubSystem) && Resolve(sdl, "SDL_GetError", api.GetError) &&
      Resolve(sdl, "SDL_RWFromFile", api.RWFromFile) && Resolve(sdl, "SDL_RWread", api.RWread) &&
      Resolve(sdl, "SDL_RWseek", api.RWseek) && Resolve(sdl, "SDL_RWsize", api.RWsize) &&
      Resolve(sdl, "SDL_RWclose", api.RWclose) && Resolve(mixer, "Mix_OpenAudio", api.OpenAudio) &&
      Resolve(mixer, "Mix_CloseAudio", api.CloseAudio) && Resolve(mixer, "Mix_Quit", api.Quit) &&
      Resolve(mixer, "Mix_QuerySpec", api.QuerySpec) &&
      Resolve(mixer, "Mix_HookMusicFinished", api.HookMusicFinished) &&
      Resolve(mixer, "Mix_SetSoundFonts", api.SetSoundFonts) &&
      Resolve(mixer, "Mix_LoadMUSType_RW", api.LoadMUSType_RW) &&
      Resolve(mixer, "Mix_FreeMusic", api.FreeMusic) && Resolve(mixer, "Mix_PlayMusic", api.PlayMusic) &&
      Resolve(mixer, "Mix_HaltMusic", api.HaltMusic) && Resolve(mixer, "Mix_PlayingMusic", api.PlayingMusic);
  if (complete) loaded.store(&api, std::memory_order_release);
}

}  // namespace

const SdlApi* LoadSdlApi(std::string* error) {
  std::call_once(once, Load);
  const SdlApi* result = LoadedSdlApi();
  if (result == nullptr && error != nullptr) *error = failure;
  return result;
}

const SdlApi* LoadedSdlApi() { return loaded.load(std::memory_order_acquire); }

}  // namespace media::sdl
