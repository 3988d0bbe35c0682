// Steering by the ray fan: turning away from walls, leaving the turning to the motor when
// nothing is hit, where a chaser stops, and getting away from the car it has just left.

#include <gtest/gtest.h>

#include <cmath>

#include "NpcTestScene.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Template.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"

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

TEST(AIAgent, AWalkerHeadingForAWallTurnsAwayInsteadOfWalkingIntoItNearOrFarFromTheDetailFoci) {
  // Far from every focus a clear fan is cast only every few frames.
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "far from the detail focus" : "no detail focus");
    NpcTestScene s;
    s.Hero({0, 0, -60});
    if (far) {
      Entity* focus = s.f.Create("Focus");
      focus->transform().SetPosition({0, 0, -300});
      focus->AddComponent<DetailFocus>();
    }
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

TEST(AIAgent, ACopGettingOutOfItsCarStepsClearOfItAndGoesRoundItToTheHeroBehindIt) {
  // A parked police car facing +z with the hero 6 m beyond its right side; the cop sits at the
  // wheel and gets out on the left, by the door, facing the car: the whole fan sees the car.
  NpcTestScene s;
  s.Hero({6, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
  auto carTemplate = TemplateLibrary::Get().Find("Car_Sedan");
  auto copTemplate = TemplateLibrary::Get().Find("Cop");
  ASSERT_TRUE(carTemplate && copTemplate);
  Entity* car = s.f.world.Instantiate(*carTemplate, {0, 0.6f, 0}, Quaternion::identity);
  car->GetComponent<AIVehicle>()->vehicleStatus = VehicleStatus::EmptyOn;
  Entity* cop = s.f.world.Instantiate(*copTemplate, {-3, 0, 0}, Quaternion::identity);
  auto* behaviour = cop->GetComponent<AIBehaviour>();
  auto* agent = cop->GetComponent<AIAgent>();
  auto* drive = cop->GetComponent<DriveVehicle>();
  ASSERT_TRUE(behaviour && agent && drive);
  behaviour->agentBehaviour = AgentBehaviour::Aggressive;
  s.f.Step(2);
  drive->SeatInCar(*car->GetComponent<CarComponents>());
  s.f.StepSeconds(2);
  ASSERT_TRUE(drive->seated());

  behaviour->agentCurrentState = AgentState::Insane;
  drive->drive = true;
  float out = -1, reached = -1;
  bool leftTheCarAlone = false;
  for (int frame = 0; frame < 30 * 20 && reached < 0; ++frame) {
    s.f.Step();
    const float t = static_cast<float>(frame) / 30.0f;
    if (out < 0 && !drive->inVehicle()) {
      out = t;
      EXPECT_EQ(agent->leavingVehicle(), &car->transform()) << "it knows the car it sat in";
    }
    if (out < 0) continue;
    if (!agent->leavingVehicle()) leftTheCarAlone = true;
    if (Vector3::Distance(cop->transform().position(), s.hero->transform().position()) < 1.5f) reached = t;
  }
  ASSERT_GE(out, 0) << "the cop got out";
  EXPECT_TRUE(leftTheCarAlone) << "the step away ends";
  EXPECT_GE(reached, 0) << "the cop reached the hero within 20 s";
  EXPECT_LT(reached - out, 8) << "by going round the car (pressed against it, it takes well over 15 s)";
}

}  // namespace
}  // namespace game::test
