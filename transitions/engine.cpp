// PlayTransition: reseeds Random, routes the effect number to its family,
// absorbs every failure and ends with the complete new picture; and the
// pause between frames, by a delay or by the clock.
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <thread>

#include "raster/arith.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver {

namespace {

using std::chrono::nanoseconds;

// A refresh faster than 1000 Hz or slower than 10 Hz is a wrong report.
constexpr nanoseconds kShortestPeriod = std::chrono::milliseconds(1);
constexpr nanoseconds kLongestPeriod = std::chrono::milliseconds(100);

}  // namespace

void TransitionHost::WaitUntil(Clock::time_point when) { std::this_thread::sleep_until(when); }

nanoseconds ClockedDuration(int steps, int width) {
  if (steps <= 0 || width <= 0) return nanoseconds(0);
  // At most 2^31 * 4096e6, which a signed 64-bit count holds.
  return nanoseconds(static_cast<std::int64_t>(steps) * 4'096'000'000 / width);
}

Frames::Frames(TransitionRun& run, Pacing pacing, int imageWidth) : run_(run), pacing_(pacing) {
  if (!pacing_.clocked) return;
  start_ = lastShownEnd_ = Host().Now();
  length_ = ClockedDuration(Steps(), imageWidth);
  period_ = std::clamp<nanoseconds>(Host().RefreshPeriod(), kShortestPeriod, kLongestPeriod);
}

void Frames::Plan(std::int64_t count) { planned_ = std::max<std::int64_t>(0, count); }

std::int64_t Frames::SlotAt(Clock::time_point t) const { return (t - start_) / period_; }

double Frames::DueTime(std::int64_t frame) const {
  if (planned_ <= 0) return 0;
  return static_cast<double>(length_.count()) * static_cast<double>(frame) / static_cast<double>(planned_);
}

std::int64_t Frames::DueBy(double nanoseconds) const {
  if (length_.count() == 0) return planned_;
  return static_cast<std::int64_t>(
      std::floor(nanoseconds * static_cast<double>(planned_) / static_cast<double>(length_.count())));
}

std::int64_t Frames::SlotFrom(double nanoseconds) const {
  return static_cast<std::int64_t>(std::ceil(nanoseconds / static_cast<double>(period_.count())));
}

bool Frames::Decide(std::int64_t frame) {
  if (!pacing_.clocked || frame >= planned_) return true;
  const Clock::time_point now = Host().Now();
  const std::int64_t next = std::max(lastSlot_ + 1, SlotAt(now) + 1);
  // The frame due at the next refresh, or one due later: shown then.
  if (frame >= DueBy(static_cast<double>(next) * static_cast<double>(period_.count()))) return true;
  // Behind, and a whole refresh went by since the last update: the screen
  // moves on with the frame in hand (drawn whole), so that it keeps moving
  // and input keeps being handled where frames cost more than their share.
  return now - lastShownEnd_ >= period_;
}

bool Frames::Shown() {
  const std::int64_t frame = drawn_ + 1;
  if (decided_ != frame) {
    shown_ = Decide(frame);
    decided_ = frame;
  }
  return shown_;
}

void Frames::ShowAtSlot(std::int64_t slot) {
  const Clock::time_point when = start_ + slot * period_;
  const Clock::time_point now = Host().Now();
  if (now < when) {
    Host().PrepareFrame();
    Host().WaitUntil(when);
  } else {
    slot = SlotAt(now);  // late: this refresh is the one it takes
  }
  Host().ProcessMessages();
  lastSlot_ = slot;
  lastShownEnd_ = Host().Now();
}

void Frames::Pause() {
  if (!pacing_.clocked) {
    ++drawn_;
    Host().Sleep(pacing_.delay);
    Host().ProcessMessages();
    return;
  }
  const bool shown = Shown();
  const std::int64_t frame = ++drawn_;
  // The last frame goes out with the final full copy, from Finish.
  if (!shown || frame >= planned_) return;
  ShowAtSlot(std::max(lastSlot_ + 1, SlotFrom(DueTime(frame))));
}

void Frames::PauseWithExtraSleep(int milliseconds) {
  if (pacing_.clocked) {
    Pause();
    return;
  }
  ++drawn_;
  Host().Sleep(pacing_.delay);
  Host().Sleep(milliseconds);
  Host().ProcessMessages();
}

void Frames::EndWithoutPause() { ++drawn_; }

void Frames::Finish() {
  // Cut short, the complete picture goes out as soon as the caller lets it.
  if (!pacing_.clocked || Aborted() || planned_ < 0) return;
  ShowAtSlot(std::max(lastSlot_ + 1, SlotFrom(static_cast<double>(length_.count()))));
}

int ResolveEffect(int effect, raster::RandomGenerator& g) {
  return effect >= 0 && effect <= kLastEffect ? effect : g.Next(kLastEffect) + 1;
}

double FDiv(double a, double b) {
  if (b == 0) throw TransitionFailure("floating division by zero");
  return a / b;
}

int IDiv(int a, int b) {
  if (b == 0) throw TransitionFailure("integer division by zero");
  if (a == INT_MIN && b == -1) throw TransitionFailure("integer overflow in division");
  return a / b;
}

void PlainCopy(raster::Canvas& image, const raster::Canvas& source, int w, int h) {
  image.CopyRect({0, 0, w, h}, source, {0, 0, w, h});
}

void PlayTransition(TransitionRun& run, raster::Canvas& image, const raster::Bitmap& picture, int effect,
                    Pacing pacing, int steps) {
  raster::Randomize();
  const RunScope scope(run, steps);  // busy is cleared however it ends
  try {
    Frames frames(run, pacing, image.Width());
    effect = ResolveEffect(effect, raster::Rng());
    // The families only read through the source canvas; it never draws.
    const raster::Canvas source(const_cast<raster::Bitmap&>(picture));
    RunEffectFamily(frames, image, source, effect);
    image.Draw(0, 0, picture);
    frames.Finish();
  } catch (...) {
    // A failed transition leaves what it drew on screen and the show goes
    // on; nothing is reported.
  }
}

}  // namespace slidesaver
