// The demo saver's music, made in code: a short tune with chords as a
// standard MIDI file, and a few seconds of chimes as a WAV file, so the demo
// plays both kinds of melody the player knows without borrowing any.
#pragma once

#include <vector>

namespace tools {

// A format 0 MIDI file of about 25 seconds: a melody on piano over broken
// chords, with strings holding the harmony (General MIDI instruments).
std::vector<unsigned char> DemoTuneMidi();

// A mono 16-bit PCM WAV file of about 6 seconds at 22050 Hz: bell-like
// notes rising through a major chord, then the chord ringing out.
std::vector<unsigned char> ChimesWav();

}  // namespace tools
