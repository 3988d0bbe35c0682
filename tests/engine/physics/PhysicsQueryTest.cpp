// Scene queries: layer masks, trigger handling, closest versus all hits, rays from inside
// colliders, distance limits, sphere casts, overlap order, mesh colliders, the layer matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsScene.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;
using namespace engine::test;

namespace {
// Three unit boxes along +z at 5, 10 and 15 m, on layers 0, 8 and 9.
struct Row {
  BoxCollider* boxes[3];
};
Row MakeRow(SceneFixture& f) {
  Row r{};
  const int layers[3] = {0, 8, 9};
  for (int i = 0; i < 3; ++i) {
    // Half of each 1 m box lies in front of its centre, so the faces towards the origin are at z =
    // 4.5, 9.5 and 14.5, the numbers the distance checks rest on.
    r.boxes[i] = MakeStaticBox(f, "Box" + std::to_string(i), {0, 0, 5.0f * (i + 1)}, Vector3::one);
    r.boxes[i]->entity().SetLayer(layers[i]);
  }
  return r;
}
}  // namespace

TEST(PhysicsQuery, RaycastReportsTheClosestHitWithItsData) {
  SceneFixture f;
  Row row = MakeRow(f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));  // direction need not be unit length
  EXPECT_EQ(hit.collider, row.boxes[0]);
  // The centre at 5 less half a metre gives 4.5. The distance is in metres, not in multiples of
  // the given direction, whose length of 2 would make it 2.25.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_TRUE(hit.point == (Vector3{0, 0, 4.5f}));
  EXPECT_TRUE(hit.normal == (Vector3{0, 0, -1}));
  // A static box has no body, so the rigidbody is null and the transform is the collider's own;
  // HitsOnChildCollidersReportTheBodysTransform checks the other case.
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, &row.boxes[0]->transform());
}

TEST(PhysicsQuery, LayerMasksSelectWhatRaysSee) {
  SceneFixture f;
  Row row = MakeRow(f);
  struct Case {
    LayerMask mask;
    int expected;  // index of the box hit, -1 for none
  };
  // The closest box whose layer bit is in the mask wins, not the closest box overall: bits 8 and 9
  // skip the box at 5 m and give the one at 10 m. An empty mask hits nothing.
  const Case cases[] = {{Physics::DefaultRaycastLayers, 0},
                        {LayerMask((1u << 8) | (1u << 9)), 1},
                        {LayerMask(1u << 9), 2},
                        {LayerMask(0), -1}};
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool any = Physics::Raycast({0, 0, 0}, Vector3::forward, hit, 100, c.mask);
    EXPECT_EQ(any, c.expected >= 0) << "mask " << c.mask.value;
    // A failed check above does not end the test, so both conditions are needed: an expected -1
    // must not index the array, and a miss leaves no collider to compare.
    if (any && c.expected >= 0) {
      EXPECT_EQ(hit.collider, row.boxes[c.expected]) << "mask " << c.mask.value;
    }
  }
  // "Ignore Raycast" (layer 2) is left out by the default mask only.
  row.boxes[0]->entity().SetLayer(2);
  Physics::SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider, row.boxes[1]);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit, Mathf::Infinity, Physics::AllLayers));
  EXPECT_EQ(hit.collider, row.boxes[0]);
}

TEST(PhysicsQuery, TriggersAreHitByDefaultAndTheRuleCanBeOverridden) {
  SceneFixture f;
  Row row = MakeRow(f);
  row.boxes[0]->isTrigger = true;
  struct Case {
    bool globalHitsTriggers;
    QueryTriggerInteraction q;
    int expected;
  };
  // Only box 0 is a trigger, so a ray that sees triggers stops there and any other goes on to box
  // 1. UseGlobal follows the global flag, while Ignore and Collide win over it whichever way it is
  // set.
  const Case cases[] = {{true, QueryTriggerInteraction::UseGlobal, 0},
                        {true, QueryTriggerInteraction::Ignore, 1},
                        {false, QueryTriggerInteraction::UseGlobal, 1},
                        {false, QueryTriggerInteraction::Collide, 0}};
  EXPECT_TRUE(Physics::queriesHitTriggers());
  for (const Case& c : cases) {
    Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit, 100, Physics::AllLayers, c.q));
    EXPECT_EQ(hit.collider, row.boxes[c.expected]);
    // The sphere lies wholly inside box 0 and the next box starts at 9.5, so it finds the trigger
    // or nothing; the count shows that overlaps follow the same rule as rays.
    const auto found = Physics::OverlapSphere({0, 0, 5}, 0.2f, Physics::AllLayers, c.q);
    EXPECT_EQ(found.size(), c.expected == 0 ? 1u : 0u);
  }
}

