#pragma once
// A small xorshift generator owned by each sound recipe, so every sound comes out the same on
// every run and no recipe disturbs another's sequence.

#include <cstdint>

namespace soundgen {

class Rng {
 public:
  /// Any seed works, 0 included: the seed is mixed before it becomes the state.
  explicit Rng(uint32_t seed);

  /// Next raw 32-bit value.
  uint32_t Next();
  /// Uniform in 0..1 (1 excluded).
  float Uniform();
  /// Uniform in -1..1 (1 excluded): white noise.
  float Bipolar();
  /// Uniform in lo..hi (hi excluded).
  float Range(float lo, float hi);

 private:
  uint32_t state_;  // never 0 (xorshift would stay at 0)
};

}  // namespace soundgen
