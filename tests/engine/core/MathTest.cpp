// Math conventions and helpers: the axis frame, Euler order and read-back range, rotation
// construction edge cases, damping, angle wrapping and curves.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Math.h"

using engine::AnimationCurve;
using engine::Color;
using engine::Keyframe;
using engine::Mathf;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// A NaN or infinite component is rejected before a distance or angle is measured, so the helpers
// below do not depend on how Distance or Angle treats such input.
bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

::testing::AssertionResult VecNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  // The tolerance is absolute and applies to the straight-line distance, not to each component.
  // The default of 1e-5 suits vectors of about unit size, so tests with larger coordinates or
  // accumulated error pass their own.
  if (IsFinite(actual) && Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Same rotation up to `degrees` (q and -q count as the same).
::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float degrees = 1e-3f) {
  // Tested first so that a NaN quaternion fails with its own message instead of being handed to
  // Angle.
  if (!IsFinite(actual)) return ::testing::AssertionFailure() << actual << " is not finite";
  const float angle = Quaternion::Angle(actual, expected);
  if (angle <= degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is " << angle << " deg away from " << expected;
}

::testing::AssertionResult IsUnit(Quaternion q) {
  // The dot product of a quaternion with itself is its squared length. A NaN length makes the
  // comparison below false, so it ends in the failure branch.
  const float n = std::sqrt(Quaternion::Dot(q, q));
  if (std::fabs(n - 1.0f) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << q << " has length " << n;
}

// Angles equal modulo 360.
::testing::AssertionResult SameAngle(float actual, float expected, float tolerance = 1e-3f) {
  // DeltaAngle wraps the difference, so 359.9999 matches 0 and -90 matches 270. Use this for
  // angles that may land on either side of the 0/360 seam, and a plain comparison where the side
  // matters.
  if (std::isfinite(actual) && std::fabs(Mathf::DeltaAngle(actual, expected)) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected << " modulo 360";
}

::testing::AssertionResult InReadRange(Vector3 e) {
  for (float a : {e.x, e.y, e.z}) {
    // Written as a negated range test so that NaN fails as well: both comparisons are false for
    // NaN, and the negation turns that into a failure. Exactly 360 is rejected, because a full
    // turn has to read as 0.
    if (!(a >= 0.0f && a < 360.0f)) return ::testing::AssertionFailure() << e << " has a component outside [0, 360)";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame: +X right, +Y up, +Z forward, left-handed.

TEST(Frame, PositiveTurnsMapTheAxesAsTheFrameDefines) {
  // Each row turns one axis by a quarter or half turn, so the expected vector is another axis and
  // a flipped sign shows up as the opposite direction. The AngleAxis rows pin the turning sense,
  // and the Euler rows pin which component is pitch, yaw and roll.
  struct Case {
    const char* name;
    Quaternion rotation;
    Vector3 input;
    Vector3 expected;
  };
  const Case cases[] = {
      {"+90 about up: forward -> right", Quaternion::AngleAxis(90, Vector3::up), Vector3::forward, Vector3::right},
      {"+90 about right: forward -> down", Quaternion::AngleAxis(90, Vector3::right), Vector3::forward, Vector3::down},
      {"-90 about forward: up -> right", Quaternion::AngleAxis(-90, Vector3::forward), Vector3::up, Vector3::right},
      {"+90 about forward: up -> left", Quaternion::AngleAxis(90, Vector3::forward), Vector3::up, Vector3::left},
      {"yaw +90: forward -> right", Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
      {"yaw -90: forward -> left", Quaternion::Euler(0, -90, 0), Vector3::forward, Vector3::left},
      {"yaw 180: forward -> back", Quaternion::Euler(0, 180, 0), Vector3::forward, Vector3::back},
      {"pitch +90: forward -> down", Quaternion::Euler(90, 0, 0), Vector3::forward, Vector3::down},
      {"pitch -90: forward -> up", Quaternion::Euler(-90, 0, 0), Vector3::forward, Vector3::up},
      {"roll -90: up -> right", Quaternion::Euler(0, 0, -90), Vector3::up, Vector3::right},
      {"roll +90: right -> up", Quaternion::Euler(0, 0, 90), Vector3::right, Vector3::up},
  };
  for (const Case& c : cases) {
    // The rows share one EXPECT line, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(VecNear(c.rotation * c.input, c.expected));
  }
}

TEST(Frame, CrossProductsFollowTheLeftHandedFrame) {
  // The operand order carries the sign: swapping two operands negates the result. The three checks
  // are cyclic, with up x forward = right, right x up = forward and forward x right = up.
  EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right));
  EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward));
  EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::forward, Vector3::right), Vector3::up));
}

TEST(Frame, YawedForwardIsSinCosAndAtan2OfXZGivesTheYawBack) {
  for (float yaw : {0.0f, 30.0f, 90.0f, 135.0f, -45.0f, -120.0f, 270.0f}) {
    SCOPED_TRACE(yaw);
    // Yaw is measured from +Z towards +X, so the sine lands in x and the cosine in z. For yaw 30
    // the direction is about (0.5, 0, 0.866).
    const Vector3 dir = Quaternion::Euler(0, yaw, 0) * Vector3::forward;
    const float r = yaw * Mathf::Deg2Rad;
    EXPECT_TRUE(VecNear(dir, {std::sin(r), 0, std::cos(r)}));
    // x goes first because the angle starts at +Z; the usual (y, x) habit of Atan2 would give 90
    // minus the yaw. For yaw 270 Atan2 returns about -90, which is why the comparison is modulo
    // 360.
    EXPECT_TRUE(SameAngle(Mathf::Atan2(dir.x, dir.z) * Mathf::Rad2Deg, yaw));
    // Turning right is a positive signed angle about up.
    EXPECT_TRUE(SameAngle(Vector3::SignedAngle(Vector3::forward, dir, Vector3::up), yaw));
  }
}

TEST(Frame, AngleConversionFactorsAreTheUsualLiterals) {
  // Compared exactly, not within a tolerance, so even a change in the last float bit of either
  // constant fails here.
  EXPECT_EQ(Mathf::Deg2Rad, 0.017453292f);
  EXPECT_EQ(Mathf::Rad2Deg, 57.29578f);
}

// ---------------------------------------------------------------------------------------------
// Euler angles: degrees, roll then pitch then yaw about world axes, read back in 0..360.

