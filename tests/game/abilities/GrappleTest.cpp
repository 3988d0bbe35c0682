// The grapple: which targets it takes, the pull to within 5 m and the on-foot state after it, the
// jump cancel, the hand-over to wall crawling on an "Impact" wall, a target destroyed mid-swing,
// a pull step too long to land within 5 m, and the rope's points.

#include <gtest/gtest.h>

#include <cmath>

#include "game/abilities/Spring.h"
#include "tests/game/abilities/GrappleHeroScene.h"

namespace game::test {
namespace {

using namespace engine;

// A tower face across +z: its near face at z = 28, 80 m high, on the "Impact" layer.
constexpr float kFace = 28;
const Vector3 kEye{0, 1.6f, -3};
const Vector3 kWallPoint{0, 40, kFace};

Entity* Tower(GrappleHeroScene& s, int layer = GrappleHeroScene::kImpactLayer) {
  return s.Box("Tower", {0, 40, kFace + 2}, {30, 80, 4}, layer);
}

TEST(GrappleTest, GrapplesOnlyTargetsWithinRangeOnTheDetectableLayers) {
  struct Case {
    const char* what;
    float faceZ;  // the target's near face
    int layer;
    bool grapples;
  };
  const Case cases[] = {
      {"a wall in range on a detectable layer", 28, GrappleHeroScene::kImpactLayer, true},
      {"a wall beyond the 60 m range", 70, GrappleHeroScene::kImpactLayer, false},
      {"a wall in range on a layer the grapple ignores", 28, GrappleHeroScene::kNpcLayer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrappleHeroScene s;
    s.Box("Target", {0, 40, c.faceZ + 2}, {30, 80, 4}, c.layer);
    s.Aim(kEye, {0, 40, c.faceZ});
    s.f.Step(10);  // settle on the floor
    const Vector3 before = s.pos();
    s.Press("Fire1");
    EXPECT_EQ(s.grapple->isGrappling, c.grapples);
    EXPECT_EQ(s.animator->GetBool("grapple"), c.grapples);
    if (c.grapples) {
      EXPECT_LT(Vector3::Distance(s.grapple->GetGrapplePoint(), {0, 40, c.faceZ}), 0.05f);
    } else {
      s.f.Step(5);
      EXPECT_LT(Vector3::Distance(s.pos(), before), 0.05f) << "a miss moved the hero";
      EXPECT_FALSE(s.body->isKinematic);
    }
  }
}

TEST(GrappleTest, PullEndsWithinFiveMetresOfThePointAndRestoresTheOnFootState) {
  GrappleHeroScene s;
  Tower(s, 0);  // "Default" layer: grappled, but no crawl hand-over
  s.Aim(kEye, kWallPoint);
  s.f.Step(10);
  s.Press("Fire1");
  ASSERT_TRUE(s.grapple->isGrappling);
  // Facing the point, pitch included.
  const Vector3 toPoint = (kWallPoint - s.pos()).normalized();
  EXPECT_GT(Vector3::Dot(s.hero->transform().forward(), toPoint), 0.999f);

  s.f.Step();
  EXPECT_TRUE(s.body->isKinematic);
  EXPECT_FALSE(s.input->enabled());
  EXPECT_EQ(s.capsule->direction, 2);
  EXPECT_EQ(s.cam->targetOffset, GrappleHeroScene::kSwingCamOffset);
  EXPECT_FALSE(s.animator->GetBool("OnGround"));

  float closest = 1e9f;
  for (int i = 0; i < 150 && (s.grapple->isGrappling || s.grapple->endPending()); ++i) {
    s.f.Step();
    closest = std::min(closest, Vector3::Distance(s.pos(), kWallPoint));
  }
  ASSERT_FALSE(s.grapple->isGrappling) << "the swing never ended";
  EXPECT_LT(Vector3::Distance(s.pos(), kWallPoint), GrappleSystem::kArriveDistance + 0.5f);
  EXPECT_GE(closest, GrappleSystem::kArriveDistance - 1.0f) << "pulled on past the arrival distance";
  EXPECT_FALSE(s.animator->GetBool("grapple"));
  EXPECT_FALSE(s.body->isKinematic);
  EXPECT_TRUE(s.input->enabled());
  EXPECT_EQ(s.capsule->direction, 1);
  EXPECT_EQ(s.cam->targetOffset, GrappleHeroScene::kCamOffset);
  EXPECT_NEAR(s.hero->transform().eulerAngles().x, 0, 0.01f) << "pitch not restored";
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_TRUE(GrappleHeroScene::NoHookErrors());
}

TEST(GrappleTest, ArrivalOnAnImpactWallStartsCrawlingButAJumpCancelNeverDoes) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled with jump" : "arrived");
    GrappleHeroScene s;
    Tower(s);
    s.Aim(kEye, kWallPoint);
    s.f.Step(10);
    s.Press("Fire1");
    ASSERT_TRUE(s.grapple->isGrappling);
    s.f.Step(10);
    const float heightAtCancel = s.pos().y;
    if (cancel) s.Press("Jump");
    s.StepUntilSwingDone();
    ASSERT_FALSE(s.grapple->isGrappling);
    s.f.Step(3);
    EXPECT_EQ(s.crawl->crawling(), !cancel);
    if (cancel) {
      EXPECT_TRUE(s.grapple->endedByJump());
      EXPECT_LT(s.pos().y, heightAtCancel + 1.5f) << "the cancelled swing went on pulling";
      EXPECT_GT(Vector3::Distance(s.pos(), kWallPoint), 20.0f);
    } else {
      EXPECT_GT(s.pos().y, 30.0f);
      EXPECT_TRUE(s.animator->GetBool("isCrawling"));
    }
  }
}

TEST(GrappleTest, APressDuringASwingLetsGoOfTheRope) {
  GrappleHeroScene s;
  Tower(s, 0);
  s.Aim(kEye, kWallPoint);
  s.f.Step(10);
  s.Press("Fire1");
  s.f.Step(5);
  s.Press("Fire1");
  EXPECT_FALSE(s.grapple->isGrappling);
  s.StepUntilSwingDone();
  EXPECT_FALSE(s.body->isKinematic);
  EXPECT_TRUE(s.input->enabled());
}

// A grappled car or body can be removed during the swing (despawn, delayed removal): the swing
// still ends at the point and the gone target is no wall to crawl on.
TEST(GrappleTest, ATargetDestroyedMidSwingEndsTheSwingWithoutCrawling) {
  GrappleHeroScene s;
  Entity* tower = Tower(s);
  s.Aim(kEye, kWallPoint);
  s.f.Step(10);
  s.Press("Fire1");
  ASSERT_TRUE(s.grapple->isGrappling);
  s.f.Step(5);
  s.f.world.Destroy(tower);
  s.StepUntilSwingDone();
  s.f.Step(3);
  EXPECT_FALSE(s.grapple->isGrappling);
  EXPECT_EQ(s.grapple->grappledTarget(), nullptr);
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_FALSE(s.body->isKinematic);
  EXPECT_TRUE(GrappleHeroScene::NoHookErrors());
}

// A step longer than twice the arrival distance can straddle the point (30 → 18 → 6 → −6 m)
// without ever landing within 5 m; the step that reaches the point ends the swing.
TEST(GrappleTest, APullStepThatReachesThePointEndsTheSwingEvenWhenTooLongToLandWithinFiveMetres) {
  GrappleHeroScene s({0, 0.05f, 0});
  s.grapple->grappleMoveSpeed = 12;
  s.Box("Post", {0, 0.5f, 30.5f}, {1, 1, 1}, 0);  // its face 30 m ahead
  s.Aim({0, 0.5f, -0.5f}, {0, 0.5f, 30});
  s.f.Step(10);
  s.Press("Fire1");
  ASSERT_TRUE(s.grapple->isGrappling);
  const int frames = s.StepUntilSwingDone(60);
  EXPECT_FALSE(s.grapple->isGrappling) << "the swing never ended";
  EXPECT_LT(frames, 10);
  EXPECT_LT(Vector3::Distance(s.pos(), s.grapple->GetGrapplePoint()), 12.0f);
}

TEST(GrappleTest, RopeRunsFromTheHandWithQualityPlusOnePointsAndVanishesWhenTheSwingEnds) {
  for (const int quality : {8, 0, -3}) {
    SCOPED_TRACE(quality);
    GrappleHeroScene s;
    Tower(s, 0);
    s.rope->quality = quality;
    s.rope->waveCount = 3;
    s.Aim(kEye, kWallPoint);
    s.f.Step(10);
    EXPECT_EQ(s.line->positionCount(), 0);
    s.Press("Fire1");
    ASSERT_TRUE(s.grapple->isGrappling);
    s.f.Step(3);
    const int segments = std::max(1, quality);
    ASSERT_EQ(s.line->positionCount(), segments + 1);
    const Vector3 hand = s.animator->GetBoneTransform(HumanBodyBones::RightIndexIntermediate)->position();
    EXPECT_LT(Vector3::Distance(s.line->GetPosition(0), hand), 1e-3f);
    for (int i = 0; i <= segments; ++i) {
      const Vector3 p = s.line->GetPosition(i);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "point " << i;
    }
    // A whole number of half-waves: no wave at either end, the far end on the hand-to-end line.
    EXPECT_LT(Vector3::Distance(s.line->GetPosition(segments), s.rope->currentEnd()), 1e-3f);
    s.StepUntilSwingDone();
    EXPECT_EQ(s.line->positionCount(), 0);
  }
}

TEST(GrappleTest, SpringThrownFromRestSwingsOutAndDiesDown) {
  Spring spring;
  spring.SetTarget(0);
  spring.SetStrength(800);
  spring.SetDamper(14);
  spring.SetVelocity(15);
  float peak = 0;
  for (int i = 0; i < 30; ++i) {
    spring.Update(1.0f / 30);
    peak = std::max(peak, std::abs(spring.Value()));
  }
  EXPECT_GT(peak, 0.2f);
  for (int i = 0; i < 60; ++i) spring.Update(1.0f / 30);
  EXPECT_LT(std::abs(spring.Value()), 0.02f);
  spring.Reset();
  spring.Update(1.0f / 30);
  EXPECT_EQ(spring.Value(), 0.0f);
}

}  // namespace
}  // namespace game::test
