/*
 * Mixes a seed into a nonzero state, steps it by xorshift and scales the results to floats.
 */
#include "tools/soundgen/Rng.h"

namespace soundgen {

Rng::Rng(uint32_t seed) {
  // One round of a 32-bit finaliser spreads neighbouring seeds apart.
  uint32_t s = seed + 0x9E3779B9u;
  s = (s ^ (s >> 16)) * 0x85EBCA6Bu;
  s = (s ^ (s >> 13)) * 0xC2B2AE35u;
  s ^= s >> 16;
  state_ = s != 0 ? s : 0x6D2B79F5u;
}

uint32_t Rng::Next() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
float Rng::Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

float Rng::Bipolar() { return Uniform() * 2.0f - 1.0f; }

float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

}  // namespace soundgen
