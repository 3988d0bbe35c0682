// What the step picks up at its start: transform writes anywhere above a collider or body (only
// trees that were written are looked at), collider edits on bodies that sleep, colliders enabled
// again after a move, and hierarchies that change while the step is not looking.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"

using namespace engine;
using namespace engine::test;

namespace {
constexpr float kStep = 0.02f;

void OneStep(SceneFixture& f) { f.Step(1, kStep); }

// The collider a ray straight down from `above` hits first, or null.
Collider* Below(const Vector3& above) {
  RaycastHit hit;
  return Physics::Raycast(above, Vector3::down, hit, 100.0f) ? hit.collider : nullptr;
}

// Height of the first surface straight below `above` (-1 when there is none).
float TopBelow(const Vector3& above) {
  RaycastHit hit;
  return Physics::Raycast(above, Vector3::down, hit, 100.0f) ? hit.point.y : -1.0f;
}

// A static 1 m box under a chain root -> group -> box, with the box 5 m along x from the root.
struct StaticTree {
  Entity* root = nullptr;
  Entity* group = nullptr;
  BoxCollider* box = nullptr;
};

StaticTree MakeTree(SceneFixture& f, const std::string& name, Vector3 at) {
  StaticTree t;
  t.root = f.Create(name);
  t.root->transform().SetPosition(at);
  t.group = f.Create(name + ".Group");
  t.group->transform().SetParent(&t.root->transform(), false);
  Entity* e = f.Create(name + ".Box");
  e->transform().SetParent(&t.group->transform(), false);
  e->transform().SetLocalPosition({5, 0, 0});
  t.box = e->AddComponent<BoxCollider>();
  return t;
}
}  // namespace

TEST(PhysicsSync, AStaticColliderFollowsAWriteToAnyAncestorAndOnlyThatTreeMoves) {
  struct Case {
    const char* what;
    int level;  // 0 the root, 1 the group, 2 the box itself
  };
  const Case cases[] = {{"root", 0}, {"group", 1}, {"box", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f;
    StaticTree a = MakeTree(f, "A", {0, 0, 0});
    StaticTree b = MakeTree(f, "B", {0, 0, 20});
    OneStep(f);
    ASSERT_EQ(Below({5, 5, 0}), a.box);
    ASSERT_EQ(Below({5, 5, 20}), b.box);
    Entity* moved = c.level == 0 ? a.root : c.level == 1 ? a.group : &a.box->entity();
    moved->transform().Translate({0, 0, 10}, Transform::Space::World);
    OneStep(f);
    EXPECT_EQ(Below({5, 5, 0}), nullptr) << "the box left its old place";
    EXPECT_EQ(Below({5, 5, 10}), a.box);
    EXPECT_EQ(Below({5, 5, 20}), b.box) << "the other tree is where it was";
    // Steps with nothing written keep everything in place.
    f.Step(3, kStep);
    EXPECT_EQ(Below({5, 5, 10}), a.box);
    EXPECT_EQ(Below({5, 5, 20}), b.box);
  }
}

TEST(PhysicsSync, AColliderMovedToAnotherTreeFollowsItsNewRootAfterTheOldOneIsGone) {
  SceneFixture f;
  StaticTree a = MakeTree(f, "A", {0, 0, 0});
  StaticTree b = MakeTree(f, "B", {0, 0, 20});
  OneStep(f);
  // Moves the box under B (keeping its world pose), then B moves and A is destroyed in a frame
  // without a step: the next step must follow the box's new hierarchy, not the one it saw last.
  a.box->transform().SetParent(&b.group->transform(), true);
  b.root->transform().Translate({0, 0, 10}, Transform::Space::World);
  f.world.Destroy(a.root);
  f.Step(1, 0.001f);
  OneStep(f);
  EXPECT_EQ(Below({5, 5, 10}), a.box);
  EXPECT_EQ(Below({5, 5, 30}), b.box);
  b.root->transform().Translate({0, 0, 10}, Transform::Space::World);
  OneStep(f);
  EXPECT_EQ(Below({5, 5, 20}), a.box);
  EXPECT_EQ(Below({5, 5, 40}), b.box);
}

TEST(PhysicsSync, SizeLayerTriggerAndFrictionEditsOfAStaticColliderApplyAtTheNextStep) {
  SceneFixture f;
  StaticTree a = MakeTree(f, "A", {0, 0, 0});
  OneStep(f);
  ASSERT_NEAR(TopBelow({5, 5, 0}), 0.5f, 1e-4f);
  a.box->size = {1, 3, 1};
  OneStep(f);
  EXPECT_NEAR(TopBelow({5, 5, 0}), 1.5f, 1e-4f);
  a.box->entity().SetLayer(2);  // the layer rays skip by default
  OneStep(f);
  EXPECT_EQ(Below({5, 5, 0}), nullptr);
  a.box->entity().SetLayer(0);
  a.box->isTrigger = true;
  Physics::SetQueriesHitTriggers(false);
  OneStep(f);
  EXPECT_EQ(Below({5, 5, 0}), nullptr);
  Physics::SetQueriesHitTriggers(true);
  a.box->isTrigger = false;
  OneStep(f);
  EXPECT_EQ(Below({5, 5, 0}), a.box);
}

TEST(PhysicsSync, AFrictionEditOfABuiltStaticColliderApplies) {
  // A box slides over a floor whose friction is set after the floor was built: the rougher floor
  // stops it sooner.
  auto slide = [](float friction) {
    SceneFixture f;
    BoxCollider* floor = MakeGround(f);
    OneStep(f);
    floor->friction = friction;
    Rigidbody* box = MakeBody(f, "Slider", {0, 0.5f, 0});
    box->GetComponent<BoxCollider>()->friction = friction;
    box->SetVelocity({0, 0, 5});
    f.StepSeconds(2);
    return box->position().z;
  };
  EXPECT_GT(slide(0.1f), slide(0.9f) + 1.0f);
}

TEST(PhysicsSync, AColliderEditOnASleepingBodyWakesItWithTheNewShape) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* box = MakeBody(f, "Box", {0, 0.5f, 0});
  f.StepSeconds(3);
  ASSERT_TRUE(box->IsSleeping());
  box->GetComponent<BoxCollider>()->size = {1, 3, 1};
  f.StepSeconds(3);
  EXPECT_NEAR(box->position().y, 1.5f, 0.03f);
}

