// A media player without sound, for tests of the layers above: it records
// every command, refuses files the test names, and reports a melody's end
// when the test says so.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/media/player.h"

namespace media::null {

class NullPlayer final : public MediaPlayer {
 public:
  void SetFileName(const std::string& path) override { fileName_ = path; }
  // Throws for a missing file or one whose extension is in `refused`.
  void Open() override;
  void Play() override;
  void Close() override;
  void SetNotify(bool notify) override { notify_ = notify; }
  bool Notify() const override { return notify_; }
  NotifyValue GetNotifyValue() const override { return value_; }

  // The melody playing reaches its end: a Successful report when its Play
  // asked for one. Returns whether a report was raised.
  bool FinishMelody();
  // A report with another outcome, as a system may send.
  void Report(NotifyValue value);

  bool Playing() const { return playing_; }
  const std::string& FileName() const { return fileName_; }

  std::vector<std::string> log;     // "open <path>", "play", "close"
  std::vector<std::string> played;  // the file of every Play
  std::set<std::string> refused;    // extensions such as ".xyz"

 private:
  std::string fileName_;
  bool open_ = false;
  bool playing_ = false;
  bool notify_ = false;
  bool reportPending_ = false;
  NotifyValue value_ = NotifyValue::Successful;
};

}  // namespace media::null
