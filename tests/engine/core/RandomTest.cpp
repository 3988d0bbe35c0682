// The global generator: inclusive ranges, empty-range errors, reproducible sequences.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

using engine::Quaternion;
using engine::Random;
using engine::Vector2;
using engine::Vector3;

// Draws from the process-wide generator behind the static Random calls and checks the results
// against bounds, frequencies and recorded values. Each test seeds that shared generator first, so
// its draws don't depend on which tests ran before, and a statistical check gives the same verdict
// on each run. Within a test the order of draws matters, because every call moves the one sequence
// on. State() serves as a probe: equal text before and after a call shows that nothing was drawn.
TEST(Random, IntegerRangesIncludeBothEndsAndNothingOutside) {
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{10, 49}, {0, 3}, {1, 2}, {-2, 1}, {0, 9}, {1, 4}, {5, 5}, {-7, -3}};
  Random::InitState(1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    std::map<int, int> seen;
    // The widest case, 10..49, has 40 values, so each is expected about 100 times in 4000 draws; a
    // missing value means a wrong range, not bad luck.
    for (int i = 0; i < 4000; ++i) {
      const int v = Random::Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      ++seen[v];
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));  // every value, both ends included
  }
}

TEST(Random, IntegerDrawsAreUniformAcrossTheRange) {
  Random::InitState(99);
  std::vector<int> counts(4, 0);
  const int draws = 40000;
  for (int i = 0; i < draws; ++i) ++counts[static_cast<size_t>(Random::Range(0, 3))];
  // 10000 hits are expected per value with a tolerance of 1000. The standard deviation is about
  // 87, so chance alone stays far inside it.
  for (int c : counts) EXPECT_NEAR(c, draws / 4, draws / 40);

  // A span of 3·2^30 values: mapping raw 32-bit draws by modulo alone would give the lowest
  // 2^30 values 2/5 of the draws instead of 1/3.
  int low = 0;
  // The threshold -2^30 cuts off the lowest 2^30 values of the span, and each comparison adds 0 or
  // 1. A share of 2/5 would miss the accepted band of 0.303 to 0.363.
  for (int i = 0; i < 6000; ++i) low += Random::Range(INT_MIN, (1 << 30) - 1) < -(1 << 30);
  EXPECT_NEAR(low / 6000.0, 1.0 / 3.0, 0.03);
}

TEST(Random, TheWidestIntegerRangeWorks) {
  Random::InitState(5);
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    // This span holds 2^32 values, a count that wraps to 0 in 32 bits, so the usual hi - lo + 1
    // can't be used as a divisor here.
    const int v = Random::Range(INT_MIN, INT_MAX);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, AnEmptyIntegerRangeThrowsLogsAndDrawsNothing) {
  struct Case {
    int lo, hi;
  };
  // {50, 49} is the nearest miss, since equal bounds are a valid range of one value. In {INT_MAX,
  // INT_MIN} the difference hi - lo doesn't fit an int.
  const Case cases[] = {{1, 0}, {1, -1}, {INT_MAX, INT_MIN}, {50, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << ".." << c.hi);
    Random::InitState(7);
    const std::string before = Random::State();
    // Cleared per case, so a message logged by the previous case can't satisfy the check.
    engine::Log::Clear();
    EXPECT_THROW(Random::Range(c.lo, c.hi), std::invalid_argument);
    EXPECT_TRUE(engine::Log::Contains("empty integer range"));
    EXPECT_EQ(Random::State(), before);
  }
}

