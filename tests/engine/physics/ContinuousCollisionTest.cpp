// Continuous collision: a small body at bullet speed (4 m per step) against a 10 cm wall placed
// between two of its step positions. Discrete bodies tunnel through; continuous ones are stopped
// at the wall, report the contact and push what they hit; triggers and ignored layers in the way
// do not stop them.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

using namespace engine;
using namespace engine::test;

namespace {

constexpr float kStep = 0.02f;
constexpr float kWallZ = 41.9f;  // between the step positions 40 and 44 of a 200 m/s body

class ContactCount : public Component {
 public:
  int enters = 0;

 protected:
  void OnCollisionEnter(const Collision&) override { ++enters; }
};

Rigidbody* Projectile(SceneFixture& f, CollisionDetectionMode mode) {
  Entity* e = f.Create("Projectile");
  e->transform().SetPosition({0, 1, 0});
  e->AddComponent<SphereCollider>()->radius = 0.05f;
  auto* rb = e->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->collisionDetectionMode = mode;
  rb->AddForce({0, 0, 200}, ForceMode::Impulse);
  return rb;
}

}  // namespace

TEST(ContinuousCollision, AFastSmallBodyCrossesAThinWallOnlyWhenDiscrete) {
  struct Case {
    CollisionDetectionMode mode;
    bool stops;
  };
  for (const Case& c : {Case{CollisionDetectionMode::Discrete, false}, Case{CollisionDetectionMode::Continuous, true},
                        Case{CollisionDetectionMode::ContinuousDynamic, true},
                        Case{CollisionDetectionMode::ContinuousSpeculative, true}}) {
    SceneFixture f;
    MakeStaticBox(f, "Wall", {0, 1, kWallZ}, {4, 4, 0.1f});
    Rigidbody* rb = Projectile(f, c.mode);
    f.Step(15, kStep);
    const float z = rb->transform().position().z;
    SCOPED_TRACE(static_cast<int>(c.mode));
    if (c.stops) EXPECT_LT(z, kWallZ);
    else EXPECT_GT(z, 50.0f);
  }
}

TEST(ContinuousCollision, AStoppedBodyReportsTheContactAndPushesADynamicTarget) {
  SceneFixture f;
  Rigidbody* crate = MakeBody(f, "Crate", {0, 1, kWallZ}, {1, 1, 0.1f}, 20.0f);
  crate->useGravity = false;
  auto* probe = crate->entity().AddComponent<ContactCount>();
  Rigidbody* rb = Projectile(f, CollisionDetectionMode::Continuous);
  f.Step(15, kStep);
  EXPECT_LT(rb->transform().position().z, crate->transform().position().z);
  EXPECT_EQ(probe->enters, 1);
  EXPECT_GT(crate->velocity().z, 1.0f) << "the impact moved the crate";
}

TEST(ContinuousCollision, TriggersAndIgnoredLayersInThePathDoNotStopIt) {
  SceneFixture f;
  BoxCollider* trigger = MakeStaticBox(f, "Trigger", {0, 1, kWallZ - 10}, {4, 4, 0.1f});
  trigger->isTrigger = true;
  BoxCollider* ignored = MakeStaticBox(f, "Ignored", {0, 1, kWallZ}, {4, 4, 0.1f});
  ignored->entity().SetLayer(13);
  Rigidbody* rb = Projectile(f, CollisionDetectionMode::Continuous);
  rb->entity().SetLayer(12);
  Physics::IgnoreLayerCollision(12, 13, true);
  f.Step(15, kStep);
  EXPECT_GT(rb->transform().position().z, 50.0f);
  Physics::IgnoreLayerCollision(12, 13, false);
}
