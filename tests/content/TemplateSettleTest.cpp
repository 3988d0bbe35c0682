// The bodies of the templates settle on a floor: characters stand, the bike rests on its wheels
// (upright when held, on its wheels and side when not), the helicopter on its skids, a shell on
// the ground; projectiles fly as the guns expect.
#include <limits>

#include "ContentTestSupport.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/ThirdPersonCharacter.h"

using namespace content::test;
using namespace engine;

namespace {

// Holds one scene per test, with the floor's top at y = 0, so the heights checked below can be
// read directly as distances above the ground.
class TemplateSettle : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    MakeStage(f);
  }
  engine::test::SceneFixture f;
};

/// Lowest point of the body's solid colliders (wheels excluded: they are rays).
float LowestSolidPoint(const Entity& root) {
  // With no enabled solid collider the result stays at infinity, which passes any "higher than"
  // check.
  float low = std::numeric_limits<float>::infinity();
  for (Collider* c : AllBelow<Collider>(root))
    if (c->enabled() && !c->isTrigger && !dynamic_cast<WheelCollider*>(c)) low = std::min(low, c->bounds().min().y);
  return low;
}

// Calls the motor every physics step, as a pedestrian's controller does: standing still, or
// walking along `move`.
class StandStill : public Component {
 public:
  // Read again on each physics step, so a test can change it between steps to start, turn or stop
  // the walk.
  Vector3 move = Vector3::zero;

 protected:
  void FixedUpdate() override {
    // The motor is looked up on each call, so this does nothing on an entity without one. The last
    // argument is true just while `move` is non-zero.
    if (auto* motor = GetComponent<game::ThirdPersonCharacter>()) motor->Move(move, false, false, false, true, move != Vector3::zero);
  }
};

// Small limits instead of zero, because a body resting in contact can keep a trace of motion from
// the solver.
bool AtRest(const Rigidbody& rb) { return rb.velocity().magnitude() < 0.05f && rb.angularVelocity().magnitude() < 0.1f; }

}  // namespace

TEST_F(TemplateSettle, EveryPedestrianStandsOnTheFloorForThreeSeconds) {
  // Places 4 m apart, so the four can stand in one scene without touching. The order matches the
  // list of names below.
  const float xs[] = {-6, -2, 2, 6};
  int i = 0;
  std::vector<Entity*> people;
  for (const char* name : {"Pedestrian_A", "Pedestrian_B", "Pedestrian_C", "Cop"}) {
    // A failed spawn is pushed as null too, which keeps `people` in step with `xs` and leaves the
    // report to the ASSERT_NE after the simulation.
    people.push_back(Spawn(f, name, {xs[i++], 0, 0}));
    if (people.back()) people.back()->AddComponent<StandStill>();
  }
  f.StepSeconds(3);
  i = 0;
  for (Entity* p : people) {
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(p->name);
    const Vector3 pos = p->transform().position();
    EXPECT_NEAR(pos.y, 0.0f, 0.03f) << "neither sinking nor floating";
    EXPECT_NEAR(pos.x, xs[i++], 0.05f);
    EXPECT_NEAR(pos.z, 0.0f, 0.05f);
    EXPECT_GT(p->transform().up().y, 0.999f) << "upright";
    EXPECT_TRUE(p->GetComponent<game::ThirdPersonCharacter>()->m_IsGrounded);
    EXPECT_TRUE(AtRest(*p->GetComponent<Rigidbody>()));
  }
  EXPECT_EQ(Complaints(), "");
}