TEST(Random, FloatRangesStayInsideInclusiveBoundsAndRejectBadBounds) {
  Random::InitState(3);
  // Both start beyond the opposite end of the range, so the first draw replaces them.
  float lowest = 1, highest = -1;
  for (int i = 0; i < 10000; ++i) {
    const float v = Random::Range(-0.5f, 0.5f);
    ASSERT_GE(v, -0.5f);
    ASSERT_LE(v, 0.5f);
    lowest = std::fmin(lowest, v);
    highest = std::fmax(highest, v);
  }
  EXPECT_LT(lowest, -0.49f);
  EXPECT_GT(highest, 0.49f);
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
  for (float v : {Random::value(), Random::value(), Random::value()}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }

  struct Bad {
    float lo, hi;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // NaN makes every ordering comparison false, so a plain lo > hi test would let it through. The
  // infinite pair is ordered but has no finite width to scale by.
  const Bad bad[] = {{1, 0}, {std::nanf(""), 1}, {0, std::nanf("")}, {-inf, inf}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(::testing::Message() << b.lo << ".." << b.hi);
    EXPECT_THROW(Random::Range(b.lo, b.hi), std::invalid_argument);
  }
}

TEST(Random, OneSeedGivesOneSequenceOnEveryStandardLibrary) {
  // Golden values (checked against an independent MT19937 with the same rejection mapping): a
  // change here means saved replays and seeded tests no longer reproduce.
  Random::InitState(42);
  std::vector<int> ints;
  for (int i = 0; i < 8; ++i) ints.push_back(Random::Range(0, 99));
  EXPECT_EQ(ints, (std::vector<int>{42, 67, 76, 14, 26, 35, 20, 24}));
  // This draw continues the sequence after the eight integers, so adding or removing a draw above
  // changes its value.
  EXPECT_FLOAT_EQ(Random::Range(10.0f, 20.0f), 11.560186f);

  auto drawMixed = [] {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(static_cast<float>(Random::Range(-5, 5)));
      out.push_back(Random::value());
      const Vector3 p = Random::insideUnitSphere();
      out.push_back(p.x + p.y + p.z);
      out.push_back(Random::rotation().w);
    }
    return out;
  };
  Random::InitState(2024);
  const std::vector<float> first = drawMixed();
  Random::InitState(2024);
  // Compared exactly, without tolerance: the same seed has to give identical floats.
  EXPECT_EQ(drawMixed(), first);
  Random::InitState(2025);
  EXPECT_NE(drawMixed(), first);
}

TEST(Random, SavedStateResumesTheSequenceAndMalformedStateIsRejected) {
  Random::InitState(11);
  // One draw moves the state off the start of the sequence, so restoring just the seed would not
  // reproduce the numbers that follow.
  Random::Range(0, 1000);
  const std::string saved = Random::State();
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(Random::Range(0, 1000));

  Random::InitState(999);
  Random::SetState(saved);
  EXPECT_EQ(Random::Seed(), 11u);
  std::vector<int> resumed;
  for (int i = 0; i < 20; ++i) resumed.push_back(Random::Range(0, 1000));
  EXPECT_EQ(resumed, expected);

  const std::string before = Random::State();
  // The last case is a valid state with extra text, which catches a parser that stops after the
  // part it understands.
  for (const std::string& bad : {std::string(), std::string("12 not a state"), saved + " trailing"}) {
    SCOPED_TRACE(bad.substr(0, 20));
    EXPECT_THROW(Random::SetState(bad), std::invalid_argument);
    EXPECT_EQ(Random::State(), before);
  }
}

TEST(Random, GeometricDrawsLieInsideOrOnTheirShapes) {
  Random::InitState(8);
  int octants[8] = {};
  for (int i = 0; i < 2000; ++i) {
    const Vector3 in = Random::insideUnitSphere();
    ASSERT_LE(in.sqrMagnitude(), 1.0f + 1e-6f);
    const Vector3 on = Random::onUnitSphere();
    ASSERT_NEAR(on.magnitude(), 1.0f, 1e-6f);
    // Each positive axis sets one bit: (0.5, -0.2, 0.3) gives 1 + 0 + 4 = octant 5.
    ++octants[(on.x > 0) + 2 * (on.y > 0) + 4 * (on.z > 0)];
    const Vector2 disc = Random::insideUnitCircle();
    ASSERT_LE(disc.sqrMagnitude(), 1.0f + 1e-6f);
    const Quaternion q = Random::rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  }
  // The standard deviation is about 15, so 150 is more than six deviations below the expected
  // count.
  for (int count : octants) EXPECT_GT(count, 150);  // 250 expected per octant
}
