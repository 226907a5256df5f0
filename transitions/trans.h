// The transition engine: draws a new picture onto a visible image frame by
// frame, with one of 108 numbered animated effects (0 is a plain copy).
// The effect families behind it live in transitions/families.h.
#pragma once

#include <chrono>
#include <string>

#include "raster/arith.h"
#include "raster/raster.h"

namespace slidesaver {

// What the engine needs from the application between frames. The forms layer
// implements it with the toolkit; tests and tools implement it with fakes.
class TransitionHost {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~TransitionHost() = default;
  virtual void Sleep(int milliseconds) = 0;
  // Lets the image show what was drawn and runs the host's timers and input
  // handlers, which may ask the running transition to stop.
  virtual void ProcessMessages() = 0;
  // A modal message box with only an OK button; returns when it is closed.
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;

  // What clocked transitions are timed by.
  virtual Clock::time_point Now() { return Clock::now(); }
  virtual void WaitUntil(Clock::time_point when);
  // Called before a wait for the moment a drawn frame is due: the host may
  // get it ready to show then (a full screen's copy would delay it).
  virtual void PrepareFrame() {}
  // How often the screen showing the image refreshes.
  virtual Clock::duration RefreshPeriod() { return std::chrono::microseconds(16667); }
};

// How a transition's frames follow each other in time.
struct Pacing {
  // Every frame is shown, with a sleep of `milliseconds` after each: the
  // configuration panel's preview and the tools' off-screen drawing.
  static Pacing Delay(int milliseconds) { return {milliseconds, false}; }
  // The slideshow's: N steps last N x 4096 / W milliseconds (as long as
  // they would take on a 1024-pixel-wide screen at 250 steps a second), on
  // any machine and at any size. The screen is updated at most once a
  // refresh with the frame due then; frames between are drawn only as far
  // as a later frame needs them.
  static Pacing Clock() { return {0, true}; }

  int delay = 0;
  bool clocked = false;
};

// The engine as one window uses it: one transition at a time, whether one
// is running, and the request that ends it early. The host's handlers ask
// and request while the transition processes messages.
class TransitionRun {
 public:
  explicit TransitionRun(TransitionHost& host) : host_(host) {}
  TransitionRun(const TransitionRun&) = delete;
  TransitionRun& operator=(const TransitionRun&) = delete;

  // True exactly while PlayTransition runs.
  bool Busy() const { return busy_; }
  // Asks the running transition to stop at its next frame. A request made
  // before a transition starts has no effect on it; one made during it
  // stays readable after it returned, so the caller learns it was cut short.
  void Abort() { abort_ = true; }
  bool Aborted() const { return abort_; }
  // The step count of the running (or the last) transition.
  int Steps() const { return steps_; }
  TransitionHost& Host() const { return host_; }

 private:
  friend class RunScope;
  TransitionHost& host_;
  int steps_ = 64;
  bool abort_ = false;
  bool busy_ = false;
};

// Draws picture onto image (at the image's size) with the given effect and
// step count, and ends with the complete picture on image. An effect below 0
// or above 108 picks one of 1..108 at random. Never throws: a failure inside
// an effect leaves what it drew.
void PlayTransition(TransitionRun& run, raster::Canvas& image, const raster::Bitmap& picture, int effect,
                    Pacing pacing, int steps);

// How long a clocked transition of `steps` steps lasts on an image `width`
// pixels wide.
std::chrono::nanoseconds ClockedDuration(int steps, int width);

// The effect PlayTransition runs for a number: the number itself within
// 0..108, otherwise one of 1..108 drawn from g (0 is never drawn).
int ResolveEffect(int effect, raster::RandomGenerator& g);

// The ten families the effect numbers are routed to.
enum class EffectFamily {
  PlainCopy,
  Slide,
  Unfold,
  FallingLine,
  BoxOut,
  BoxIn,
  Ellipse,
  Region,
  RandomShape,
  Sweep
};

inline constexpr int kLastEffect = 108;

// One effect number as the engine routes it.
struct EffectInfo {
  int effect = 0;
  EffectFamily family = EffectFamily::PlainCopy;
  const char* familyName = "";  // English, for tools and benchmarks
  // Counted from 1 within the family; 0 for the families of one effect.
  int kind = 0;
};

// Effects 0..108; throws std::out_of_range for any other number.
const EffectInfo& DescribeEffect(int effect);

}  // namespace slidesaver