TEST_F(TemplateSettle, APedestrianWalksOnRootMotionSwingingItsLegsAndStaysUpright) {
  Entity* p = Spawn(f, "Pedestrian_B");
  ASSERT_NE(p, nullptr);
  auto* driver = p->AddComponent<StandStill>();
  // Lets the body settle and take its standing pose before the leg's rest rotation is read.
  f.StepSeconds(0.5f);
  driver->move = {1, 0, 0};  // walk east
  Transform* leg = p->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftUpperLeg);
  ASSERT_NE(leg, nullptr);
  float swing = 0;
  // `move` is already set, but no step has run since, so this is still the standing pose.
  const Quaternion rest = leg->localRotation();
  for (int i = 0; i < 90; ++i) {
    f.Step();
    // The largest angle is kept over all frames because a swinging leg passes back through its
    // rest pose, and a single reading at the end could land there.
    swing = std::max(swing, Quaternion::Angle(rest, leg->localRotation()));
  }
  const Vector3 pos = p->transform().position();
  EXPECT_GT(pos.x, 1.5f) << "the walk moves the body";
  EXPECT_NEAR(pos.y, 0.0f, 0.05f);
  // The spawn rotation faces +z, where this product is 0. Above 0.9 means within about 26 degrees
  // of east.
  EXPECT_GT(Vector3::Dot(p->transform().forward(), Vector3::right), 0.9f) << "turned to face the way it walks";
  EXPECT_GT(p->transform().up().y, 0.999f);
  EXPECT_GT(swing, 10.0f) << "the legs under the authored hips are posed";
  EXPECT_EQ(Complaints(), "");
}

TEST_F(TemplateSettle, APedestrianReachesANavMeshDestinationWithItsMotorFollowingTheAgent) {
  // The floor becomes walkable mesh; the motor walks along the agent's desired velocity, the
  // way the pedestrian's controller will drive it, and the agent follows the body.
  Entity* walkable = f.Create("Pavement");
  // The box is 1 m high and centred at -0.5, so its top lies at y = 0, level with the stage floor
  // that carries the body.
  walkable->transform().SetPosition({0, -0.5f, 0});
  walkable->AddComponent<NavMeshSource>()->size = {30, 1, 30};
  // Built before the pedestrian spawns, so its agent has a mesh to stand on by the first step.
  ASSERT_TRUE(NavMeshBuilder::BuildNow(NavMeshBuildSettings{}, false).ok);
  Entity* p = Spawn(f, "Pedestrian_C", {-4, 0, -3});
  ASSERT_NE(p, nullptr);
  auto* driver = p->AddComponent<StandStill>();
  auto* agent = p->GetComponent<NavMeshAgent>();
  f.Step();
  ASSERT_TRUE(agent->isOnNavMesh());
  const Vector3 target{5, 0, 4};
  ASSERT_TRUE(agent->SetDestination(target));
  // The straight way from (-4, -3) to (5, 4) is about 11.4 m. The loop ends within 0.8 m of the
  // target, or after 300 frames if the walk gets stuck, and the distance check below then fails.
  for (int i = 0; i < 300 && Vector3::Distance(p->transform().position(), target) > 0.8f; ++i) {
    // Taken afresh before each step, since the agent's wish changes as the body moves along the
    // path.
    driver->move = agent->desiredVelocity();
    f.Step();
  }
  EXPECT_LT(Vector3::Distance(p->transform().position(), target), 0.8f);
  EXPECT_LT(Vector3::Distance(agent->nextPosition(), p->transform().position()), 0.3f) << "the agent is where the body is";
  EXPECT_GT(p->transform().up().y, 0.999f);
  EXPECT_EQ(Complaints(), "");
}

TEST_F(TemplateSettle, TheBikeHeldUprightStandsOnBothWheelsAtItsRideHeight) {
  Entity* bike = Spawn(f, "Bike_Sport", {0, 0.1f, 0});
  ASSERT_NE(bike, nullptr);
  auto* rb = bike->GetComponent<Rigidbody>();
  // Roll and pitch are locked while yaw stays free, so this test judges the suspension and not the
  // balance.
  rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;  // as the rider's balance does
  f.StepSeconds(3);
  for (WheelCollider* w : AllBelow<WheelCollider>(*bike)) {
    SCOPED_TRACE(w->entity().name);
    EXPECT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), w->suspensionSpring.targetPosition, 0.1f);
  }
  EXPECT_NEAR(bike->transform().position().y, 0.0f, 0.03f) << "tyres touch the floor at the origin's height";
  EXPECT_GT(bike->transform().up().y, 0.999f);
  // The wheels are left out of this measure, so it is the frame's own clearance.
  EXPECT_GT(LowestSolidPoint(*bike), 0.1f) << "the frame rides clear of the floor";
  EXPECT_TRUE(AtRest(*rb));
}

