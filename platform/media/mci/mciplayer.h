// The media player over Windows' media-control interface: the device is
// chosen by the file's extension (waveaudio for wav, sequencer for mid,
// midi and rmi, mpegvideo for mp3 where the system has its decoder), play
// asks for MM_MCINOTIFY when Notify is on, and the report arrives at a
// hidden window of the player's own, on the user-interface thread, from the
// application's message loop.
//
// Reports carry MCI's own outcome: Successful when the melody ran to its
// end, Superseded or Aborted when a later command cut it short, Failure
// when the device gave up. A Successful report for a device closed since
// is dropped, so a melody that is gone never counts as finished; none
// arrives once the player is destroyed.
#pragma once

#include <memory>

#include "platform/media/player.h"

namespace media {

// Must be called on the user-interface thread, whose message loop delivers
// the reports.
std::unique_ptr<MediaPlayer> CreateMciPlayer();

}  // namespace media