TEST(Euler, ComposesRollThenPitchThenYawAboutWorldAxesLikeGlm) {
  // Besides ordinary angles the list has a yaw past 180 and a pitch past 90 (135), so composition
  // is also checked where the read-back would choose different numbers.
  const Vector3 angles[] = {{30, 45, 60}, {-10, 200, 15}, {80, -30, 170}, {0, 0, 90}, {135, 10, -60}};
  // Three different non-zero components with mixed signs, so that a swapped axis or a lost sign
  // changes the rotated result.
  const Vector3 probe{0.3f, -0.5f, 0.8f};
  for (Vector3 e : angles) {
    SCOPED_TRACE(::testing::Message() << e);
    // A product applies its right-hand factor first, so the roll stands last in the expression and
    // the yaw first. Reordering these factors changes the rotation for the rows that turn about
    // more than one axis.
    const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) * Quaternion::AngleAxis(e.x, Vector3::right) *
                                Quaternion::AngleAxis(e.z, Vector3::forward);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed));
    // Roll is applied to the vector first, yaw last.
    const Vector3 stepwise = Quaternion::AngleAxis(e.y, Vector3::up) *
                             (Quaternion::AngleAxis(e.x, Vector3::right) * (Quaternion::AngleAxis(e.z, Vector3::forward) * probe));
    EXPECT_TRUE(VecNear(Quaternion::Euler(e) * probe, stepwise));
    // Same numbers as GLM's Hamilton quaternions in radians.
    const glm::quat g = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(e.x), glm::vec3(1, 0, 0)) *
                        glm::angleAxis(glm::radians(e.z), glm::vec3(0, 0, 1));
    // GLM takes radians and the engine degrees, hence the conversions above. Both the quaternion
    // and a rotated vector are compared, which also covers the conversions between the engine and
    // GLM types.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), engine::FromGlm(g)));
    EXPECT_TRUE(VecNear(Quaternion::Euler(e) * probe, engine::FromGlm(g * engine::ToGlm(probe))));
  }
}

// The read-back need not return the input numbers, since several Euler triples describe one
// rotation. The test therefore checks only the range of the angles and that feeding them back to
// Euler gives the same rotation.
TEST(Euler, ReadBackIsIn0To360AndRebuildsTheSameRotation) {
  // The rows cluster around the hard spots: pitch exactly at, just short of and just past +-90,
  // pitch beyond 90, inputs several turns out, and angles a fraction away from the 0/360 seam.
  const Vector3 table[] = {
      {0, 0, 0},         {30, 45, 60},     {-30, -45, -60},  {10, -170, 5},     {89, 10, 20},
      {89.9f, 200, -30}, {89.999f, 0, 45}, {90, 30, 0},      {90, 30, 20},      {-90, 0, 0},
      {-90, 75, -40},    {-89.99f, 10, 10}, {90.001f, 0, 0}, {91, 0, 0},        {95, 10, 0},
      {120, 0, 0},       {180, 0, 0},      {-180, 90, 90},   {270, 0, 0},       {400, 370, -370},
      {-725, -1085, 3600}, {0, 0, 180},    {0, 37, 180},     {45, 720, -1},     {359.9f, 0.05f, -0.05f},
  };
  for (Vector3 in : table) {
    SCOPED_TRACE(::testing::Message() << "Euler" << in);
    const Quaternion q = Quaternion::Euler(in);
    const Vector3 read = q.eulerAngles();
    EXPECT_TRUE(InReadRange(read));
    // Twice the default tolerance, because the error of the read-back and of the rebuild add up.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(read), q, 2e-3f)) << "read " << read;
  }
}

TEST(Euler, SweepOverAllPitchesIncludingThePolesRoundTrips) {
  std::vector<float> pitches;
  // Steps of 15 are whole numbers in float, so the loop lands exactly on -90, 90 and the end value
  // 180. The next line adds pitches on both sides of each pole, where the switch between the
  // ordinary and the pole case is most delicate.
  for (float p = -180.0f; p <= 180.0f; p += 15.0f) pitches.push_back(p);
  for (float p : {89.99f, 90.01f, -89.99f, -90.01f, 89.9999f, -89.9999f}) pitches.push_back(p);
  for (float pitch : pitches) {
    // Two full turns of yaw, so inputs below 0 and above 360 are both reduced to the read-back
    // range. With 31 pitches, 16 yaws and 7 rolls the sweep makes 3472 combinations.
    for (float yaw = -180.0f; yaw < 540.0f; yaw += 45.0f) {
      for (float roll = -150.0f; roll <= 180.0f; roll += 55.0f) {
        const Quaternion q = Quaternion::Euler(pitch, yaw, roll);
        const Vector3 read = q.eulerAngles();
        // ASSERT ends the test at the first bad combination; EXPECT could print thousands of
        // failures for a single mistake.
        ASSERT_TRUE(InReadRange(read)) << "Euler(" << pitch << ", " << yaw << ", " << roll << ")";
        ASSERT_TRUE(SameRotation(Quaternion::Euler(read), q, 2e-3f))
            << "Euler(" << pitch << ", " << yaw << ", " << roll << ") read " << read;
      }
    }
  }
}

