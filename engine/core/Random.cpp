/*
 * Draws every random value from one Mersenne Twister held in a function-local static, together
 * with the seed it was last given. The public draws turn raw 32-bit outputs into integers, floats,
 * points or rotations with their own arithmetic, so results depend on the generator state and the
 * order of calls. State and SetState carry the seed and the engine as text, and bad input goes
 * through Fail, which logs and throws before the shared state changes.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct Generator {
  std::mt19937 engine;
  uint32_t seed = 0;

  Generator() {
    try {
      seed = std::random_device{}();
    } catch (const std::exception&) {
      seed = 5489u;  // no entropy source: a fixed seed still plays
    }
    engine.seed(seed);
  }
};

Generator& Global() {
  static Generator generator;
  return generator;
}

uint32_t NextBits() { return static_cast<uint32_t>(Global().engine()); }

// Uniform in [0, 1], both ends reachable.
double UnitInclusive() { return static_cast<double>(NextBits()) / 4294967295.0; }

// Uniform in [-1, 1].
double SignedUnit() { return UnitInclusive() * 2.0 - 1.0; }

std::string RangeText(float lo, float hi) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << lo << ".." << hi;
  return out.str();
}

[[noreturn]] void Fail(const std::string& message) {
  Log::Error(message);
  throw std::invalid_argument(message);
}

}  // namespace

void Random::InitState(uint32_t seed) {
  Global().seed = seed;
  Global().engine.seed(seed);
}

uint32_t Random::Seed() { return Global().seed; }

int Random::Range(int lo, int hiInclusive) {
  if (lo > hiInclusive) {
    Fail("Random::Range: empty integer range " + std::to_string(lo) + ".." + std::to_string(hiInclusive));
  }
  // Widening to 64 bits first keeps the subtraction from overflowing. For 10..49 the span is 40
  // and the limit 4294967280, so the top 16 raw values are redrawn; a draw of 85 gives 85 % 40 =
  // 5, hence 15.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiInclusive) - lo) + 1u;  // 1 .. 2^32
  // Rejection keeps every value equally likely: draws at or above the largest multiple of span
  // below 2^32 would favour the low values and are redrawn.
  const uint64_t limit = (uint64_t{1} << 32) / span * span;
  uint64_t bits = NextBits();
  while (bits >= limit) bits = NextBits();
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(bits % span));
}

float Random::Range(float lo, float hi) {
  // Tested first because a NaN bound makes lo > hi false and would slip past the next check.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    Fail("Random::Range: non-finite float bound " + RangeText(lo, hi));
  }
  if (lo > hi) Fail("Random::Range: empty float range " + RangeText(lo, hi));
  // Returns without drawing, so equal bounds do not advance the sequence.
  if (lo == hi) return lo;
  const double r = lo + (static_cast<double>(hi) - lo) * UnitInclusive();
  return Mathf::Clamp(static_cast<float>(r), lo, hi);
}

float Random::value() { return static_cast<float>(UnitInclusive()); }

Vector3 Random::insideUnitSphere() {
  // Rejection from the cube keeps the draw count per point random but the results exact and
  // free of library trigonometry, so they match on every platform.
  for (;;) {
    // Declarators are initialised left to right, so x, y and z take their draws in a fixed order;
    // as call arguments that order would be unspecified.
    const double x = SignedUnit(), y = SignedUnit(), z = SignedUnit();
    if (x * x + y * y + z * z <= 1.0) return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    const double x = SignedUnit(), y = SignedUnit(), z = SignedUnit();
    const double sqr = x * x + y * y + z * z;
    // Dropping points outside the ball stops the cube's corners from favouring some directions,
    // and the lower bound avoids dividing by a length near zero.
    if (sqr <= 1.0 && sqr > 1e-6) {
      const double n = std::sqrt(sqr);
      return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
    }
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    const double x = SignedUnit(), y = SignedUnit();
    if (x * x + y * y <= 1.0) return {static_cast<float>(x), static_cast<float>(y)};
  }
}

Quaternion Random::rotation() {
  // A uniform direction in 4-D is a uniform rotation.
  for (;;) {
    const double x = SignedUnit(), y = SignedUnit(), z = SignedUnit(), w = SignedUnit();
    const double sqr = x * x + y * y + z * z + w * w;
    if (sqr <= 1.0 && sqr > 1e-6) {
      const double n = std::sqrt(sqr);
      return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
              static_cast<float>(w / n)};
    }
  }
}

std::string Random::State() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << Global().seed << ' ' << Global().engine;
  return out.str();
}

void Random::SetState(const std::string& state) {
  std::istringstream in(state);
  in.imbue(std::locale::classic());
  uint32_t seed = 0;
  // Parsed into locals, so a throw below leaves the live generator untouched.
  std::mt19937 engine;
  in >> seed >> engine;
  if (in.fail()) Fail("Random::SetState: malformed generator state");
  in >> std::ws;
  if (!in.eof()) Fail("Random::SetState: trailing text after the generator state");
  Global().seed = seed;
  Global().engine = engine;
}

}  // namespace engine