TEST(PhysicsQuery, RaycastAllReportsEveryColliderNearestFirst) {
  SceneFixture f;
  Row row = MakeRow(f);
  // Looking back from z = 20 reverses the row: box 2 was made last but is nearest, its back face
  // at 15.5 being 4.5 m away. Results in creation order would fail here.
  const auto hits = Physics::RaycastAll({0, 0, 20}, Vector3::back, 100, Physics::AllLayers);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, row.boxes[2]);
  EXPECT_EQ(hits[1].collider, row.boxes[1]);
  EXPECT_EQ(hits[2].collider, row.boxes[0]);
  EXPECT_NEAR(hits[0].distance, 4.5f, 1e-3f);
  EXPECT_TRUE(hits[2].normal == Vector3::forward);
}

TEST(PhysicsQuery, ARayStartingInsideAColliderDoesNotReportIt) {
  SceneFixture f;
  Row row = MakeRow(f);
  RaycastHit hit;
  // The ray starts at the centre of box 0 and leaves through its back, yet neither query counts
  // that box: the closest hit is box 1, and the full list holds boxes 1 and 2.
  ASSERT_TRUE(Physics::Raycast({0, 0, 5}, Vector3::forward, hit, 100, Physics::AllLayers));
  EXPECT_EQ(hit.collider, row.boxes[1]);
  const auto all = Physics::RaycastAll({0, 0, 5}, Vector3::forward, 100, Physics::AllLayers);
  EXPECT_EQ(all.size(), 2u);
}

TEST(PhysicsQuery, DistanceLimitsBehaveSanely) {
  SceneFixture f;
  Row row = MakeRow(f);
  MakeStaticBox(f, "Far", {0, 0, 900}, Vector3::one);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit, 4.0f));       // short of the first box
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit, 4.6f));
  // Going back by -100 m equals going 100 m forward, which would reach the row if the sign were
  // carried through. The miss shows that a negative distance does not turn the ray round.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::back, hit, -100.0f));       // negative: nothing
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit, -5.0f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::zero, hit));                // no direction
  // The start is behind the last box of the row, whose back is at 15.5, so the far box comes
  // first. Its face is at 900 - 0.5 = 899.5, which is 883.5 m from z = 16.
  ASSERT_TRUE(Physics::Raycast({0, 0, 16}, Vector3::forward, hit));             // infinite
  EXPECT_NEAR(hit.distance, 883.5f, 1e-2f);
  EXPECT_NEAR(hit.point.z, 899.5f, 1e-2f);
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, Vector3::up, hit));                 // leaves the world
  EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, hit));
  EXPECT_EQ(hit.collider, row.boxes[0]);
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}));
}

TEST(PhysicsQuery, HitsOnChildCollidersReportTheBodysTransform) {
  SceneFixture f;
  Rigidbody* rb = MakeBody(f, "Car", {0, 0, 10});
  rb->isKinematic = true;
  Entity* panel = f.Create("Panel");
  panel->transform().SetParent(&rb->transform(), false);
  // The offset is local to the body at z = 10, so the panel's centre is at 8 and its near face at
  // 7.5.
  panel->transform().SetLocalPosition({0, 0, -2});
  auto* box = panel->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, &rb->transform());
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

