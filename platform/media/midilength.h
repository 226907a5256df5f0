// When a standard MIDI file's last event comes. A MIDI melody ends there, as
// the Windows media-control interface reports it, not when its last note
// has died away: the player's music and the video's soundtrack both end it
// at this moment, so that a looped melody starts again at once.
#pragma once

#include <optional>
#include <vector>

namespace media {

// Seconds from the start to the last event of the longest track, through
// the tempo changes; nothing for a file that does not parse.
std::optional<double> MidiSeconds(const std::vector<unsigned char>& bytes);

}  // namespace media