TEST(Euler, AnglesAwayFromThePoleReadBackAsGivenModulo360) {
  struct Case {
    Vector3 in, read;
  };
  // Pitches here lie within +-90 once whole turns are removed, so each angle is reduced on its
  // own. For {-725, -1085, 3600}: -725 + 1080 = 355, -1085 + 1440 = 355, and 3600 is ten whole
  // turns, so 0.
  const Case cases[] = {
      {{-30, -45, -60}, {330, 315, 300}}, {{400, 370, -370}, {40, 10, 350}}, {{0, -90, 0}, {0, 270, 0}},
      {{-725, -1085, 3600}, {355, 355, 0}}, {{89, 10, 20}, {89, 10, 20}},  {{0, 37, 180}, {0, 37, 180}},
      {{-89.5f, 123, 321}, {270.5f, 123, 321}}, {{0, 0, 200}, {0, 0, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Euler" << c.in);
    const Vector3 read = Quaternion::Euler(c.in).eulerAngles();
    // Compared modulo 360 because an angle expected at 0 may come back as a hair above 0 or below
    // 360.
    EXPECT_TRUE(SameAngle(read.x, c.read.x)) << read;
    EXPECT_TRUE(SameAngle(read.y, c.read.y)) << read;
    EXPECT_TRUE(SameAngle(read.z, c.read.z)) << read;
  }
}

TEST(Euler, PitchBeyond90ReadsAsTheUprightEquivalentWithYawAndRollTurnedHalfway) {
  struct Case {
    Vector3 in, read;
  };
  // The triples (x, y, z) and (180 - x, y + 180, z + 180) are the same rotation, and the read-back
  // picks the one whose pitch is within +-90. For {-100, 20, 30} that is 180 + 100 = 280, which is
  // -80, with yaw 200 and roll 210.
  const Case cases[] = {
      {{120, 0, 0}, {60, 180, 180}}, {{180, 0, 0}, {0, 180, 180}}, {{95, 10, 0}, {85, 190, 180}},
      {{-100, 20, 30}, {280, 200, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Euler" << c.in);
    const Vector3 read = Quaternion::Euler(c.in).eulerAngles();
    EXPECT_TRUE(SameAngle(read.x, c.read.x)) << read;
    EXPECT_TRUE(SameAngle(read.y, c.read.y)) << read;
    EXPECT_TRUE(SameAngle(read.z, c.read.z)) << read;
  }
}

TEST(Euler, AtThePitchPoleTheWholeTurnReadsAsYawWithZeroRoll) {
  struct Case {
    Vector3 in, read;
  };
  // At a pole the yaw and roll axes line up, so only their combination can be recovered, and by
  // convention it goes into yaw. At +90 the roll subtracts, 30 - 20 = 10; at -90 it adds, 30 + 20
  // = 50.
  const Case cases[] = {
      {{90, 30, 0}, {90, 30, 0}}, {{90, 30, 20}, {90, 10, 0}}, {{-90, 30, 20}, {270, 50, 0}}, {{-90, 0, 0}, {270, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Euler" << c.in);
    const Vector3 read = Quaternion::Euler(c.in).eulerAngles();
    EXPECT_TRUE(SameAngle(read.x, c.read.x)) << read;
    EXPECT_TRUE(SameAngle(read.y, c.read.y)) << read;
    EXPECT_TRUE(SameAngle(read.z, c.read.z)) << read;
  }
}

TEST(Euler, NoTurnReadsAsZeroNeverJustBelow360) {
  // Full turns built from many float steps end a rounding error short of (or past) identity.
  std::vector<Quaternion> fullTurns;
  for (Vector3 axis : {Vector3::right, Vector3::up, Vector3::forward}) {
    for (int steps : {36, 100, 360}) {
      Quaternion q = Quaternion::identity;
      // Normalising after each step keeps length drift out of the result, so what remains is only
      // the rounding error in the angle.
      for (int i = 0; i < steps; ++i) q = (q * Quaternion::AngleAxis(360.0f / static_cast<float>(steps), axis)).normalized();
      fullTurns.push_back(q);
    }
  }
  const Quaternion e = Quaternion::Euler(12, 34, 56);
  // A product that is identity apart from rounding, about no particular axis. The next entry
  // covers whole turns given directly as Euler input.
  fullTurns.push_back(e * Quaternion::Inverse(e));
  fullTurns.push_back(Quaternion::Euler(-360, 720, -1080));
  for (const Quaternion& q : fullTurns) {
    SCOPED_TRACE(::testing::Message() << q);
    const Vector3 read = q.eulerAngles();
    // A plain comparison on purpose: 359.9999 would pass SameAngle, but a reader of these angles
    // would see a jump from 0 to almost a full turn.
    EXPECT_LT(read.x, 1e-3f);
    EXPECT_LT(read.y, 1e-3f);
    EXPECT_LT(read.z, 1e-3f);
  }
}

// ---------------------------------------------------------------------------------------------
// Quaternion operations.

TEST(Quaternion, RotatesAndComposesWithTheSameNumbersAsGlm) {
  // Skewed axes, which are not unit length, and unrelated angles make the four components of each
  // quaternion differ, so a mixed-up term in the product cannot cancel out.
  const Quaternion a = Quaternion::AngleAxis(37, {1, 2, 3});
  const Quaternion b = Quaternion::AngleAxis(-110, {-0.5f, 0.2f, 0.9f});
  const Vector3 v{2, -1, 0.5f};
  const glm::quat ga = engine::ToGlm(a), gb = engine::ToGlm(b);
  EXPECT_TRUE(VecNear(a * v, engine::FromGlm(ga * engine::ToGlm(v))));
  EXPECT_TRUE(SameRotation(a * b, engine::FromGlm(ga * gb), 1e-4f));
  // Composition applies the right-hand rotation first.
  EXPECT_TRUE(VecNear((a * b) * v, a * (b * v)));
}

TEST(Quaternion, AngleIsAccurateForSmallAndLargeTurns) {
  struct Case {
    float degrees, angle;
  };
  // The angle between two rotations is the shorter way round, so it stays within 0..180: a turn of
  // 270 counts as 90, and -45 as 45.
  const Case cases[] = {{0, 0}, {0.01f, 0.01f}, {0.5f, 0.5f}, {30, 30}, {179, 179}, {180, 180}, {270, 90}, {-45, 45}};
  const Quaternion base = Quaternion::Euler(10, 20, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // The small rows rule out a plain arc cosine of the dot product. For 0.01 degrees the dot is
    // about 1 - 4e-9, which rounds to 1 in float, so the angle would come out as 0 and miss the
    // 2e-4 tolerance.
    EXPECT_NEAR(Quaternion::Angle(base, base * Quaternion::AngleAxis(c.degrees, {1, 1, 0})), c.angle, 2e-4f);
  }
}

TEST(Quaternion, EqualityTreatsTheNegatedQuaternionAsTheSameRotationWithinAMillionth) {
  const Quaternion q = Quaternion::Euler(20, 40, 60);
  // The extra parentheses keep the commas of the braced value from splitting the macro's
  // arguments.
  EXPECT_EQ(q, (Quaternion{-q.x, -q.y, -q.z, -q.w}));
  // These two lines bracket the cutoff between 0.1 and 0.5 degrees. Tests that use EXPECT_EQ on
  // quaternions therefore accept tiny differences and do not prove bitwise equality.
  EXPECT_EQ(q, q * Quaternion::AngleAxis(0.1f, Vector3::up));   // dot 0.9999996
  EXPECT_NE(q, q * Quaternion::AngleAxis(0.5f, Vector3::up));   // dot 0.9999905
}

TEST(Quaternion, InverseUndoesTheRotation) {
  const Quaternion q = Quaternion::Euler(33, -71, 140);
  const Vector3 v{1, 2, 3};
  EXPECT_TRUE(VecNear(Quaternion::Inverse(q) * (q * v), v));
  // Both checks are needed to describe an inverse: the vector comes back, and the product in the
  // other order is the identity.
  EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
}

TEST(Quaternion, LerpAndSlerpClampTTakeTheShortArcAndStayUnit) {
  const Quaternion from = Quaternion::identity;
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  // The same rotation as `to`, but with a negative dot product against `from`. Interpolating
  // towards it without flipping the sign would take the 270 degree way round.
  const Quaternion negatedTo{-to.x, -to.y, -to.z, -to.w};
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 0.5f), Quaternion::Euler(0, 45, 0)));
  // Without the sign flip the halfway point would be yaw -135 instead of 45.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, negatedTo, 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 2.0f), to));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, -1.0f), from));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(from, to, 3.0f), to));
  // At t = 0.5 a normalised Lerp and a Slerp agree by symmetry, so the exact halfway angle can be
  // expected here.
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(from, negatedTo, 0.5f), Quaternion::Euler(0, 45, 0)));
  for (float t : {0.1f, 0.3f, 0.7f}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(IsUnit(Quaternion::Lerp(from, to, t)));
    EXPECT_TRUE(IsUnit(Quaternion::Slerp(from, to, t)));
    // Only Slerp is held to an angle proportional to t. Lerp keeps unit length and the same path,
    // but its turning speed varies between the ends.
    EXPECT_NEAR(Quaternion::Angle(from, Quaternion::Slerp(from, to, t)), 90 * t, 1e-3f);
  }
}

TEST(Quaternion, RotateTowardsTurnsByAtMostTheStepAndStopsExactlyOnTheTarget) {
  const Quaternion target = Quaternion::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, target, 30), Quaternion::Euler(0, 30, 0)));
  Quaternion q = Quaternion::identity;
  int steps = 0;
  // Compares raw components because operator== would already accept a rotation slightly short of
  // the target. The limit of 10 ends the loop if the target is never hit exactly, and the step
  // count below then fails.
  while (!(q.x == target.x && q.y == target.y && q.z == target.z && q.w == target.w) && steps < 10) {
    const Quaternion next = Quaternion::RotateTowards(q, target, 25);
    EXPECT_LE(Quaternion::Angle(q, next), 25.0f + 1e-3f);
    q = next;
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 25 + 25 + 25 + 15
}