TEST(PhysicsQuery, SphereCastIgnoresWhatItStartsInAndFindsWhatItSweepsInto) {
  SceneFixture f;
  // A character capsule standing on the ground under a ceiling 3 m up.
  MakeGround(f);
  MakeStaticBox(f, "Ceiling", {0, 3.5f, 0}, {10, 1, 10});
  Entity* hero = f.Create("Hero");
  hero->transform().SetPosition({0, 1, 0});
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  auto* rb = hero->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  RaycastHit hit;
  // The sphere starts touching the ground and overlapping the capsule, and neither is reported.
  // Its centre rises from 0.15 until its top meets the ceiling's underside at 3.0, so to 2.85,
  // which makes the distance 2.7 m.
  ASSERT_TRUE(Physics::SphereCast({0, 0.15f, 0}, 0.15f, Vector3::up, hit, 10, Physics::AllLayers,
                                  QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->entity().name, "Ceiling");
  EXPECT_NEAR(hit.distance, 3.0f - 0.15f - 0.15f, 0.02f);
  EXPECT_NEAR(hit.point.y, 3.0f, 0.02f);
  EXPECT_FALSE(Physics::SphereCast({0, 0.15f, 0}, 0.15f, Vector3::up, hit, 2.0f));
}

TEST(PhysicsQuery, OverlapSphereOrderIsNearestFirstAndTheSameEveryRun) {
  auto run = [] {
    SceneFixture f;
    MakeStaticBox(f, "C", {0, 0, 3}, Vector3::one);
    MakeStaticBox(f, "A", {2, 0, 0}, Vector3::one);
    MakeStaticBox(f, "Inside", {0, 0, 0}, Vector3::one * 2);
    MakeStaticBox(f, "B", {-2.5f, 0, 0}, Vector3::one);
    MakeStaticBox(f, "Out", {0, 0, 10}, Vector3::one);
    MakeBody(f, "Body", {0, 2.2f, 0})->isKinematic = true;
    std::vector<std::string> names;
    for (Collider* c : Physics::OverlapSphere({0, 0, 0}, 3.0f)) names.push_back(c->entity().name);
    return names;
  };
  const auto first = run();
  // The boxes are created in another order than this, so the order must come from distance. Inside
  // holds the query point itself; the nearest faces of the others are 1.5, 1.7, 2.0 and 2.5 m
  // away, and Out starts at 9.5 m, beyond the radius.
  EXPECT_EQ(first, (std::vector<std::string>{"Inside", "A", "Body", "B", "C"}));
  EXPECT_EQ(run(), first);
}

TEST(PhysicsQuery, MeshCollidersAreHitFromBothSidesWithTheNormalFacingTheRay) {
  SceneFixture f;
  Entity* e = f.Create("Street");
  auto* mesh = e->AddComponent<MeshCollider>();
  // Two triangles share the diagonal from corner 0 to corner 2 and make a flat square at y = 0.
  // The rays at x = 1, z = 1 strike exactly on that shared edge, so they also check that no gap
  // opens there.
  mesh->SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 1}, Vector3::down, hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
  EXPECT_TRUE(hit.normal == Vector3::up);
  // From below, the same triangles report the opposite normal, so the winding order does not
  // decide which way it points.
  ASSERT_TRUE(Physics::Raycast({1, -5, 1}, Vector3::up, hit));
  EXPECT_TRUE(hit.normal == Vector3::down);
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 0.6f).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 0.4f).size(), 0u);
  // A box dropped on it comes to rest on top.
  Rigidbody* box = MakeBody(f, "Box", {0, 2, 0});
  f.StepSeconds(2);
  EXPECT_NEAR(box->position().y, 0.5f, 0.03f);
}

TEST(PhysicsQuery, ABrokenMeshIsOneClearErrorAndNoShape) {
  SceneFixture f;
  Entity* e = f.Create("Bad");
  auto* mesh = e->AddComponent<MeshCollider>();
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0.2f, 1, 0}, Vector3::down, hit));
  EXPECT_TRUE(Log::Contains("MeshCollider on 'Bad'"));
}

TEST(PhysicsQuery, TheLayerMatrixDecidesWhatCollides) {
  SceneFixture f;
  MakeGround(f)->entity().SetLayer(9);
  Rigidbody* ghost = MakeBody(f, "Ghost", {0, 2, 0});
  ghost->entity().SetLayer(8);
  Rigidbody* solid = MakeBody(f, "Solid", {3, 2, 0});
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  f.StepSeconds(1.5f);
  // Free fall over 1.5 s covers about 11 m, so a body the ground did not stop is far below -2,
  // while one held up would be near 0.5.
  EXPECT_LT(ghost->position().y, -2.0f);  // fell through
  EXPECT_NEAR(solid->position().y, 0.5f, 0.03f);
  // Queries are not affected by the matrix.
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down));
}

