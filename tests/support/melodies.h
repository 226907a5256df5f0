// Short melodies made in code for the tests that play music, one per format
// the player plays and we can write honestly: WAV, standard MIDI and MP3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace slidesaver::testing {

using Bytes = std::vector<std::uint8_t>;

// 16-bit mono PCM at 44100 Hz: a sine of `hertz` whose peak is `peak` of
// full scale.
Bytes SineWav(double seconds, double hertz, double peak);

// A format 0 standard MIDI file: organ notes (sustained, so clearly audible)
// one after another, each an eighth of a second long.
Bytes NotesMidi(const std::vector<int>& keys);

// MPEG-1 Layer III, 44100 Hz mono, 128 kbit/s, `frames` frames of 1152
// samples. Every granule holds one spectral line (line 20, near 780 Hz) at
// value 1; the rest is zero, so the whole file is a steady hum.
Bytes HumMp3(int frames);

}  // namespace slidesaver::testing