TEST(Quaternion, AngleAxisOfAZeroAxisIsIdentityAndToAngleAxisInvertsIt) {
  // A zero axis gives no direction to turn about, so the 45 degrees are ignored.
  EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);
  float degrees = 0;
  Vector3 axis;
  // The axis has length 5 and comes back normalised: 3/5 = 0.6 and 4/5 = 0.8.
  Quaternion::AngleAxis(70, {0, 3, 4}).ToAngleAxis(degrees, axis);
  EXPECT_NEAR(degrees, 70, 1e-4f);
  EXPECT_TRUE(VecNear(axis, {0, 0.6f, 0.8f}));
}

// ---------------------------------------------------------------------------------------------
// LookRotation and FromToRotation, including the degenerate inputs gameplay produces.

TEST(LookRotation, PointsForwardAlongTheDirectionWithUpInThePlaneOfTheHint) {
  struct Case {
    Vector3 forward, up;
  };
  // Forward need not be unit length, as {0, 0, 5} shows, and the hint need not be perpendicular to
  // it. The row with up along +X asks for a pure roll, which a test with only the default hint
  // would miss.
  const Case cases[] = {
      {{1, 0, 0}, Vector3::up},    {{0, 0, -1}, Vector3::up},   {{1, 1, 1}, Vector3::up},
      {{0.3f, -0.9f, 0.2f}, Vector3::up}, {{0, 0, 5}, Vector3::up}, {{0, 0, 1}, {1, 0, 0}},
      {{2, -1, 3}, {0.1f, 1, -0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.forward << " up " << c.up);
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsUnit(q));
    EXPECT_TRUE(VecNear(q * Vector3::forward, c.forward.normalized()));
    // Forward alone leaves the roll open; this line pins it. For forward +X and up +Y the cross
    // product is (0, 0, -1), so someone facing right has their right hand towards the back.
    EXPECT_TRUE(VecNear(q * Vector3::right, Vector3::Cross(c.up, c.forward).normalized()));
    // Only the side is checked, since the hint is usually not at a right angle to forward and the
    // resulting up then leans away from it.
    EXPECT_GT(Vector3::Dot(q * Vector3::up, c.up), 0.0f);
  }
  // Called without a hint, so this also covers the default argument. The next line looks down at a
  // slope of one to one, which is pitch +45 because positive pitch points down.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
}

TEST(LookRotation, ZeroOrTinyForwardGivesIdentity) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
  // Too short to normalise, so it counts as no direction at all, just like zero.
  EXPECT_EQ(Quaternion::LookRotation({1e-7f, 0, 0}), Quaternion::identity);
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero, Vector3::zero), Quaternion::identity);
}

TEST(LookRotation, ForwardAlongTheUpHintStillLooksThereWithoutNaN) {
  struct Case {
    Vector3 forward, up;
  };
  // Here up x forward is zero, either because the two are parallel or because the hint is zero, so
  // no right axis can be built from the hint. Normalising that zero without a fallback is how NaN
  // would get in.
  const Case cases[] = {
      {Vector3::up, Vector3::up}, {Vector3::down, Vector3::up}, {{0, 5, 0}, Vector3::up},
      {{1, 0, 0}, {2, 0, 0}},     {{0, 0, 1}, Vector3::zero},   {{1, 1, 0}, Vector3::zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.forward << " up " << c.up);
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsFinite(q));
    EXPECT_TRUE(IsUnit(q));
    // Only the forward direction is checked; the roll is left free, because the input does not
    // determine it.
    EXPECT_TRUE(VecNear(q * Vector3::forward, c.forward.normalized()));
  }
}

