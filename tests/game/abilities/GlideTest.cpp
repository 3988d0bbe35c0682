// Gliding: high in the air with movement input the hero lies flat, flies forward at the set
// speed and sinks at exactly the set rate; on the ground, with ground close below, or once a
// grapple starts there is no glide, and releasing the input ends it.

#include <gtest/gtest.h>

#include "tests/game/abilities/GrappleHeroScene.h"

namespace game::test {
namespace {

using namespace engine;

constexpr int kMaxFramesToGlideState = 60;

// Holds forward input until the animator plays "Glide"; false if it never gets there.
bool EnterGlide(GrappleHeroScene& s) {
  s.Stick(0, 1);
  for (int i = 0; i < kMaxFramesToGlideState; ++i) {
    s.f.Step();
    if (s.animator->GetCurrentAnimatorStateInfo(0).IsName("Glide")) return true;
  }
  return false;
}

TEST(GlideTest, HighInTheAirMovementInputFliesForwardAndSinksAtTheSetRate) {
  GrappleHeroScene s({0, 120, 0});
  s.f.Step();
  s.Stick(0, 1);
  s.f.Step(2);  // the input layer writes in one frame, the physics step of the next reads it
  // Flagged at once, before the animation has entered "Glide": lying flat, normal gravity only.
  ASSERT_TRUE(s.gliding->gliding());
  EXPECT_FALSE(s.animator->GetCurrentAnimatorStateInfo(0).IsName("Glide"));
  EXPECT_EQ(s.capsule->direction, 2);
  EXPECT_EQ(s.motor->m_GravityMultiplier, 1);
  EXPECT_TRUE(s.animator->GetBool("isGliding"));

  ASSERT_TRUE(EnterGlide(s)) << "the animator never entered Glide";
  s.f.Step(2);
  const Vector3 start = s.pos();
  s.f.StepSeconds(2);
  const Vector3 moved = s.pos() - start;
  const float seconds = 2.0f;
  EXPECT_NEAR(moved.y / seconds, -s.gliding->glidingDownwardForce, 0.05f);
  EXPECT_NEAR(moved.z / seconds, s.gliding->glidingForwardSpeed, 0.3f);
  EXPECT_NEAR(moved.x, 0, 0.05f);
  EXPECT_NEAR(s.body->velocity().y, -s.gliding->glidingDownwardForce, 0.01f);

  // Releasing the input ends the glide: upright, double gravity, falling again.
  s.Stick(0, 0);
  s.f.Step(2);
  EXPECT_FALSE(s.gliding->gliding());
  EXPECT_EQ(s.capsule->direction, 1);
  EXPECT_EQ(s.motor->m_GravityMultiplier, 2);
  EXPECT_FALSE(s.animator->GetBool("isGliding"));
  s.f.Step(10);
  EXPECT_LT(s.body->velocity().y, -s.gliding->glidingDownwardForce - 3);
}

TEST(GlideTest, NoGlideOnTheGroundOrWithGroundWithinRangeBelow) {
  struct Case {
    const char* what;
    float height;  // of the feet above the floor at the start
    bool glides;
  };
  const Case cases[] = {
      {"standing on the floor", 0, false},
      {"2 m above the floor (the ground ray from 0.5 m up reaches 2.5 m down)", 2, false},
      {"40 m above the floor", 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrappleHeroScene s({0, c.height, 0});
    if (c.height == 0) s.f.Step(10);  // settled: "OnGround"
    s.Stick(0, 1);
    s.f.Step(2);
    EXPECT_EQ(s.gliding->gliding(), c.glides);
    EXPECT_EQ(s.animator->GetBool("isGliding"), c.glides);
    EXPECT_EQ(s.motor->m_GravityMultiplier, c.glides ? 1 : 2);
  }
}

// The ground ray does not see the slab it starts in: a hero pushed into the ground (beside a
// wall, by a lunge) used to take that for the open air, glide on inside the slab and leave the
// city through its bottom.
TEST(GlideTest, InsideAGroundSlabThereIsNoGlideAndTheHeroIsLiftedOntoItsTop) {
  struct Case {
    const char* what;
    float slabHeight;  // the slab's top is at 0.15 m, as the city's ground
    float feet;        // the hero's feet at the start
    bool lifted;
  };
  const Case cases[] = {
      {"in a ground slab 1.15 m thick (the city's), feet 1 m under its top", 1.15f, -0.85f, true},
      // Where the soak found it: the glide laid the capsule flat (its underside 0.6 m above the
      // feet), the flat capsule settled on the grass, and the ray's start sank under the surface.
      {"lying on the city's grass after a glide take-off, feet 0.61 m under its top", 1.15f, -0.46f, true},
      {"in a slab 8 m thick, feet 1.5 m under its top", 8, -1.35f, true},
      {"deep in a block, its top 6 m above the feet: no glide, no lift", 12, -5.85f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrappleHeroScene s({150, c.feet, 0});  // beyond the scene's floor: nothing under the slab
    s.Box("Slab", {150, 0.15f - c.slabHeight / 2, 0}, {20, c.slabHeight, 20}, 0);
    s.Stick(0, 1);
    for (int i = 0; i < 30; ++i) {
      s.f.Step();
      ASSERT_FALSE(s.gliding->gliding()) << "frame " << i << ", feet at " << s.pos().y;
      ASSERT_EQ(s.motor->m_GravityMultiplier, 2);
    }
    if (c.lifted) {
      EXPECT_NEAR(s.pos().y, 0.15f, 0.1f);
      EXPECT_TRUE(s.motor->m_IsGrounded);
    }
  }
}

TEST(GlideTest, StartingAGrappleEndsTheGlide) {
  GrappleHeroScene s({0, 60, 0});
  s.Box("Tower", {0, 60, 32}, {30, 120, 4}, GrappleHeroScene::kImpactLayer);
  s.Aim({0, 61.6f, -3}, {0, 70, 30});
  s.f.Step();
  ASSERT_TRUE(EnterGlide(s));
  ASSERT_TRUE(s.gliding->gliding());
  s.Press("Fire1");
  ASSERT_TRUE(s.grapple->isGrappling);
  s.f.Step();
  EXPECT_FALSE(s.gliding->gliding());
  EXPECT_EQ(s.motor->m_GravityMultiplier, 2);
}

}  // namespace
}  // namespace game::test
