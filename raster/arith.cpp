/*
 * Integer helpers for the drawing code: a rounding MulDiv, int conversions of doubles that clamp
 * instead of overflowing, and one shared linear congruential generator whose state changes only
 * through Seed, Next and Randomize.
 */
#include "raster/arith.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace raster {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c;
  const std::int64_t r = p % c;
  // Round half away from zero: compare twice the remainder with the divisor.
  const std::int64_t r2 = 2 * (r < 0 ? -r : r);
  const std::int64_t c1 = c < 0 ? -static_cast<std::int64_t>(c) : c;
  // 5 * 3 / 2 gives q 7 and r 1; since 2 * 1 >= 2, the result is 8. -15 / 2 gives q -7 and r -1;
  // the signs differ, so the result is -8.
  if (r2 >= c1) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

namespace {
// Checked before the cast, because casting a double outside the int range would be undefined.
int Saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
}  // namespace

int Round(double v) {
  // nearbyint follows the current rounding mode, which is to-nearest-even
  // unless someone changed it; do it by hand so that cannot matter.
  const double f = std::floor(v);
  const double diff = v - f;
  double r = f;
  if (diff > 0.5) {
    r = f + 1;
  } else if (diff == 0.5) {
    // -2.5 has f = -3, and fmod gives -1, so the result is -2.
    r = std::fmod(f, 2.0) == 0.0 ? f : f + 1;
  }
  return Saturate(r);
}

int Ceil(double v) { return Saturate(std::ceil(v)); }
int Trunc(double v) { return Saturate(std::trunc(v)); }

int RandomGenerator::Next(int n) {
  // The state steps on every call, even when n <= 0, so such a call still shifts the sequence.
  state_ = state_ * 134775813u + 1u;
  if (n <= 0) return 0;
  // state_ < 2^32, so the product shifted right by 32 lies in 0 .. n - 1: state 2^31 with n 10
  // gives 5.
  return static_cast<int>((static_cast<std::uint64_t>(state_) * static_cast<std::uint32_t>(n)) >> 32);
}

void RandomGenerator::Randomize() { state_ = clock_ ? clock_() : MillisecondsOfUtcDay(); }

std::uint32_t MillisecondsOfUtcDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(now - day).count());
}

RandomGenerator& Rng() {
  // Starts at state 0, so until Seed or Randomize is called the sequence is the same on every run.
  static RandomGenerator g;
  return g;
}

}  // namespace raster
