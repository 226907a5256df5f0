/*
 * Carries out the test player's commands as flag changes and logs each one. Open needs an existing
 * file whose extension is not refused, and Play needs an open file; Play arms a report when notify
 * is on and Close disarms it. FinishMelody and Report raise OnNotify synchronously.
 */
#include "platform/media/null/nullplayer.h"

#include <sys/stat.h>

namespace media::null {

void NullPlayer::Open() {
  log.push_back("open " + fileName_);
  struct stat st {};
  const auto dot = fileName_.find_last_of('.');
  // The extension keeps its dot, so it matches entries written as ".xyz".
  const std::string ext = dot == std::string::npos ? std::string() : fileName_.substr(dot);
  if (::stat(fileName_.c_str(), &st) != 0 || refused.count(ext) != 0) {
    throw MediaError("cannot open " + fileName_);
  }
  open_ = true;
}

void NullPlayer::Play() {
  log.push_back("play");
  if (!open_) throw MediaError("nothing is open");
  played.push_back(fileName_);
  playing_ = true;
  reportPending_ = notify_;
}

void NullPlayer::Close() {
  log.push_back("close");
  open_ = playing_ = false;
  reportPending_ = false;  // a closed melody never reports its end
}

bool NullPlayer::FinishMelody() {
  if (!playing_) return false;
  playing_ = false;
  if (!reportPending_) return false;
  reportPending_ = false;
  value_ = NotifyValue::Successful;
  if (OnNotify) OnNotify();
  return true;
}

void NullPlayer::Report(NotifyValue value) {
  value_ = value;
  if (OnNotify) OnNotify();
}

}  // namespace media::null
