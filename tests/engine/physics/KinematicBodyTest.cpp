// Kinematic bodies as far walkers and cars use them: moved every step without contacts with the
// static world, pushing what is dynamic, asleep while still, and switched back to dynamic bodies
// that go on with the velocity they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsScene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;
using namespace engine::test;

namespace {
constexpr float kStep = 0.02f;

void OneStep(SceneFixture& f) { f.Step(1, kStep); }

class Touches : public Component {
 public:
  int enter = 0, stay = 0, exit = 0;
  std::vector<std::string> with;

 protected:
  void OnCollisionEnter(const Collision& c) override {
    ++enter;
    with.push_back(c.entity->name);
  }
  void OnCollisionStay(const Collision&) override { ++stay; }
  void OnCollisionExit(const Collision&) override { ++exit; }
};

// A 70 kg walking capsule (0.3 m radius, 1.8 m tall) standing at `feet`, rotation frozen.
Rigidbody* MakeWalker(SceneFixture& f, const std::string& name, Vector3 feet) {
  Entity* e = f.Create(name);
  e->transform().SetPosition(feet);
  auto* capsule = e->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 1.8f;
  capsule->center = Vector3{0, 0.9f, 0};
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 70;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  return rb;
}

// The ground and a row of kerbs and low walls across the walker's way (x from 2 to 10 m).
std::vector<BoxCollider*> MakeStreet(SceneFixture& f) {
  std::vector<BoxCollider*> boxes{MakeGround(f)};
  for (int i = 0; i < 5; ++i)
    boxes.push_back(MakeStaticBox(f, "Kerb" + std::to_string(i), {2.0f + 2.0f * static_cast<float>(i), 0.3f, 0},
                                  {0.5f, 0.6f + 0.2f * static_cast<float>(i), 3}));
  return boxes;
}

void WalkKinematic(SceneFixture& f, Rigidbody* rb, Vector3 velocity, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) {
    rb->MovePosition(rb->position() + velocity * kStep);
    OneStep(f);
  }
}
}  // namespace

TEST(KinematicBody, WalkedThroughStaticBoxesItMakesNoPairsNoContactsAndKeepsItsPath) {
  SceneFixture f;
  std::vector<Touches*> boxProbes;
  for (BoxCollider* box : MakeStreet(f)) boxProbes.push_back(box->entity().AddComponent<Touches>());
  Rigidbody* walker = MakeWalker(f, "Walker", {0, 0, 0});
  walker->isKinematic = true;
  Touches* probe = walker->entity().AddComponent<Touches>();
  PhysicsWorld& world = PhysicsWorld::Get();
  size_t mostPairs = 0;
  for (int i = 0; i < 250; ++i) {  // 5 s at 2.4 m/s: through every kerb and wall to x = 12
    walker->MovePosition(walker->position() + Vector3{2.4f * kStep, 0, 0});
    OneStep(f);
    mostPairs = std::max(mostPairs, world.PairsOf(*walker));
  }
  EXPECT_EQ(mostPairs, 0u);  // not even a broadphase pair with the static world
  EXPECT_EQ(probe->enter + probe->stay + probe->exit, 0);
  for (Touches* t : boxProbes) EXPECT_EQ(t->enter + t->stay + t->exit, 0) << t->entity().name;
  EXPECT_NEAR(walker->position().x, 12.0f, 1e-3f);
  EXPECT_NEAR(walker->position().y, 0.0f, 1e-5f);  // no gravity, no push up the walls
  EXPECT_FALSE(walker->IsSleeping());
}

TEST(KinematicBody, StillItFallsAsleepThenWakesWhenWalkedAndPushesADynamicBoxWithContactsOnBothSides) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* walker = MakeWalker(f, "Walker", {0, 0, 0});
  walker->isKinematic = true;
  Touches* walkerProbe = walker->entity().AddComponent<Touches>();
  Rigidbody* box = MakeBody(f, "Box", {1.5f, 0.5f, 0}, Vector3::one, 20.0f);
  Touches* boxProbe = box->entity().AddComponent<Touches>();
  f.StepSeconds(3);
  EXPECT_TRUE(walker->IsSleeping());  // still for more than 2 s
  EXPECT_TRUE(box->IsSleeping());
  WalkKinematic(f, walker, {1.5f, 0, 0}, 2.0f);
  EXPECT_FALSE(walker->IsSleeping());
  EXPECT_NEAR(walker->position().x, 3.0f, 1e-3f);
  EXPECT_GT(box->position().x, 3.0f);  // pushed ahead of the walker
  EXPECT_GE(boxProbe->enter, 1);
  EXPECT_GE(walkerProbe->enter, 1);
  EXPECT_EQ(walkerProbe->with.front(), "Box");
  for (const std::string& name : walkerProbe->with) EXPECT_EQ(name, "Box");  // never the ground
}

