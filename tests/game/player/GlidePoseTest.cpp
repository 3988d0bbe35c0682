// The hero's glide pose as the animator shows it on the rig: prone along the flight direction
// with the arms spread as wings, where the standing pose is upright.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "game/GameTypes.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace game {
namespace {

TEST(GlidePose, TheGlideLiesAlongTheFlightDirectionWithArmsSpreadWhereStandingIsUpright) {
  struct Case {
    const char* state;
    bool prone;
  };
  for (const Case c : {Case{"Glide", true}, Case{"Grounded", false}}) {
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterRenderTypes();
    RegisterGameTypes();
    test::SceneFixture f;
    Entity* hero = f.Create("Hero");
    // Facing +X: the pose must follow the character's own forward, not the world's.
    hero->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto* animator = hero->AddComponent<Animator>();
    animator->controller = AssetRef<AnimatorController>("Humanoid");
    f.Step();
    // Held as the gliding system and the motor hold them in the air (else the glide ends).
    animator->SetBool("isGliding", c.prone);
    animator->SetBool("OnGround", !c.prone);
    animator->Play(c.state, 0, 0.3f);
    f.Step(3);
    ASSERT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(c.state)) << c.state;
    ASSERT_FALSE(animator->IsInTransition(0)) << c.state;
    auto at = [&](HumanBodyBones b) {
      Transform* t = animator->GetBoneTransform(b);
      EXPECT_TRUE(t) << HumanBoneName(b);
      return t ? t->position() : Vector3::zero;
    };
    const Vector3 head = at(HumanBodyBones::Head), hips = at(HumanBodyBones::Hips);
    const Vector3 feet = (at(HumanBodyBones::LeftFoot) + at(HumanBodyBones::RightFoot)) * 0.5f;
    const Vector3 l = at(HumanBodyBones::LeftHand), r = at(HumanBodyBones::RightHand);
    const Vector3 forward = hero->transform().forward();
    const float along = Vector3::Dot(head - feet, forward);  // head ahead of the feet
    const float rise = head.y - feet.y;
    if (c.prone) {
      EXPECT_GT(along, 1.2f) << c.state << ": the body lies along the flight direction";
      EXPECT_LT(std::fabs(rise), 0.7f) << c.state << ": nearly flat";
      EXPECT_GT(Vector3::Dot(head - hips, forward), 0.4f) << c.state << ": the head leads";
      EXPECT_GT(std::fabs(Vector3::Dot(l - r, hero->transform().right())), 1.2f) << c.state << ": arms spread as wings";
    } else {
      EXPECT_GT(rise, 1.3f) << c.state << ": upright";
      EXPECT_LT(std::fabs(along), 0.4f) << c.state;
    }
  }
}

}  // namespace
}  // namespace game
