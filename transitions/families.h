// Inside the engine: the frames of one running transition as the effect
// families see them, the families themselves, and the arithmetic they share.
// Only transitions/ and its tests include this header.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "raster/raster.h"
#include "transitions/trans.h"

namespace slidesaver {

// An arithmetic fault inside an effect (a division by zero, say). It never
// leaves PlayTransition.
struct TransitionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Divisions that fail the way the effects expect instead of trapping.
double FDiv(double a, double b);  // throws TransitionFailure when b == 0
int IDiv(int a, int b);           // truncating; throws when b == 0

// What PlayTransition does around a family: the stop request cleared, the
// run busy until the scope ends, its step count set. Tests and benchmarks
// run a family alone inside one.
class RunScope {
 public:
  RunScope(TransitionRun& run, int steps) : run_(run) {
    run_.abort_ = false;
    run_.busy_ = true;
    run_.steps_ = steps;
  }
  ~RunScope() { run_.busy_ = false; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  TransitionRun& run_;
};

// The frames of one transition: its step count, the stop request, and the
// pause after each frame, which either sleeps the delay and processes
// messages, or (clocked) shows the frame when it is due.
class Frames {
 public:
  // image width: what a clocked transition's length is reckoned from.
  Frames(TransitionRun& run, Pacing pacing, int imageWidth);

  int Steps() const { return run_.Steps(); }
  bool Aborted() const { return run_.Aborted(); }
  TransitionHost& Host() const { return run_.Host(); }
  bool Clocked() const { return pacing_.clocked; }

  // How many frames the family will draw, told before the first: a clocked
  // transition spreads them over its length. A frame that will not be shown
  // may be drawn only as far as later frames need it; once a whole refresh
  // goes by without an update, the frame in hand is shown (drawn whole).
  void Plan(std::int64_t count);
  // Whether the frame about to be drawn will reach the screen; always with
  // a delay. Asked before drawing, by a family that draws hidden frames
  // differently.
  bool Shown();
  // After a frame.
  void Pause();
  // After a frame, with one more sleep after the delay (the big random
  // ellipses' pause between pieces); a clocked transition keeps its own
  // time instead.
  void PauseWithExtraSleep(int milliseconds);
  // The last frame, which the family follows with no pause.
  void EndWithoutPause();
  // After the final full copy: a clocked transition shows the complete
  // picture at the time of its last frame. Nothing with a delay, nor for a
  // family that planned no frames (the plain copy).
  void Finish();

  // For tests: the frames drawn so far, and those planned (-1 before Plan).
  std::int64_t Drawn() const { return drawn_; }
  std::int64_t Planned() const { return planned_; }

 private:
  using Clock = TransitionHost::Clock;
  // Refresh slot j starts at start_ + j * period_.
  std::int64_t SlotAt(Clock::time_point t) const;
  double DueTime(std::int64_t frame) const;         // nanoseconds after start_
  std::int64_t DueBy(double nanoseconds) const;     // frames due by then
  std::int64_t SlotFrom(double nanoseconds) const;  // the first slot at or after
  bool Decide(std::int64_t frame);
  void ShowAtSlot(std::int64_t slot);

  TransitionRun& run_;
  Pacing pacing_;
  Clock::time_point start_;
  std::chrono::nanoseconds length_{0};
  std::chrono::nanoseconds period_{0};
  std::int64_t planned_ = -1;
  std::int64_t drawn_ = 0;
  std::int64_t decided_ = 0;  // the frame shown_ was decided for
  bool shown_ = true;
  std::int64_t lastSlot_ = 0;       // of the last update; slot 0 is the start, the old picture's
  Clock::time_point lastShownEnd_;  // when the last update was done
};

// The family of an effect number 0..108 alone, as the effect table routes
// it: no reseeding, no flags, no guard and no final full copy.
// PlayTransition wraps it; tests and benchmarks call it.
void RunEffectFamily(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int effect);

// The families drawn by a routine, called with W and H of the image and,
// where a family has several effects, the kind. The strip families (slide,
// unfold) are drawn from their set-up rows instead (transitions/strips.h).
void PlainCopy(raster::Canvas& image, const raster::Canvas& source, int w, int h);
void FallingLineEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                       int kind);
void BoxOutEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h);
void BoxInEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h);
void EllipseEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                   int kind);
void RegionEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                  int kind);
void RandomShapeEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                       int kind);
void SweepEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind);

}  // namespace slidesaver