TEST(FromToRotation, TurnsFromOntoToForParallelPerpendicularAndOppositePairs) {
  struct Case {
    Vector3 from, to;
  };
  // Opposite pairs are the hard ones, as the cross product that would give the turning axis
  // vanishes. {1e-4, 0, -1} and {0, 1, 1e-5} sit just beside that case, where the axis exists but
  // is tiny and easily lost to rounding.
  const Case cases[] = {
      {Vector3::forward, Vector3::forward}, {Vector3::forward, {0, 0, 7}},      {Vector3::forward, Vector3::right},
      {Vector3::up, {1, 1, 0}},             {{1, 2, 3}, {-3, 0.5f, 2}},         {Vector3::forward, Vector3::back},
      {Vector3::up, Vector3::down},         {Vector3::right, Vector3::left},    {{1, 2, 3}, {-1, -2, -3}},
      {Vector3::forward, {1e-4f, 0, -1}},   {{0, 1, 1e-5f}, Vector3::down},     {{0.2f, 0.9f, -0.4f}, {-2, -9, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(IsUnit(q));
    EXPECT_TRUE(VecNear(q * c.from.normalized(), c.to.normalized(), 2e-5f));
    // The shortest turn: its angle is the angle between the directions.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-2f);
  }
}

TEST(FromToRotation, ForwardOntoBackTurnsAboutUpAndKeepsUp) {
  // For exactly opposite vectors any perpendicular axis would give a shortest turn. This test
  // fixes the choice for forward and back to the up axis, so something turning around does not end
  // up upside down.
  const Quaternion q = Quaternion::FromToRotation(Vector3::forward, Vector3::back);
  EXPECT_TRUE(VecNear(q * Vector3::up, Vector3::up));
  EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 180, 0)));
}

TEST(FromToRotation, ZeroVectorsGiveIdentity) {
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::up, Vector3::zero), Quaternion::identity);
  // A vector too short to normalise has no direction and is treated like the zero vectors above.
  EXPECT_EQ(Quaternion::FromToRotation({1e-8f, 0, 0}, Vector3::back), Quaternion::identity);
}

// ---------------------------------------------------------------------------------------------
// Vectors.

