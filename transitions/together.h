// Several transitions at once, one on each monitor's image, all started
// together and run on the clock with the same effect. The effect families
// draw in loops that pause between frames; each transition runs its loop
// on a thread of its own, but only one thread runs at any moment, handing
// control back at every pause. The calling thread then presents and
// handles messages once for all of them, so every monitor shows the frame
// due at each refresh, and input stops them all.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "raster/raster.h"
#include "transitions/trans.h"

namespace slidesaver {

class TransitionGroup {
 public:
  struct Job {
    raster::Canvas* image = nullptr;
    const raster::Bitmap* picture = nullptr;
    int steps = 0;
  };

  // host: the one the calling thread presents, waits and handles messages
  // with.
  explicit TransitionGroup(TransitionHost& host);
  ~TransitionGroup();
  TransitionGroup(const TransitionGroup&) = delete;
  TransitionGroup& operator=(const TransitionGroup&) = delete;

  // True exactly while Play runs.
  bool Busy() const { return busy_; }
  // Asks every running transition to stop at its next frame; like
  // TransitionRun::Abort, readable after Play has returned.
  void Abort();
  bool Aborted() const { return aborted_; }

  // Draws each job's picture onto its image, with effect (resolved first,
  // so that every image gets the same one) and pacing; returns when all
  // have ended, each with its complete picture. Never throws.
  void Play(std::span<const Job> jobs, int effect, Pacing pacing);

 private:
  class Member;

  TransitionHost& host_;
  std::vector<std::unique_ptr<Member>> members_;
  bool busy_ = false;
  bool aborted_ = false;
};

}  // namespace slidesaver
