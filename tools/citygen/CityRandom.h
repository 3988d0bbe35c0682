#pragma once
// The generator's own random numbers: std::mt19937 (whose output the C++ standard fixes) with
// distribution code written here, so one seed gives the same city with every standard library.
// Each part of the city draws from its own stream (Stream(seed, purpose, a, b)), so changing how
// many lamps a block gets does not move the buildings of the next block.

#include <cstdint>
#include <random>
#include <string_view>

namespace citygen {

class CityRandom {
 public:
  explicit CityRandom(uint32_t seed) : engine_(seed) {}
  /// A stream for one purpose ("lots", "trees", ...) and up to two indices (a block's i and j).
  static CityRandom Stream(uint32_t seed, std::string_view purpose, int a = 0, int b = 0);

  /// Uniform integer in lo..hiInclusive (lo when hiInclusive < lo).
  int Range(int lo, int hiInclusive);
  /// Uniform real in lo..hi (lo when hi <= lo).
  double Uniform(double lo, double hi);
  /// True with probability p (0..1).
  bool Chance(double p);
  /// Uniform index into a container of `count` elements (count > 0).
  size_t Index(size_t count) { return static_cast<size_t>(Range(0, static_cast<int>(count) - 1)); }

 private:
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }
  std::mt19937 engine_;
};

}  // namespace citygen