TEST(PhysicsQuery, ProjectSettingsSetGravityTriggersAndTheMatrix) {
  ProjectSettings& ps = ProjectSettings::Get();
  const Json saved = ps.physics;
  ps.physics = Json::parse(R"({"gravity": [0, -20, 0], "queriesHitTriggers": false,
                               "ignoreLayerCollisions": [["Water", 8], [3, "NoSuchLayer"]]})");
  {
    // The fixture has to be created after the settings are replaced: the checks expect its setup
    // to have applied them, with no other call in between.
    SceneFixture f;
    EXPECT_FLOAT_EQ(Physics::gravity().y, -20.0f);
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, 8));
    // A pair with an unknown layer name is dropped without touching the valid pair or the matrix
    // entry checked here, and the log names it by its zero-based index.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 8));
    EXPECT_TRUE(Log::Contains("physics.ignoreLayerCollisions[1]"));
  }
  // The settings object is shared by the whole test program, so this line must be reached. An
  // ASSERT above would return before it on failure and leave the changed settings to later tests.
  ps.physics = saved;
}

TEST(PhysicsQuery, MayTouchDynamicBodyFindsOnlySimulatedBodiesOfEnoughMassNearTheBox) {
  // The box a walker's look-ahead sweeps: 1 m around the origin.
  const Bounds box({0, 1, 0}, Vector3::one * 2);
  struct Case {
    const char* name;
    Vector3 position;  // of a 1 m cube
    float mass;        // kg
    bool kinematic;
    bool withBody;     // false: a static collider
    bool disabled;     // the body switched off (out of the world)
    bool isExcept;     // the body passed as `except`
    bool expected;
  };
  // True is expected only for an enabled, non-kinematic body that reaches the box, weighs at least
  // the limit and is not the excepted one. The limit is inclusive: 500 kg passes, 100 kg does not.
  // At z = 1 the cube spans 0.5 to 1.5 and reaches in; at 2.6 it starts at 2.1, past the edge.
  const Case cases[] = {
      {"heavy dynamic body inside", {0, 1, 1}, 1000, false, true, false, false, true},
      {"heavy dynamic body just outside", {0, 1, 2.6f}, 1000, false, true, false, false, false},
      {"heavy dynamic body far away", {30, 1, 0}, 1000, false, true, false, false, false},
      {"light dynamic body", {0, 1, 1}, 100, false, true, false, false, false},
      {"body exactly at the mass limit", {0, 1, 1}, 500, false, true, false, false, true},
      {"heavy kinematic body", {0, 1, 1}, 1000, true, true, false, false, false},
      {"static collider", {0, 1, 1}, 0, false, false, false, false, false},
      {"heavy body switched off", {0, 1, 1}, 1000, false, true, true, false, false},
      {"the excepted body itself", {0, 1, 1}, 1000, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SceneFixture f;
    Physics::SetGravity(Vector3::zero);  // the bodies stay where they are put
    Entity* e = f.Create(c.name);
    e->transform().SetPosition(c.position);
    e->AddComponent<BoxCollider>()->size = Vector3::one;
    Rigidbody* rb = nullptr;
    if (c.withBody) {
      rb = e->AddComponent<Rigidbody>();
      rb->mass = c.mass;
      rb->isKinematic = c.kinematic;
      if (c.disabled) rb->SetEnabled(false);
    }
    // Asked before any step (a body made this frame counts) and again after one.
    EXPECT_EQ(Physics::MayTouchDynamicBody(box, 500, c.isExcept ? rb : nullptr), c.expected) << c.name;
    f.Step();
    EXPECT_EQ(Physics::MayTouchDynamicBody(box, 500, c.isExcept ? rb : nullptr), c.expected) << c.name << ", stepped";
  }
  // The mass limit of 0 would let any dynamic body through, so the false can only come from there
  // being none.
  SceneFixture f;
  EXPECT_FALSE(Physics::MayTouchDynamicBody(box, 0)) << "an empty world";
}

TEST(PhysicsQuery, RaysAndSphereCastsLeaveTheIgnoredBodyOutAndOnlyIt) {
  SceneFixture f;
  // Along z the walker ends at 0.3, the crate's near face is at 2.5 and the wall's at 5.5, so
  // taking one body out moves the hit to the next in line.
  MakeStaticBox(f, "Wall", {0, 1, 6}, {10, 2, 1});
  Rigidbody* walker = MakeBody(f, "Walker", {0, 1, 0}, {0.6f, 1.8f, 0.6f}, 70);
  Rigidbody* crate = MakeBody(f, "Crate", {0, 1, 3}, Vector3::one, 30);
  walker->isKinematic = crate->isKinematic = true;
  struct Case {
    const char* name;
    const Rigidbody* ignore;
    const char* expected;  // the entity hit
  };
  // From inside the walker: its own body is never a hit, ignored or not; the crate is, unless
  // ignored, and then the wall behind it is.
  const Case cases[] = {{"nothing ignored", nullptr, "Crate"}, {"own body", walker, "Crate"}, {"the crate", crate, "Wall"}};
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.15f, Vector3::forward, hit, 20, Physics::DefaultRaycastLayers,
                                    QueryTriggerInteraction::Ignore, c.ignore))
        << c.name;
    EXPECT_EQ(hit.collider->entity().name, c.expected) << c.name;
    RaycastHit ray;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vector3::forward, ray, 20, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore, c.ignore))
        << c.name;
    EXPECT_EQ(ray.collider->entity().name, c.expected) << c.name << " (ray)";
  }
}

