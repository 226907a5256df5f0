// The transition engine: draws a new picture onto a visible image frame by
// frame, with one of 108 numbered animated effects (0 is a plain copy).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/gdi/arith.h"
#include "platform/gdi/gdi.h"

namespace slidesaver {

// Engine-wide state, one set for the program.
inline int TransSteps = 64;      // step count N of the running transition
inline bool TransAbort = false;  // request to stop at the next frame boundary
inline bool TransBusy = false;   // true exactly while PlayTransition runs

// What the engine needs from the application between frames. The forms layer
// implements it with the toolkit; tests and tools implement it with fakes.
class TransitionHost {
 public:
  virtual ~TransitionHost() = default;
  virtual void Sleep(int milliseconds) = 0;
  // Lets the image show what was drawn and runs the host's timers and input
  // handlers, which may set TransAbort.
  virtual void ProcessMessages() = 0;
  // A modal message box with only an OK button; returns when it is closed.
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
};

// The host in use; without one, sleeping and messages do nothing.
void SetTransitionHost(TransitionHost* host);
TransitionHost& Host();

// Sleep(delay) then ProcessMessages(), the pause every family makes between frames.
void FramePause(int delay);

// An arithmetic fault inside an effect (a division by zero, say). It never
// leaves PlayTransition.
struct TransitionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Divisions that fail the way the effects expect instead of trapping.
double FDiv(double a, double b);  // throws TransitionFailure when b == 0
int IDiv(int a, int b);           // truncating; throws when b == 0

// Draws picture onto image (at the image's size) with the given effect. An
// effect below 0 or above 108 picks one of 1..108 at random. Never throws.
void PlayTransition(gdi::Canvas& image, const gdi::Bitmap& picture, int effect, int delay, int steps);

// The effect PlayTransition runs for a number: the number itself within
// 0..108, otherwise one of 1..108 drawn from g (0 is never drawn).
int ResolveEffect(int effect, gdi::RandomGenerator& g);

// The family of an effect number 0..108 alone, with the kind it is given:
// no reseeding, no flags, no guard and no final full copy. PlayTransition
// wraps it; benchmarks time it.
void RunEffectFamily(gdi::Canvas& image, const gdi::Canvas& source, int effect, int delay);

// The configuration panel's caption of an effect, UTF-8; "" for effects
// without one (0 and 103..108).
const char* EffectCaption(int effect);

// The effect families, called by PlayTransition with W and H of the image.
void PlainCopy(gdi::Canvas& image, const gdi::Canvas& source, int w, int h);
void SlideEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void UnfoldEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void FallingLineEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void BoxOutEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int delay);
void BoxInEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int delay);
void EllipseEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void RegionEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void RandomShapeEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);
void SweepEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay);

}  // namespace slidesaver
