// Joints: the spring joint of ropes (range, spring, breaking) and the ragdoll joints (hinge and
// cone-twist).
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/SpringJoint.h"

using namespace engine;
using namespace engine::test;

TEST(SpringJoint, HangsAtTheEndOfItsRangePlusTheStretchOfTheSpring) {
  SceneFixture f;
  Rigidbody* rb = MakeBody(f, "Weight", {0, 8, 0}, Vector3::one * 0.2f, 1.0f);
  auto* joint = rb->entity().AddComponent<SpringJoint>();
  joint->autoConfigureConnectedAnchor = false;
  joint->connectedAnchor = Vector3{0, 10, 0};  // world point (no connected body)
  joint->spring = 200;
  joint->damper = 5;
  joint->maxDistance = 3;
  f.StepSeconds(6);
  EXPECT_NEAR(joint->currentDistance(), 3 + 9.81f / 200, 0.02f);
  EXPECT_NEAR(rb->position().x, 0, 1e-3f);
  // Inside its range the spring does nothing: a body lifted to 1 m below the anchor falls.
  rb->SetPosition({0, 9, 0});
  rb->SetVelocity(Vector3::zero);
  f.Step(3, 0.02f);
  EXPECT_LT(rb->velocity().y, -0.5f);
}

TEST(SpringJoint, PullsTwoBodiesTogetherAndBreaksWhenOverloaded) {
  SceneFixture f;
  Rigidbody* a = MakeBody(f, "A", {-3, 0, 0});
  Rigidbody* b = MakeBody(f, "B", {3, 0, 0});
  a->useGravity = b->useGravity = false;
  auto* joint = a->entity().AddComponent<SpringJoint>();
  joint->connectedBody = b;
  joint->autoConfigureConnectedAnchor = false;
  joint->connectedAnchor = Vector3::zero;
  joint->spring = 5;
  joint->damper = 0.5f;
  joint->maxDistance = 2;
  f.Step(10, 0.02f);  // still stretched after 0.2 s
  EXPECT_GT(a->velocity().x, 0.5f);
  EXPECT_LT(b->velocity().x, -0.5f);
  EXPECT_NEAR(a->velocity().x + b->velocity().x, 0.0f, 1e-3f);  // equal and opposite
  joint->breakForce = 1;
  f.Step(2, 0.02f);
  EXPECT_EQ(a->entity().GetComponent<SpringJoint>(), nullptr);  // broken and removed
}

namespace {
// A 2 m bar hinged at its top edge about x, pushed at its bottom; returns the largest angle.
float SwingBar(bool limited, bool checkAnchor) {
  SceneFixture f;
  Rigidbody* bar = MakeBody(f, "Bar", {0, 5, 0}, {0.2f, 2.0f, 0.2f});
  auto* hinge = bar->entity().AddComponent<HingeJoint>();
  hinge->anchor = Vector3{0, 1, 0};
  hinge->axis = Vector3::right;
  hinge->useLimits = limited;
  hinge->limits.min = -20;
  hinge->limits.max = 20;
  f.Step(1, 0.02f);
  bar->AddForceAtPosition({0, 0, 3}, bar->position() + Vector3{0, -1, 0}, ForceMode::Impulse);
  float maxAngle = 0;
  for (int i = 0; i < 60; ++i) {
    f.Step(1, 0.02f);
    if (checkAnchor) {
      EXPECT_LT(Vector3::Distance(bar->transform().TransformPoint({0, 1, 0}), {0, 6, 0}), 0.03f);
      EXPECT_GT(bar->transform().right().x, 0.999f);  // it only turns about x
    }
    maxAngle = std::max(maxAngle, std::abs(hinge->angle()));
  }
  return maxAngle;
}
}  // namespace

TEST(HingeJoint, SwingsAboutItsAxisAroundAFixedAnchorAndStopsAtItsLimits) {
  EXPECT_GT(SwingBar(false, true), 30.0f);
  EXPECT_LT(SwingBar(true, false), 26.0f);
}

TEST(CharacterJoint, HoldsARagdollBoneAtItsSocketWithinTheSwingCone) {
  SceneFixture f;
  Rigidbody* torso = MakeBody(f, "Torso", {0, 5, 0}, {0.6f, 0.8f, 0.3f});
  torso->isKinematic = true;
  Rigidbody* arm = MakeBody(f, "Arm", {0, 4.1f, 0}, {0.15f, 0.8f, 0.15f});
  auto* joint = arm->entity().AddComponent<CharacterJoint>();
  joint->connectedBody = torso;
  joint->anchor = Vector3{0, 0.4f, 0};  // shoulder at the arm's top
  joint->axis = Vector3::up;            // twist along the bone
  joint->swingAxis = Vector3::right;
  joint->swing1Limit = 40;
  joint->swing2Limit = 40;
  f.Step(1, 0.02f);
  arm->AddForceAtPosition({0, 0, 2}, arm->position() + Vector3{0, -0.4f, 0}, ForceMode::Impulse);
  float maxTilt = 0;
  for (int i = 0; i < 100; ++i) {
    f.Step(1, 0.02f);
    EXPECT_LT(Vector3::Distance(arm->transform().TransformPoint({0, 0.4f, 0}), {0, 4.5f, 0}), 0.05f);
    maxTilt = std::max(maxTilt, Vector3::Angle(arm->transform().up(), Vector3::up));
  }
  EXPECT_GT(maxTilt, 20.0f);
  EXPECT_LT(maxTilt, 48.0f);
  // Turning the bones dynamic and back (ragdoll on/off) keeps the joint working.
  torso->isKinematic = false;
  torso->useGravity = false;
  f.Step(5, 0.02f);
  EXPECT_LT(Vector3::Distance(arm->transform().TransformPoint({0, 0.4f, 0}),
                              torso->transform().TransformPoint({0, -0.5f, 0})),
            0.06f);
}

TEST(CharacterJoint, AJointWaitingForItsBodySwitchedOffHoldsOnceTheBodyIsSwitchedOn) {
  // A living character's ragdoll: the bone bodies start switched off and are switched on at the
  // death, after many steps (with other bodies coming and going in between).
  SceneFixture f;
  Rigidbody* torso = MakeBody(f, "Torso", {0, 5, 0}, {0.6f, 0.8f, 0.3f});
  torso->isKinematic = true;
  Rigidbody* arm = MakeBody(f, "Arm", {0.3f, 4.1f, 0}, {0.15f, 0.8f, 0.15f});
  auto* joint = arm->entity().AddComponent<CharacterJoint>();
  joint->connectedBody = torso;
  joint->anchor = Vector3{0, 0.4f, 0};
  joint->axis = Vector3::up;
  arm->SetEnabled(false);
  f.Step(10, 0.02f);
  Rigidbody* passer = MakeBody(f, "Passer", {20, 0, 0});
  f.Step(5, 0.02f);
  World::Current().Destroy(&passer->entity());
  f.Step(5, 0.02f);
  const Vector3 socket = arm->transform().TransformPoint({0, 0.4f, 0});
  arm->SetEnabled(true);
  f.Step(100, 0.02f);
  // Hanging from its socket, not fallen away.
  EXPECT_LT(Vector3::Distance(arm->transform().TransformPoint({0, 0.4f, 0}), socket), 0.05f);
  EXPECT_GT(arm->transform().position().y, 3.9f);
}