TEST(PhysicsQuery, RaysAmongTheEntriesGatheredForABoxFindWhatRaysThroughTheWholeWorldFind) {
  // The wheel rays of a car test only what one box query around them found: every ray inside the
  // box must get the same answer, collider and numbers, as a ray through the whole broadphase.
  SceneFixture f;
  Physics::SetGravity(Vector3::zero);
  MakeGround(f);
  // Touching and overlapping slabs (a kerb on the street) make ties and near ties.
  MakeStaticBox(f, "Street", {0, 0.05f, 0}, {6, 0.1f, 6});
  MakeStaticBox(f, "Kerb", {2.5f, 0.1f, 0}, {1, 0.2f, 6});
  MakeStaticBox(f, "Patch", {1, 0.05f, 1}, {2, 0.1f, 2});  // flush with the street's top
  MakeStaticBox(f, "Ramp", {-2, 0.2f, 1}, {2, 0.4f, 2}, Quaternion::Euler(0, 0, 15));
  MakeBody(f, "Crate", {0.5f, 0.6f, -1}, Vector3::one * 0.8f, 30);
  BoxCollider* trigger = MakeStaticBox(f, "Trigger", {-0.5f, 0.5f, -2}, Vector3::one);
  trigger->isTrigger = true;
  f.Step();
  PhysicsWorld& world = PhysicsWorld::Get();
  // Each ray below stays inside this box, the condition for both searches to agree. Rays start at
  // most 3 m out and 1.5 m up; over 1.9 m they drift sideways by at most about 0.19 m on each axis
  // and sink no lower than 1.5 - 1.9 = -0.4, above the floor of the box at -0.5.
  const Vector3 lo{-3.5f, -0.5f, -3.5f}, hi{3.5f, 1.6f, 3.5f};
  std::vector<const btBroadphaseProxy*> candidates;
  PhysicsQueries::GatherInBox(world, lo, hi, candidates);
  for (bool triggers : {false, true}) {
    QueryFilter filter;
    filter.hitTriggers = triggers;
    int hits = 0;
    for (int i = 0; i < 15; ++i)
      for (int k = 0; k < 15; ++k) {
        const Vector3 top{-3 + 6.0f * i / 14, 1.5f, -3 + 6.0f * k / 14};
        const Vector3 dir = (Vector3{0.1f * (i % 3 - 1), -1, 0.1f * (k % 3 - 1)}).normalized();
        RaycastHit a, b;
        const bool any = PhysicsQueries::RayClosestAmong(candidates, top, dir, 1.9f, filter, a);
        // Hit or miss must agree before the details are compared. Those are then compared without
        // a tolerance, because both searches should do the same arithmetic on the same shapes.
        ASSERT_EQ(any, PhysicsQueries::RayClosest(world, top, dir, 1.9f, filter, b)) << i << "," << k;
        if (!any) continue;
        ++hits;
        EXPECT_EQ(a.collider, b.collider) << i << "," << k;
        EXPECT_EQ(a.distance, b.distance) << i << "," << k;
        EXPECT_EQ(a.normal.y, b.normal.y) << i << "," << k;
      }
    // Guards against a test that passes because nothing is hit. Each pass casts 15 x 15 = 225
    // rays, and even the most tilted one sinks about 1.88 m from y = 1.5, which takes it below the
    // ground's top at 0.
    EXPECT_GT(hits, 200) << "the rays reach the street";
  }
}
