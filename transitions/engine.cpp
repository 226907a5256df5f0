// PlayTransition: reseeds Random, routes the effect number to its family,
// absorbs every failure and ends with the complete new picture.
#include <climits>
#include <exception>

#include "platform/gdi/arith.h"
#include "transitions/trans.h"

namespace slidesaver {

namespace {

// Without a host the engine neither waits nor lets anything else run.
class NoHost final : public TransitionHost {
 public:
  void Sleep(int) override {}
  void ProcessMessages() override {}
  void MessageBox(const std::string&, const std::string&) override {}
};

NoHost noHost;
TransitionHost* currentHost = &noHost;

// TransBusy is cleared however the transition ends.
struct BusyScope {
  BusyScope() { TransBusy = true; }
  ~BusyScope() { TransBusy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

void RunEffectFamily(gdi::Canvas& image, const gdi::Canvas& source, int effect, int delay) {
  const int w = image.Width(), h = image.Height();
  if (effect == 0) {
    PlainCopy(image, source, w, h);
  } else if (effect <= 22) {
    SlideEffect(image, source, w, h, effect, delay);
  } else if (effect <= 64) {
    UnfoldEffect(image, source, w, h, effect - 22, delay);
  } else if (effect <= 68) {
    FallingLineEffect(image, source, w, h, effect - 64, delay);
  } else if (effect == 69) {
    BoxOutEffect(image, source, w, h, delay);
  } else if (effect == 70) {
    BoxInEffect(image, source, w, h, delay);
  } else if (effect <= 76) {
    EllipseEffect(image, source, w, h, effect - 70, delay);
  } else if (effect <= 95) {
    RegionEffect(image, source, w, h, effect - 76, delay);
  } else if (effect <= 100) {
    RandomShapeEffect(image, source, w, h, effect - 95, delay);
  } else {
    SweepEffect(image, source, w, h, effect - 100, delay);
  }
}

int ResolveEffect(int effect, gdi::RandomGenerator& g) {
  return effect >= 0 && effect <= 108 ? effect : g.Next(108) + 1;
}

void SetTransitionHost(TransitionHost* host) { currentHost = host ? host : &noHost; }

TransitionHost& Host() { return *currentHost; }

void FramePause(int delay) {
  Host().Sleep(delay);
  Host().ProcessMessages();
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

void PlainCopy(gdi::Canvas& image, const gdi::Canvas& source, int w, int h) {
  image.CopyRect({0, 0, w, h}, source, {0, 0, w, h});
}

void PlayTransition(gdi::Canvas& image, const gdi::Bitmap& picture, int effect, int delay, int steps) {
  gdi::Randomize();
  TransAbort = false;
  const BusyScope busy;
  TransSteps = steps;
  try {
    effect = ResolveEffect(effect, gdi::Rng());
    // The families only read through the source canvas; it never draws.
    const gdi::Canvas source(const_cast<gdi::Bitmap&>(picture));
    RunEffectFamily(image, source, effect, delay);
    image.Draw(0, 0, picture);
  } catch (...) {
    // A failed transition leaves what it drew on screen and the show goes
    // on; nothing is reported.
  }
}

}  // namespace slidesaver
