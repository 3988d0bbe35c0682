#include "tools/citygen/CityRandom.h"

namespace citygen {
namespace {
// SplitMix64 finaliser: spreads the purpose hash and the indices over the 32-bit seed space.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
}  // namespace

CityRandom CityRandom::Stream(uint32_t seed, std::string_view purpose, int a, int b) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the purpose name
  for (char c : purpose) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  uint64_t x = Mix(seed ^ Mix(h));
  x = Mix(x ^ static_cast<uint32_t>(a));
  x = Mix(x ^ (static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32));
  return CityRandom(static_cast<uint32_t>(x ^ (x >> 32)));
}

int CityRandom::Range(int lo, int hiInclusive) {
  if (hiInclusive <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiInclusive) - lo) + 1;
  // Rejection sampling keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t v = Next();
  while (v >= limit) v = Next();
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(v % span));
}

double CityRandom::Uniform(double lo, double hi) {
  if (hi <= lo) return lo;
  const double u = static_cast<double>(Next()) / 4294967296.0;  // [0, 1)
  return lo + (hi - lo) * u;
}

bool CityRandom::Chance(double p) { return Uniform(0.0, 1.0) < p; }

}  // namespace citygen
