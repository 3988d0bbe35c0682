// Steering by the ray fan: turning away from walls, leaving the turning to the motor when
// nothing is hit, and where a chaser stops.

#include <gtest/gtest.h>

#include <cmath>

#include "NpcTestScene.h"

namespace game::test {
namespace {

using namespace engine;

Entity* Wall(NpcTestScene& s, Vector3 centre, Vector3 size) {
  Entity* w = s.f.Create("Wall");
  w->transform().SetPosition(centre);
  w->AddComponent<BoxCollider>()->size = size;
  return w;
}

struct Walker {
  Entity* e;
  AIAgent* agent;
  AIBehaviour* behaviour;
};

// A calm pedestrian facing +Z with the hero far behind it, so it walks straight ahead.
Walker MakeWalker(NpcTestScene& s, Vector3 at) {
  Entity* e = s.Pedestrian(at, 100, false);
  auto* b = e->AddComponent<AIBehaviour>();
  b->minDistanceForWeaponAttack = 10;
  b->minDistanceForMeleeAttack = 1.2f;
  auto* a = e->AddComponent<AIAgent>();
  a->rayLength = 2;
  a->maxAngle = 40;
  a->turnSpeed = 90;
  a->detectableLayers = LayerMask(1u);  // Default: the walls
  return {e, a, b};
}

float Yaw(const Entity& e) {
  float y = e.transform().eulerAngles().y;
  return y > 180 ? y - 360 : y;
}

TEST(AIAgent, TurnsAwayFromTheSideThatIsBlockedAndStopsTurningWhenBoxedIn) {
  struct Row {
    const char* what;
    bool left, right, front;
    float turnSign;  // +1 right, −1 left, 0 none
  };
  for (const Row& r : {Row{"wall on the right", false, true, false, -1}, Row{"wall on the left", true, false, false, +1},
                       Row{"wall ahead only", false, false, true, -1}, Row{"walls ahead and on both sides", true, true, true, 0},
                       Row{"nothing", false, false, false, 0}}) {
    SCOPED_TRACE(r.what);
    NpcTestScene s;
    s.Hero({0, 0, -60});
    Walker w = MakeWalker(s, {0, 0, 0});
    // Posts where the rays run (0.5 m up): the outer side ray at ±40°, the front ray ahead.
    if (r.right) Wall(s, {1.0f, 0.5f, 1.2f}, {0.3f, 1, 0.3f});
    if (r.left) Wall(s, {-1.0f, 0.5f, 1.2f}, {0.3f, 1, 0.3f});
    if (r.front) Wall(s, {0, 0.5f, 2.2f}, {0.3f, 1, 0.3f});
    w.e->GetComponent<Rigidbody>()->isKinematic = true;  // measure the turn alone
    w.e->GetComponent<ThirdPersonCharacter>()->SetEnabled(false);
    s.f.Step(1);
    const float before = Yaw(*w.e);
    s.f.Step(1);
    EXPECT_EQ(w.agent->rightHit(), r.right);
    EXPECT_EQ(w.agent->leftHit(), r.left);
    EXPECT_EQ(w.agent->frontHit(), r.front);
    const float turned = Yaw(*w.e) - before;
    if (r.turnSign == 0) {
      EXPECT_NEAR(turned, 0, 0.01f);
    } else {
      EXPECT_NEAR(turned, r.turnSign * 90 * engine::test::SceneFixture::kFrame, 0.01f);
    }
  }
}

TEST(AIAgent, AWalkerHeadingForAWallTurnsAwayInsteadOfWalkingIntoIt) {
  NpcTestScene s;
  s.Hero({0, 0, -60});
  // A long wall 5 m ahead, at an angle, so the walker meets it with its left side first.
  Entity* wall = Wall(s, {0, 1, 6}, {20, 2, 0.4f});
  wall->transform().SetRotation(Quaternion::Euler(0, 20, 0));
  Walker w = MakeWalker(s, {0, 0, 0});
  float closest = 1e9f;
  bool turned = false;
  for (int i = 0; i < 240; ++i) {
    s.f.Step(1);
    const Vector3 p = w.e->transform().position();
    const Vector3 local = wall->transform().InverseTransformPoint(p);
    closest = std::min(closest, std::abs(local.z) - 0.2f);
    if (w.agent->leftHit() || w.agent->frontHit()) turned = true;
  }
  EXPECT_TRUE(turned);
  EXPECT_GT(closest, 0.35f);  // never touched it (capsule radius 0.3)
  // It ends up walking along the wall, not into it.
  const Vector3 fwd = wall->transform().InverseTransformDirection(w.e->transform().forward());
  EXPECT_LT(std::abs(fwd.z), 0.5f);
}

TEST(AIAgent, ACalmPedestrianKeepsWalkingAwayEvenWithThePlayerRightBesideIt) {
  NpcTestScene s;
  s.Hero({0, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
  Walker c = MakeWalker(s, {0, 0, 0.7f});
  c.behaviour->agentCurrentState = AgentState::Insane;  // frightened: runs away
  s.f.Step(1);
  const float start = c.e->transform().position().z;
  s.f.StepSeconds(2);
  EXPECT_GT(c.e->transform().position().z, start + 2);
  EXPECT_GT(c.agent->moveDirection().magnitude(), c.agent->StopDistance());
}

}  // namespace
}  // namespace game::test
