// Ignoring the contacts of two colliders (Physics::IgnoreCollision): the pair passes through
// while the two keep their other contacts, and the ignore list forgets colliders that are
// destroyed, so a shooter's list does not grow by one pair per shot.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;
using namespace engine::test;

namespace {

class ContactCount : public Component {
 public:
  int enter = 0, exit = 0;

 protected:
  void OnCollisionEnter(const Collision&) override { ++enter; }
  void OnCollisionExit(const Collision&) override { ++exit; }
};

Collider& ColliderOf(Rigidbody* body) { return *body->GetComponent<Collider>(); }

TEST(IgnoreCollision, AnIgnoredPairPassesThroughWhileBothKeepTheirGroundContact) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* carrier = MakeBody(f, "Carrier", {0, 0.5f, 0});
  auto* carrierContacts = carrier->entity().AddComponent<ContactCount>();
  f.StepSeconds(0.5f);
  ASSERT_EQ(carrierContacts->enter, 1) << "resting on the ground";

  // A projectile dropped onto the carrier from above, ignoring it: it falls through it onto
  // the ground, and the carrier never loses the ground under it.
  Rigidbody* shot = MakeBody(f, "Shot", {0, 2.0f, 0}, {0.2f, 0.2f, 0.2f}, 0.1f);
  Physics::IgnoreCollision(ColliderOf(shot), ColliderOf(carrier));
  f.Step();
  EXPECT_TRUE(PhysicsWorld::Get().CollisionIgnored(ColliderOf(carrier), ColliderOf(shot)));
  f.StepSeconds(1.0f);
  EXPECT_LT(shot->transform().position().y, 0.3f) << "fell through the carrier to the ground";
  EXPECT_EQ(carrierContacts->enter, 1);
  EXPECT_EQ(carrierContacts->exit, 0);
  EXPECT_NEAR(carrier->transform().position().y, 0.5f, 0.05f);

  // Restored: the two touch again.
  Physics::IgnoreCollision(ColliderOf(shot), ColliderOf(carrier), false);
  EXPECT_FALSE(PhysicsWorld::Get().CollisionIgnored(ColliderOf(carrier), ColliderOf(shot)));
}

TEST(IgnoreCollision, TheListForgetsDestroyedCollidersAndKeepsDisabledOnes) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* carrier = MakeBody(f, "Carrier", {0, 0.5f, 0});
  f.Step();
  PhysicsWorld& physics = PhysicsWorld::Get();

  // Two thousand shots, each ignoring its carrier and gone a few frames later.
  for (int i = 0; i < 2000; ++i) {
    Rigidbody* shot = MakeBody(f, "Shot", {5, 1.0f + static_cast<float>(i % 7), 0}, {0.1f, 0.1f, 0.1f}, 0.05f);
    Physics::IgnoreCollision(ColliderOf(shot), ColliderOf(carrier));
    f.world.Destroy(&shot->entity(), 0.1f);
    f.Step();
  }
  f.StepSeconds(0.5f);
  EXPECT_EQ(physics.ignoredPairCount(), 0u) << "every shot's pair went with it";

  // Colliders destroyed while disabled never leave the world at their destruction: their
  // pairs go in the sweeps, so the list stays within a bound of the live pairs.
  for (int i = 0; i < 3000; ++i) {
    Rigidbody* shot = MakeBody(f, "Shelved", {-5, 1, 0}, {0.1f, 0.1f, 0.1f}, 0.05f);
    Collider& c = ColliderOf(shot);
    c.SetEnabled(false);
    Physics::IgnoreCollision(c, ColliderOf(carrier));
    f.world.Destroy(&shot->entity());
    if (i % 10 == 0) f.Step();
  }
  f.Step();
  EXPECT_LE(physics.ignoredPairCount(), 600u);

  // A collider that is only switched off keeps its pair for when it comes back.
  Rigidbody* kept = MakeBody(f, "Kept", {-8, 1, 0});
  Physics::IgnoreCollision(ColliderOf(kept), ColliderOf(carrier));
  ColliderOf(kept).SetEnabled(false);
  f.StepSeconds(0.2f);
  ColliderOf(kept).SetEnabled(true);
  f.Step();
  EXPECT_TRUE(physics.CollisionIgnored(ColliderOf(kept), ColliderOf(carrier)));
}

}  // namespace