TEST_F(TemplateSettle, TheBikeLeftAloneRightsItselfAndComesToRestOnItsWheelsWithoutSinking) {
  Entity* bike = Spawn(f, "Bike_Sport", {0, 0.05f, 0});
  ASSERT_NE(bike, nullptr);
  // An impulse about z, the bike's long axis at this spawn rotation, so it rolls the body. No
  // rotation is frozen here, unlike in the held test.
  bike->GetComponent<Rigidbody>()->AddTorque({0, 0, 30}, ForceMode::Impulse);  // a nudge to one side
  f.StepSeconds(6);
  auto* rb = bike->GetComponent<Rigidbody>();
  EXPECT_TRUE(AtRest(*rb)) << "v " << rb->velocity().magnitude() << " w " << rb->angularVelocity().magnitude();
  EXPECT_GT(LowestSolidPoint(*bike), -0.03f) << "not through the floor";
  // An up.y of 0.99 allows a lean of about 8 degrees.
  EXPECT_GT(bike->transform().up().y, 0.99f) << "the bike's control keeps the body upright, ridden or not";
  EXPECT_NEAR(bike->transform().forward().y, 0.0f, 0.1f) << "level along its length: both wheels on the floor";
}

TEST_F(TemplateSettle, TheHelicopterRestsOnItsSkidsWithTheCabinClearOfTheGround) {
  // Turned 30 degrees about the vertical, so it rests with its skids off the world axes. The turn
  // leaves `up` unchanged for the level check.
  Entity* heli = Spawn(f, "Helicopter", {0, 0.2f, 0}, Quaternion::Euler(0, 30, 0));
  ASSERT_NE(heli, nullptr);
  f.StepSeconds(3);
  auto* rb = heli->GetComponent<Rigidbody>();
  EXPECT_NEAR(heli->transform().position().y, 0.0f, 0.03f) << "skid bottoms at the origin's height";
  EXPECT_GT(heli->transform().up().y, 0.9995f) << "level on the pad";
  EXPECT_TRUE(AtRest(*rb));
  // Found by its path from the root's name, so renaming or moving the Colliders or Cabin entity in
  // the template breaks this lookup.
  Entity* cabin = f.world.Find("Helicopter/Colliders/Cabin");
  ASSERT_NE(cabin, nullptr);
  EXPECT_GT(cabin->GetComponent<Collider>()->bounds().min().y, 0.5f);
  EXPECT_NEAR(rb->mass, 1500.0f, 1.0f);
  EXPECT_TRUE(rb->useGravity) << "parked: gravity on, rotors still";
}

TEST_F(TemplateSettle, AnEjectedShellFallsAndComesToRestOnTheFloor) {
  Entity* shell = Spawn(f, "Shell", {0, 1.2f, 0});
  ASSERT_NE(shell, nullptr);
  auto* rb = shell->GetComponent<Rigidbody>();
  // The gun's ejection impulse: exit up × 2.5 + exit right × 3.
  rb->AddForce({3, 2.5f, 0}, ForceMode::Impulse);
  f.Step();
  // The impulse is about 3.9 N s in length, so speeds between 2 and 8 m/s put the shell's mass at
  // roughly 0.5 to 2 kg, leaving gravity and drag aside.
  EXPECT_GT(rb->velocity().magnitude(), 2.0f) << "thrown clear of the gun, a few metres per second";
  EXPECT_LT(rb->velocity().magnitude(), 8.0f);
  f.StepSeconds(4);
  EXPECT_TRUE(AtRest(*rb));
  EXPECT_GT(shell->transform().position().y, -0.01f);
  EXPECT_LT(shell->transform().position().y, 0.05f);
}

