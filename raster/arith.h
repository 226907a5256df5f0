// The arithmetic the drawing code shares: the platform's MulDiv, the rounding
// functions of the effects, and the program's one pseudo-random generator.
#pragma once

#include <cstdint>
#include <functional>

namespace raster {

// a * b / c with a 64-bit product, rounded to nearest, halves away from zero.
// Like the platform call it returns -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

// Nearest integer, an exact half to the even neighbour (7.5 -> 8, 6.5 -> 6).
// Results beyond the 32-bit range saturate; NaN gives 0.
int Round(double v);
int Ceil(double v);
int Trunc(double v);

// The program's linear congruential generator: s <- s * 134775813 + 1
// (mod 2^32), result (s * n) div 2^32.
class RandomGenerator {
 public:
  using Clock = std::function<std::uint32_t()>;

  void Seed(std::uint32_t s) { state_ = s; }
  std::uint32_t State() const { return state_; }
  // Uniform in 0 .. n - 1; 0 when n <= 0.
  int Next(int n);
  // Seeds from the clock: milliseconds of the UTC day unless one was set.
  void Randomize();
  // Tests and tools fix the seed by replacing the clock; nullptr restores it.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 private:
  std::uint32_t state_ = 0;
  Clock clock_;
};

// ((hour * 60 + minute) * 60 + second) * 1000 + millisecond of the UTC time.
std::uint32_t MillisecondsOfUtcDay();

// The one shared generator.
RandomGenerator& Rng();
inline int Random(int n) { return Rng().Next(n); }
inline void Randomize() { Rng().Randomize(); }

}  // namespace raster
