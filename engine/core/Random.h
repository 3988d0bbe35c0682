#pragma once
// The process-wide random number generator (main thread only).
//
// Every range is inclusive at both ends, integer and float alike: Range(10, 49) can give 10 and
// 49 and nothing else. An empty range (lo > hi) or a non-finite float bound is a caller error: it
// is logged and throws std::invalid_argument, and the generator's state is left as it was.
//
// Draws are reproducible: std::mt19937 (whose output the C++ standard fixes) with our own
// distribution code, so one seed gives the same sequence with every standard library.
// Without InitState the generator is seeded once from std::random_device.

#include <cstdint>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class Random {
 public:
  /// Restarts the sequence from `seed`.
  static void InitState(uint32_t seed);
  /// The seed of the last InitState (or the automatic seed), for logging a run so it can be replayed.
  static uint32_t Seed();

  /// Uniform integer in lo..hiInclusive, both ends included. Throws on lo > hiInclusive.
  static int Range(int lo, int hiInclusive);
  /// Uniform float in lo..hi, both ends included; lo when they are equal. Throws on lo > hi or
  /// a non-finite bound.
  static float Range(float lo, float hi);
  /// Uniform float in 0..1, both ends included.
  static float value();
  /// Uniform point in the ball of radius 1.
  static Vector3 insideUnitSphere();
  /// Uniform point on the sphere of radius 1.
  static Vector3 onUnitSphere();
  /// Uniform point in the disc of radius 1.
  static Vector2 insideUnitCircle();
  /// Uniformly distributed rotation.
  static Quaternion rotation();

  /// The full generator state as text, to save with a replay.
  static std::string State();
  /// Restores a state from State(). Throws std::invalid_argument on malformed text and keeps the
  /// current state then.
  static void SetState(const std::string& state);
};

}  // namespace engine