TEST(Vector3, NormalisingANearZeroVectorGivesZeroAndOthersGiveUnitLength) {
  struct Case {
    Vector3 in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows put the cutoff between 9e-6 and 2e-5 in length: below it the result is zero, and so
  // it is for NaN. The huge rows guard the other end, since 1e20 squared is 1e40 and overflows
  // float, so a length computed naively would be infinite.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},          {{1e-6f, 0, 0}, {0, 0, 0}},       {{5e-6f, 5e-6f, 0}, {0, 0, 0}},
      {{9e-6f, 0, 0}, {0, 0, 0}},      {{nan, 0, 0}, {0, 0, 0}},         {{2e-5f, 0, 0}, {1, 0, 0}},
      {{3, 4, 0}, {0.6f, 0.8f, 0}},    {{0, -1e30f, 0}, {0, -1, 0}},     {{1e20f, 1e20f, 0}, {0.70710678f, 0.70710678f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in);
    const Vector3 n = c.in.normalized();
    EXPECT_TRUE(VecNear(n, c.out, 1e-6f));
    // The in-place form has to agree with normalized() on each row, including the zero results.
    Vector3 inPlace = c.in;
    inPlace.Normalize();
    EXPECT_TRUE(VecNear(inPlace, c.out, 1e-6f));
  }
  // Vector2 follows the same rule: a near-zero length gives zero and others a unit vector.
  EXPECT_EQ((Vector2{3e-6f, 0}).normalized(), Vector2::zero);
  EXPECT_EQ((Vector2{0, -4}).normalized(), Vector2::down);
}

TEST(Vector3, EqualityMeansSquaredDistanceBelow1e10) {
  struct Case {
    Vector3 a, b;
    bool equal;
  };
  // 9e-6 squared is 8.1e-11 and counts as equal; 1.1e-5 squared is 1.21e-10 and does not. Three
  // components of 6e-6 sum to 1.08e-10, so they differ although each is small. The row at 100
  // shows that the limit does not grow with the size of the values.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},           {{0, 0, 0}, {9e-6f, 0, 0}, true},
      {{0, 0, 0}, {1.1e-5f, 0, 0}, false},    {{100, 0, 0}, {100, 0, 1e-4f}, false},
      {{0, 0, 0}, {6e-6f, 6e-6f, 6e-6f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(Vector3, ProjectionsAnglesAndClampsHandleDegenerateInputs) {
  EXPECT_TRUE(VecNear(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::up), {1, 0, 3}));
  EXPECT_TRUE(VecNear(Vector3::ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));  // normal need not be unit
  // A zero normal describes no plane, so the vector comes back unchanged, whereas projecting onto
  // a zero vector further down gives zero.
  EXPECT_TRUE(VecNear(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::zero), {1, 2, 3}));
  // The target need not be unit length: dot 6 over squared length 4 is 1.5, times {0, 0, 2} gives
  // {0, 0, 3}.
  EXPECT_TRUE(VecNear(Vector3::Project({1, 2, 3}, {0, 0, 2}), {0, 0, 3}));
  EXPECT_TRUE(VecNear(Vector3::Project({1, 2, 3}, Vector3::zero), Vector3::zero));
  EXPECT_TRUE(VecNear(Vector3::Reflect({1, -1, 0}, Vector3::up), {1, 1, 0}));

  struct AngleCase {
    Vector3 from, to;
    float degrees;
  };
  // At 0.01 degrees the cosine rounds to exactly 1 in float, so the turn survives only in the
  // sine. An arc cosine of the dot product would report 0 and fail the row that uses this value.
  const float small = 0.01f * Mathf::Deg2Rad;
  const AngleCase angles[] = {
      {Vector3::forward, Vector3::right, 90}, {Vector3::forward, Vector3::back, 180},
      {Vector3::forward, {0, 0, 3}, 0},       {Vector3::zero, Vector3::up, 0},
      {Vector3::forward, {std::sin(small), 0, std::cos(small)}, 0.01f},
  };
  for (const AngleCase& c : angles) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f);
  }
  // The mirror image of the +90 towards right: turning left about up is negative.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90, 1e-4f);

  // Length 50 is scaled by 5/50, which keeps the direction. The next line has length 5 under a
  // limit of 10 and must stay as it is.
  EXPECT_TRUE(VecNear(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
  EXPECT_TRUE(VecNear(Vector3::ClampMagnitude({0, 3, 4}, 10), {0, 3, 4}));
  EXPECT_TRUE(VecNear(Vector3::Min({1, 5, -2}, {3, -1, 0}), {1, -1, -2}));
  EXPECT_TRUE(VecNear(Vector3::Max({1, 5, -2}, {3, -1, 0}), {3, 5, 0}));
  EXPECT_TRUE(VecNear(Vector3::Scale({1, 2, 3}, {2, 0, -1}), {2, 0, -3}));
}

TEST(Vector3, LerpClampsAndMoveTowardsNeverPassesTheTarget) {
  const Vector3 a{0, 0, 0}, b{10, 0, 0};
  EXPECT_TRUE(VecNear(Vector3::Lerp(a, b, 0.3f), {3, 0, 0}));
  EXPECT_TRUE(VecNear(Vector3::Lerp(a, b, 1.5f), b));
  EXPECT_TRUE(VecNear(Vector3::Lerp(a, b, -1.0f), a));
  EXPECT_TRUE(VecNear(Vector3::LerpUnclamped(a, b, 1.5f), {15, 0, 0}));
  // The distance is 5, so a step of 2.5 covers half of it. The next step of 7 is longer than the
  // distance and stops on the target.
  EXPECT_TRUE(VecNear(Vector3::MoveTowards(a, {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
  EXPECT_TRUE(VecNear(Vector3::MoveTowards(a, {3, 4, 0}, 7), {3, 4, 0}));
  // Distance zero, where dividing by the distance to get a direction would produce NaN.
  EXPECT_TRUE(VecNear(Vector3::MoveTowards(b, b, 1), b));
}

// ---------------------------------------------------------------------------------------------
// Smooth damping.

TEST(SmoothDamp, ReachesTheTargetWithoutOvershootForShortAndLongFrames) {
  struct Case {
    float from, to, smoothTime, dt;
  };
  // Includes frames longer than the smoothing time, where simple integration would overshoot, a
  // smoothing time of zero, and a start that is already on the target.
  const Case cases[] = {
      {0, 10, 0.3f, 1.0f / 60}, {10, 0, 0.3f, 1.0f / 60}, {0, 10, 0.3f, 0.5f}, {0, 10, 0.05f, 0.1f},
      {-5, 5, 1.0f, 1.0f / 30}, {0, 10, 0.0f, 1.0f / 60}, {3, 3, 0.3f, 1.0f / 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " T=" << c.smoothTime << " dt=" << c.dt);
    float value = c.from, velocity = 0;
    // The vector moves along a fixed line with the same start and end factors as the scalar, so
    // one table drives both forms.
    Vector3 vecValue = Vector3{1, -2, 0.5f} * c.from, vecVelocity;
    const Vector3 vecTarget = Vector3{1, -2, 0.5f} * c.to;
    // Multiplying by the sign lets the same two checks serve rising and falling rows. When start
    // and target coincide Sign gives 1, and both checks then force the value to stay put.
    const float direction = Mathf::Sign(c.to - c.from);
    // The run time grows with the smoothing time, 7 seconds for 0.3 and 14 for 1.0, so slow rows
    // also have time to settle within the tolerances below.
    for (float t = 0; t < 4 + 10 * c.smoothTime; t += c.dt) {
      const float next = Mathf::SmoothDamp(value, c.to, velocity, c.smoothTime, Mathf::Infinity, c.dt);
      ASSERT_GE((next - value) * direction, 0.0f) << "reversed at t=" << t;
      ASSERT_GE((c.to - next) * direction, 0.0f) << "overshot at t=" << t;
      value = next;
      const Vector3 vecNext = Vector3::SmoothDamp(vecValue, vecTarget, vecVelocity, c.smoothTime, Mathf::Infinity, c.dt);
      // The remaining way before and after the step must not point in opposite directions; a
      // negative dot product means the step went past the target.
      ASSERT_GE(Vector3::Dot(vecTarget - vecNext, vecTarget - vecValue), 0.0f) << "vector overshot at t=" << t;
      vecValue = vecNext;
    }
    EXPECT_NEAR(value, c.to, 1e-3f);
    EXPECT_NEAR(velocity, 0, 1e-2f);
    EXPECT_TRUE(VecNear(vecValue, vecTarget, 1e-3f));
  }
}

TEST(SmoothDamp, ArrivingFastStopsOnTheTargetInsteadOfPassingIt) {
  // At 50 units a second a 1/60 s frame covers about 0.83, and the target is only 1 away. The
  // damping alone is too weak to stop in time, so the second step would pass the target and has to
  // be cut off there.
  float value = 0, velocity = 50;
  Vector3 vecValue, vecVelocity{0, 0, 50};
  for (int i = 0; i < 120; ++i) {
    value = Mathf::SmoothDamp(value, 1, velocity, 0.3f, Mathf::Infinity, 1.0f / 60);
    ASSERT_LE(value, 1.0f) << "step " << i;
    vecValue = Vector3::SmoothDamp(vecValue, Vector3::forward, vecVelocity, 0.3f, Mathf::Infinity, 1.0f / 60);
    ASSERT_LE(vecValue.z, 1.0f) << "step " << i;
  }
  // Exact on purpose: the value is placed on the target and the velocity cleared. Leftover
  // velocity would carry it off again on the next frame.
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(velocity, 0.0f);
  EXPECT_TRUE(VecNear(vecValue, Vector3::forward, 1e-6f));
}

TEST(SmoothDamp, FollowsTheCriticallyDampedClosedForm) {
  // One step from rest: x = ωdt, e = 1/(1 + x + 0.48x² + 0.235x³), output = target + (1 + x)e·(current − target).
  const float omega = 2.0f / 0.5f, dt = 0.1f, x = omega * dt;
  const float e = 1.0f / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float velocity = 0;
  const float out = Mathf::SmoothDamp(0, 10, velocity, 0.5f, Mathf::Infinity, dt);
  // Gives about 10 - 1.4 * 0.6703 * 10 = 0.616 for the value and 16 * 0.1 * 10 * 0.6703 = 10.7 for
  // the velocity. Changing a coefficient of the polynomial shows up here, while the overshoot
  // tests could still pass.
  EXPECT_NEAR(out, 10 + (1 + x) * e * (0 - 10), 1e-5f);
  EXPECT_NEAR(velocity, -omega * omega * dt * (0 - 10) * e, 1e-4f);
}

TEST(SmoothDamp, MaxSpeedLimitsTheDistanceTheTargetPullsFrom) {
  float value = 0, velocity = 0;
  float maxSeen = 0;
  for (int i = 0; i < 600; ++i) {
    const float next = Mathf::SmoothDamp(value, 100, velocity, 0.5f, 5, 1.0f / 60);
    // Multiplying by 60 turns the distance of one frame into units per second, to compare with the
    // limit of 5.
    maxSeen = Mathf::Max(maxSeen, (next - value) * 60);
    value = next;
  }
  EXPECT_LE(maxSeen, 5.0f * 1.01f);
  // 600 frames are 10 seconds, so at most about 50 of the 100 units can be covered. The bound of
  // 40 leaves room for getting up to speed.
  EXPECT_GT(value, 40.0f);  // still moving at about the capped speed
}

TEST(SmoothDamp, ZeroFrameTimeChangesNothing) {
  float velocity = 2;
  // Deriving a velocity from the change in position would divide by zero here. Both the value and
  // the velocity passed in must come through unchanged, so that motion resumes after a frame
  // without elapsed time.
  EXPECT_EQ(Mathf::SmoothDamp(1, 10, velocity, 0.3f, Mathf::Infinity, 0), 1);
  EXPECT_EQ(velocity, 2);
  Vector3 vecVelocity{1, 0, 0};
  EXPECT_TRUE(VecNear(Vector3::SmoothDamp({1, 0, 0}, {5, 0, 0}, vecVelocity, 0.3f, Mathf::Infinity, 0), {1, 0, 0}));
  EXPECT_TRUE(VecNear(vecVelocity, {1, 0, 0}));
}

TEST(SmoothDamp, AngleFormTakesTheShortWayAcross360) {
  float angle = 350, velocity = 0;
  for (int i = 0; i < 300; ++i) {
    // The returned angle is not wrapped: it climbs from 350 towards 370, which is what makes the
    // simple comparison below valid.
    const float next = Mathf::SmoothDampAngle(angle, 10, velocity, 0.2f, Mathf::Infinity, 1.0f / 60);
    ASSERT_GE(next, angle);  // increasing through 360, never the long way down
    angle = next;
  }
  EXPECT_TRUE(SameAngle(angle, 10));
  // SameAngle would also accept 730, so this bound excludes an extra full turn.
  EXPECT_LT(angle, 371.0f);
}

// ---------------------------------------------------------------------------------------------
// Scalar helpers.

TEST(Mathf, LerpAngleAndDeltaAngleTakeTheShortWayAcross0And360) {
  struct Case {
    float a, b, t, lerp, delta;
  };
  // The delta is the short way in -180..180 and the interpolated angle is a plus t times that
  // delta: 170 to -170 is +20, so halfway is 180. 750 is 30 after two whole turns, and factors of
  // 2 and -1 are clamped to the ends.
  const Case cases[] = {
      {350, 10, 0.5f, 0, 20},   {10, 350, 0.5f, 0, -20},   {0, 270, 0.5f, -45, -90}, {0, 90, 0.5f, 45, 90},
      {170, -170, 0.5f, 180, 20}, {0, 750, 1, 30, 30},     {350, 10, 2, 10, 20},     {-10, 10, -1, -10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " -> " << c.b << " t=" << c.t);
    EXPECT_TRUE(SameAngle(Mathf::LerpAngle(c.a, c.b, c.t), c.lerp));
    EXPECT_NEAR(Mathf::DeltaAngle(c.a, c.b), c.delta, 1e-4f);
  }
  // 350 + 0.5 * 20 = 360, checked without the modulo so that a wrapped result of 0 would fail.
  // Callers that need 0..360 have to wrap it themselves.
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360, 1e-4f);  // not wrapped
}

TEST(Mathf, InverseLerpIsZeroForAnEmptySpanAndClampedOtherwise) {
  struct Case {
    float a, b, v, t;
  };
  // A descending span works too: (2.5 - 10) / (0 - 10) = 0.75. With equal ends the division would
  // be by zero, so the result is 0 whatever the value, even 100.
  const Case cases[] = {{0, 10, 5, 0.5f}, {0, 10, -5, 0}, {0, 10, 15, 1}, {10, 0, 2.5f, 0.75f}, {3, 3, 3, 0}, {3, 3, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ".." << c.b << " at " << c.v);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(c.a, c.b, c.v), c.t);
  }
}

TEST(Mathf, RepeatAndPingPongWrapNegativeInputsToo) {
  struct Case {
    float t, length, repeat, pingPong;
  };
  // Repeat stays in the range from 0 up to the length also for negative input, unlike fmod, which
  // keeps the sign: -1 with length 3 gives 2. PingPong has a period of twice the length, so -1
  // becomes 5 in a period of 6 and folds back to 1. A length of zero gives 0.
  const Case cases[] = {
      {0, 3, 0, 0},     {7, 3, 1, 1},      {-1, 3, 2, 1},  {-3, 3, 0, 3},     {-0.5f, 1, 0.5f, 0.5f},
      {4, 3, 1, 2},     {-4, 3, 2, 2},     {6, 3, 0, 0},   {-7.25f, 2, 0.75f, 0.75f}, {5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "t=" << c.t << " length=" << c.length);
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f);
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f);
  }
}

TEST(Mathf, InterpolationsClampTheirFactor) {
  struct Case {
    float a, b, t, lerp, smoothStep;
  };
  // SmoothStep weights the span by t * t * (3 - 2t), which is 0.15625 at t = 0.25. That gives 2 +
  // 2 * 0.15625 = 2.3125, and 10 - 10 * 0.15625 = 8.4375 for the falling row.
  const Case cases[] = {
      {0, 10, 0.5f, 5, 5}, {0, 10, -1, 0, 0}, {0, 10, 2, 10, 10}, {2, 4, 0.25f, 2.5f, 2.3125f}, {10, 0, 0.25f, 7.5f, 8.4375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ".." << c.b << " t=" << c.t);
    EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.t), c.lerp);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(c.a, c.b, c.t), c.smoothStep);
  }
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
}