TEST_F(TemplateSettle, ABulletFliesStraightAtTheSpeedOfTheGunsImpulse) {
  Entity* bullet = Spawn(f, "Bullet", {0, 1, 0});
  ASSERT_NE(bullet, nullptr);
  auto* rb = bullet->GetComponent<Rigidbody>();
  EXPECT_NE(rb->collisionDetectionMode, CollisionDetectionMode::Discrete) << "swept, so thin walls stop it";
  rb->AddForce(bullet->transform().forward() * 4.0f, ForceMode::Impulse);  // the rifle's impulse, bulletSpeed 4
  f.Step();
  EXPECT_NEAR(rb->velocity().z, 200.0f, 1.0f) << "20 g: 4 N s is 200 m/s";
  f.StepSeconds(0.15f);
  // 0.15 s at 200 m/s is 30 m, so 20 m leaves room for some slowing.
  EXPECT_GT(bullet->transform().position().z, 20.0f);
  // Under normal gravity the drop would be at least 0.11 m in this time, more than ten times the
  // tolerance.
  EXPECT_NEAR(bullet->transform().position().y, 1.0f, 0.01f) << "no drop over the flight";
}

TEST_F(TemplateSettle, ABulletAt200MetresPerSecondStopsAtAThinWall) {
  // 4 m per physics step against a 10 cm wall, placed between two of the bullet's step
  // positions: only continuous collision catches it. The bullet may remove itself on the hit, so
  // its position is followed frame by frame while it exists.
  Entity* wall = f.Create("Wall");
  // The wall fills z = 41.85 to 41.95. At 4 m a step from z = 0 the bullet would stand at 40 and
  // then 44, never inside it.
  wall->transform().SetPosition({0, 1, 41.9f});
  wall->AddComponent<BoxCollider>()->size = {4, 4, 0.1f};
  Entity* bullet = Spawn(f, "Bullet", {0, 1, 0});
  ASSERT_NE(bullet, nullptr);
  // This reference turns false once the bullet is gone, where a plain pointer would dangle. The
  // loop tests it again after each step because the bullet can vanish during that step.
  Ref<Transform> tracked(&bullet->transform());
  bullet->GetComponent<Rigidbody>()->AddForce(bullet->transform().forward() * 4.0f, ForceMode::Impulse);
  float furthest = 0;
  for (int frame = 0; frame < 14 && tracked; ++frame) {
    f.Step();
    if (tracked) furthest = std::max(furthest, tracked->position().z);
  }
  // Rules out a bullet that never moved or was removed early, which would also satisfy the next
  // check. Fourteen steps of 4 m would reach 56 m with no wall.
  EXPECT_GT(furthest, 30.0f) << "it flew";
  EXPECT_LT(furthest, 41.9f) << "it did not pass through the wall";
}

TEST_F(TemplateSettle, ARocketFliesStraightTrailingSmokeInTheWorld) {
  Entity* rocket = Spawn(f, "Rocket", {0, 2, 0}, Quaternion::Euler(0, 90, 0));
  ASSERT_NE(rocket, nullptr);
  auto* rb = rocket->GetComponent<Rigidbody>();
  rb->AddForce(rocket->transform().forward() * 40.0f, ForceMode::Impulse);
  f.StepSeconds(1);
  // The yaw of 90 degrees turns the flight from +z to +x, so distance is read on x. A full second
  // of normal gravity would cost about 4.9 m of height, so this tolerance demands a flight without
  // it.
  EXPECT_NEAR(rocket->transform().position().y, 2.0f, 0.01f);
  EXPECT_GT(rocket->transform().position().x, 35.0f);
  auto* trail = rocket->GetComponentInChildren<ParticleSystem>();
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(trail->isEmitting());
  EXPECT_EQ(trail->main.simulationSpace, ParticleSystemSimulationSpace::World) << "smoke stays behind the rocket";
  EXPECT_LT(Vector3::Dot(trail->transform().forward(), rocket->transform().forward()), -0.99f) << "emitted backwards";
}