TEST(PhysicsSync, AColliderEnabledAgainAfterAMoveIsWhereItsTransformIs) {
  for (const bool moveParent : {false, true}) {
    SCOPED_TRACE(moveParent ? "parent moved" : "collider moved");
    SceneFixture f;
    StaticTree a = MakeTree(f, "A", {0, 0, 0});
    OneStep(f);
    a.box->SetEnabled(false);
    OneStep(f);
    EXPECT_EQ(Below({5, 5, 0}), nullptr);
    (moveParent ? a.group : &a.box->entity())->transform().Translate({0, 0, 10}, Transform::Space::World);
    OneStep(f);
    a.box->SetEnabled(true);
    EXPECT_EQ(Below({5, 5, 10}), a.box) << "queries see a newly enabled collider at once";
    OneStep(f);
    EXPECT_EQ(Below({5, 5, 10}), a.box);
    EXPECT_EQ(Below({5, 5, 0}), nullptr);
  }
}

TEST(PhysicsSync, ABodyUnderAMovingParentIsTeleportedByEveryWriteToIt) {
  SceneFixture f;
  MakeGround(f);
  Entity* carrier = f.Create("Carrier");  // no body: moved by a script
  Rigidbody* box = MakeBody(f, "Box", {0, 0.5f, 0});
  box->transform().SetParent(&carrier->transform(), true);
  f.StepSeconds(1);
  for (int i = 1; i <= 5; ++i) {
    carrier->transform().SetPosition({0, 0, 2.0f * static_cast<float>(i)});
    OneStep(f);
    EXPECT_NEAR(box->position().z, 2.0f * static_cast<float>(i), 0.01f) << "step " << i;
  }
  // The body teleported by its own write while its parent moves as well.
  carrier->transform().SetPosition({0, 0, 20});
  box->transform().SetLocalPosition({3, 0.5f, 0});
  OneStep(f);
  EXPECT_NEAR(box->position().x, 3.0f, 0.01f);
  EXPECT_NEAR(box->position().z, 20.0f, 0.01f);
}