TEST(KinematicBody, SwitchedBackToDynamicItGoesOnWithTheVelocitySetThatFrame) {
  struct Case {
    const char* what;
    Vector3 velocity;  // set in the frame isKinematic is cleared
    bool setAngular;
  };
  const Case cases[] = {{"walking on", {1.4f, 0, 0.3f}, false},
                        {"turned round", {-2.0f, 0, 0}, false},
                        {"stopped dead", Vector3::zero, false},
                        {"walking on, spin set", {1.4f, 0, 0}, true}};
  for (const Case& c : cases) {
    SceneFixture f;
    BoxCollider* floor = MakeGround(f);
    Touches* ground = floor->entity().AddComponent<Touches>();
    Rigidbody* walker = MakeWalker(f, "Walker", {0, 0, 0});
    // No friction: the step's velocity is the one set, not less what the ground's grip took.
    floor->friction = walker->GetComponent<CapsuleCollider>()->friction = 0;
    walker->isKinematic = true;
    walker->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    WalkKinematic(f, walker, {1.4f, 0, 0}, 1.0f);
    ASSERT_EQ(ground->enter, 0) << c.what;
    const Vector3 before = walker->position();
    walker->isKinematic = false;
    walker->SetVelocity(c.velocity);
    if (c.setAngular) walker->SetAngularVelocity({0, 1, 0});
    EXPECT_TRUE(walker->velocity() == c.velocity) << c.what;  // read back at once
    OneStep(f);
    const Vector3 v = walker->velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-3f) << c.what;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-3f) << c.what;
    EXPECT_NEAR(walker->angularVelocity().y, c.setAngular ? 1.0f : 0.0f, 1e-3f) << c.what;
    EXPECT_LT((walker->position() - before - c.velocity * kStep).magnitude(), 0.01f) << c.what;  // no jump
    f.StepSeconds(0.5f);
    // Standing on the ground again, not through it (a body sliding as it turns dynamic may lose
    // the brand-new contact for a step: Bullet drops the first point as it slides on).
    EXPECT_GE(ground->enter, 1) << c.what;
    EXPECT_EQ(ground->enter - ground->exit, 1) << c.what;
    EXPECT_NEAR(walker->position().y, 0.0f, 0.03f) << c.what;
    EXPECT_NEAR(walker->position().x, before.x + c.velocity.x * 0.52f, 0.15f) << c.what;
  }
}

TEST(KinematicBody, SwitchingKindRebuildsItsPairsWhereItStands) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* a = MakeWalker(f, "A", {0, 0, 0});
  Rigidbody* b = MakeWalker(f, "B", {0.595f, 0, 0});  // the capsules touch
  a->isKinematic = b->isKinematic = true;
  Touches* probe = a->entity().AddComponent<Touches>();
  PhysicsWorld& world = PhysicsWorld::Get();
  f.StepSeconds(0.2f);
  EXPECT_EQ(world.PairsOf(*a), 0u);  // kinematic with static and kinematic: nothing
  a->isKinematic = false;
  OneStep(f);
  EXPECT_EQ(world.PairsOf(*a), 2u);  // the ground and B, found without A moving
  f.StepSeconds(0.3f);
  EXPECT_EQ(probe->enter, 2);
  a->isKinematic = true;
  OneStep(f);
  EXPECT_EQ(world.PairsOf(*a), 0u);
  EXPECT_EQ(world.PairsOf(*b), 0u);
  EXPECT_EQ(probe->exit, 2);  // the touching ended
  // The velocity of a frame that went kinematic again is dropped, not kept for later.
  a->isKinematic = false;
  a->SetVelocity({0, 0, 3});
  a->isKinematic = true;
  OneStep(f);
  a->isKinematic = false;
  OneStep(f);
  EXPECT_LT(std::abs(a->velocity().z), 0.5f);
}

TEST(KinematicBody, AKinematicCarsWheelsCastNothingRollWithItAndLetItSleep) {
  SceneFixture f;
  MakeGround(f);
  TestCar car = MakeCar(f, {0, 0.6f, 0});
  f.StepSeconds(1.5f);
  const float restY = car.body->position().y;
  ASSERT_TRUE(car.wheels[0]->isGrounded());
  car.body->isKinematic = true;
  car.SetMotor(500);  // neither spins the wheels nor wakes the body while kinematic
  for (int i = 0; i < 50; ++i) {
    car.body->MovePosition(car.body->position() + Vector3{0, 0, 5.0f * kStep});
    OneStep(f);
  }
  EXPECT_NEAR(car.body->position().z, 5.0f, 1e-3f);
  const float rolling = 5.0f / 0.35f * 60.0f / (2.0f * 3.14159265f);  // rpm at 5 m/s
  for (WheelCollider* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());  // the last contact, kept
    EXPECT_NEAR(w->rpm(), rolling, 1.0f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.forwardSlip, 0.0f);
  }
  f.StepSeconds(3);
  EXPECT_TRUE(car.body->IsSleeping());
  EXPECT_EQ(car.wheels[0]->rpm(), 0.0f);
  // Dynamic again, rolling on at the speed it is given, on its springs where it stood.
  car.SetMotor(0);
  car.body->isKinematic = false;
  car.body->SetVelocity({0, 0, 5});
  f.StepSeconds(0.5f);
  EXPECT_NEAR(car.body->velocity().z, 5.0f, 0.3f);
  EXPECT_NEAR(car.body->position().y, restY, 0.03f);
  EXPECT_NEAR(car.wheels[2]->rpm(), rolling, 0.1f * rolling);
}