TEST(Mathf, MoveTowardsStopsOnTheTargetAndTheAngleFormWraps) {
  struct Case {
    float from, to, step, linear, angular;
  };
  // From 350 to 10 the linear form walks down, 345 after a step of 5, while the angle form goes up
  // to 355. With a step of 30 the linear form reaches 320, but the angle form has only 20 to go
  // and stops at 10.
  const Case cases[] = {
      {0, 10, 3, 3, 3}, {0, 10, 30, 10, 10}, {10, 0, 3, 7, 7}, {350, 10, 5, 345, 355}, {350, 10, 30, 320, 10}, {10, 350, 5, 15, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " by " << c.step);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.from, c.to, c.step), c.linear);
    EXPECT_TRUE(SameAngle(Mathf::MoveTowardsAngle(c.from, c.to, c.step), c.angular, 1e-4f));
  }
}

TEST(Mathf, RoundingSignAndInverseTrigAreSafeAtTheEdges) {
  // Zero counts as positive, so code that multiplies by Sign never loses its value to a zero
  // factor.
  EXPECT_EQ(Mathf::Sign(0), 1);
  EXPECT_EQ(Mathf::Sign(-2), -1);
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(Mathf::RoundToInt(-2.6f), -3);
  // Converting a float outside the int range is undefined in C++, so these functions have to limit
  // the value before the cast. Infinity saturates in the same way, and NaN becomes 0.
  EXPECT_EQ(Mathf::FloorToInt(1e20f), INT_MAX);
  EXPECT_EQ(Mathf::FloorToInt(-Mathf::Infinity), INT_MIN);
  EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  // Rounding can push a cosine just past 1, where std::acos returns NaN. The argument is clamped
  // first, so the result is that of the nearest valid input.
  EXPECT_EQ(Mathf::Acos(1.0000001f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::Asin(-1.0000001f), -Mathf::PI / 2);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

// ---------------------------------------------------------------------------------------------
// Curves, colours, matrices.

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndHoldsTheEndsOutside) {
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 1, 2);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  AnimationCurve hump;
  // Added out of time order to show that AddKey sorts as it inserts. The first two fields are time
  // and value, and the zero tangents make the curve flat at each key.
  hump.AddKey({1, 0, 0, 0});
  hump.AddKey({0, 0, 0, 0});
  hump.AddKey({0.5f, 1, 0, 0});
  struct Case {
    float t, linear, ease, hump;
  };
  // Times before the first and after the last key return the end values. At 0.25 the ease has t *
  // t * (3 - 2t) = 0.15625, while the hump is halfway through its first half-length segment and
  // gives 0.5.
  const Case cases[] = {
      {-1, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0.5f, 0.15625f, 0.5f}, {0.5f, 1, 0.5f, 1}, {0.75f, 1.5f, 0.84375f, 0.5f},
      {1, 2, 1, 0},  {3, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(linear.Evaluate(c.t), c.linear, 1e-5f);
    EXPECT_NEAR(ease.Evaluate(c.t), c.ease, 1e-5f);
    EXPECT_NEAR(hump.Evaluate(c.t), c.hump, 1e-5f);
  }
  // ASSERT, because the next line indexes the keys and must not run if there are too few.
  ASSERT_EQ(hump.keys.size(), 3u);
  EXPECT_EQ(hump.keys[1].time, 0.5f);  // AddKey keeps time order
}

TEST(AnimationCurve, EmptySingleConstantAndSteppedCurvesGiveSensibleValues) {
  // No keys means no value to hold, so the result is 0.
  EXPECT_EQ(AnimationCurve{}.Evaluate(0.5f), 0.0f);
  AnimationCurve single;
  // The non-zero tangents must not extend the curve beyond its only key; both sides hold 4.
  single.AddKey({0.3f, 4, 1, 1});
  EXPECT_EQ(single.Evaluate(-5), 4.0f);
  EXPECT_EQ(single.Evaluate(5), 4.0f);
  EXPECT_EQ(AnimationCurve::Constant(0, 1, 0.7f).Evaluate(0.4f), 0.7f);
  AnimationCurve stepped;
  // An infinite tangent marks a step: the segment holds its first value until the next key. Put
  // through the Hermite formula, it would yield infinity or NaN.
  stepped.keys = {{0, 1, 0, Mathf::Infinity}, {1, 5, 0, 0}};
  EXPECT_EQ(stepped.Evaluate(0.9f), 1.0f);
  // NaN compares false with each key time, so a search by time needs a defined outcome; here it is
  // the first key's value.
  EXPECT_EQ(stepped.Evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f);
  AnimationCurve unsorted;
  // Assigning the keys directly bypasses the ordering done by AddKey, so SortKeys has to be called
  // before the curve is evaluated.
  unsorted.keys = {{1, 10, 0, 0}, {0, 0, 0, 0}};
  unsorted.SortKeys();
  EXPECT_NEAR(unsorted.Evaluate(0.5f), 5, 1e-5f);
}

TEST(Color, LerpClampsAndWithAlphaKeepsTheChannels) {
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color::gray);
  EXPECT_EQ(Color::Lerp(Color::red, Color::green, 2.0f), Color::green);
  EXPECT_EQ(Color::Lerp(Color::red, Color::green, -1.0f), Color::red);
  EXPECT_EQ(Color::white.WithAlpha(0.25f), (Color{1, 1, 1, 0.25f}));
  EXPECT_EQ(Color::white * Color::red, Color::red);
  // Addition includes alpha and does not clamp, hence the alpha of 2.
  EXPECT_EQ(Color::red + Color::green, (Color{1, 1, 0, 2}));
}

TEST(TRS, MapsLocalPointsToPositionPlusRotatedScaledPoint) {
  // An uneven scale combined with a rotation about three axes makes the order matter; with a
  // uniform scale, swapping scale and rotation would go unnoticed.
  const Vector3 position{1, 2, 3}, scale{2, 3, 0.5f};
  const Quaternion rotation = Quaternion::Euler(10, 70, -20);
  const glm::mat4 m = engine::TRS(position, rotation, scale);
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{-2, 5, 0.25f}}) {
    SCOPED_TRACE(::testing::Message() << p);
    // w = 1 makes the translation count; with 0 the vector would be transformed as a direction and
    // the position ignored. The zero point in the list isolates the translation, which must equal
    // the position.
    const glm::vec4 world = m * glm::vec4(p.x, p.y, p.z, 1.0f);
    // Scale first, then rotation, then position. The tolerance is wider than the default because
    // the scaled coordinates reach 15, where float rounding is coarser.
    EXPECT_TRUE(VecNear({world.x, world.y, world.z}, position + rotation * Vector3::Scale(p, scale), 1e-4f));
  }
}
