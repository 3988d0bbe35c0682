// Obstacles: avoidance-only obstacles are steered around without changing the mesh; carving
// obstacles cut the mesh, carve again after moving, and restore it when disabled or switched.

#include <gtest/gtest.h>

#include "NavTestScene.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"

namespace engine::test {
namespace {

// Puts obstacles on an otherwise empty slab, steps the world and reads their effect from mesh
// queries and the navigation system's counters. A failed SamplePosition at ground level means a
// hole there, and a two-corner path means nothing was cut out of the way. Obstacles in avoidance
// mode show up in crowdAgentCount() together with the agents. Changes are picked up by f.Step(),
// so the tests step before checking, except after disabling an obstacle, which works at once.
class NavMeshObstacleTest : public NavTest {
 protected:
  void OpenGround() {
    Ground({0, 0, 0}, {60, 1, 30});
    ASSERT_TRUE(Build().ok);
  }
  // Callers pass y = 1, half the height of the 2 m box, to stand it on the ground at y = 0.
  // Carving is set before the first step, so the obstacle starts out in the requested mode.
  NavMeshObstacle* Obstacle(Vector3 at, bool carving) {
    Entity* e = f.Create("Obstacle");
    e->transform().SetPosition(at);
    auto* o = e->AddComponent<NavMeshObstacle>();
    o->shape = NavMeshObstacleShape::Box;
    o->size = {2, 2, 2};
    o->carving = carving;
    return o;
  }
  // The two corners are the start and the end; any detour adds at least one between them.
  static bool Straight(const NavMeshPath& p) { return p.corners.size() == 2; }
};

TEST_F(NavMeshObstacleTest, AvoidanceObstacleIsSteeredAroundWithoutChangingPaths) {
  OpenGround();
  Entity* e = f.Create("Standing");
  e->transform().SetPosition({0, 0, 0});
  auto* o = e->AddComponent<NavMeshObstacle>();
  o->radius = 1.0f;
  Entity* w = f.Create("Walker");
  w->transform().SetPosition({-12, 0, 0});
  auto* agent = w->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination({12, 0, 0}));
  f.Step();
  // The walker and the obstacle: avoidance works by entering the obstacle into the crowd, where
  // agents steer around it.
  EXPECT_EQ(f.world.GetOrAddSystem<NavigationSystem>().crowdAgentCount(), 2);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-12, 0, 0}, {12, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_TRUE(Straight(path)) << "avoidance does not touch the mesh";

  // The minimum over the whole walk is needed, as the final position says nothing about how
  // closely the obstacle was passed.
  float closest = 1e9f;
  for (int i = 0; i < 30 * 12; ++i) {
    f.Step();
    Vector3 d = w->transform().position() - e->transform().position();
    // Height is dropped because the radii are compared on the ground plane.
    d.y = 0;
    closest = std::min(closest, d.magnitude());
  }
  EXPECT_GT(closest, 1.2f) << "obstacle radius 1 m + agent radius 0.5 m, a little overlap at most";
  EXPECT_LT((w->transform().position() - Vector3{12, 0, 0}).magnitude(), 0.3f);
  EXPECT_LT(e->transform().position().magnitude(), 1e-4f) << "the obstacle itself is never moved";
}

TEST_F(NavMeshObstacleTest, CarvingObstacleCutsAHoleThatGoesWhenItIsDisabled) {
  OpenGround();
  NavMeshObstacle* o = Obstacle({0, 1, 0}, true);
  f.Step();
  EXPECT_TRUE(o->isCarved());
  NavMeshHit hit;
  // The hole reaches about 1 + 0.6 = 1.6 m from its centre, so the nearest remaining mesh is well
  // outside the 0.5 m range.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_FALSE(Straight(path));
  // The hole is the box grown by the agent clearance (0.6 m), its corners cut by the outline's
  // simplification: the path passes the box's corners with room to spare.
  EXPECT_FALSE(PathEnters(path.corners, {0, 0, 0}, {2.4f, 2, 2.4f}));

  // No step follows: the hole must already be closed when the next queries run.
  o->SetEnabled(false);
  EXPECT_FALSE(o->isCarved());
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.1f, NavMesh::AllAreas));
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_TRUE(Straight(path));
}

TEST_F(NavMeshObstacleTest, SwitchingCarvingOffTurnsTheHoleIntoAnAvoidanceObstacle) {
  OpenGround();
  NavigationSystem& sys = f.world.GetOrAddSystem<NavigationSystem>();
  NavMeshObstacle* o = Obstacle({0, 1, 0}, true);
  f.Step();
  // No agents exist in this test, so the count is that of avoidance obstacles alone. It goes 0, 1,
  // 0 as carving is switched off and on: an obstacle is in the crowd or in the mesh, not both.
  EXPECT_EQ(sys.crowdAgentCount(), 0);
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  o->carving = false;
  f.Step();
  EXPECT_FALSE(o->isCarved());
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.1f, NavMesh::AllAreas));
  EXPECT_EQ(sys.crowdAgentCount(), 1);
  o->carving = true;
  f.Step();
  EXPECT_TRUE(o->isCarved());
  EXPECT_EQ(sys.crowdAgentCount(), 0);
}

TEST_F(NavMeshObstacleTest, MovedCarvingObstacleCarvesAgainOnceStationary) {
  OpenGround();
  NavMeshObstacle* o = Obstacle({0, 1, 0}, true);
  f.Step();
  NavMeshHit hit;
  ASSERT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  // The first carve needed a single step, but a move has to settle first. Until then the old hole
  // stays and the new place remains walkable.
  o->transform().SetPosition({10, 1, 0});
  f.Step();
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas)) << "not yet still long enough";
  EXPECT_TRUE(NavMesh::SamplePosition({10, 0, 0}, hit, 0.1f, NavMesh::AllAreas));
  // Enough time at rest for the move to count as finished.
  f.StepSeconds(0.6f);
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.1f, NavMesh::AllAreas)) << "the old hole is filled";
  EXPECT_FALSE(NavMesh::SamplePosition({10, 0, 0}, hit, 0.5f, NavMesh::AllAreas)) << "the new one is cut";
}

TEST_F(NavMeshObstacleTest, OnlyTilesWhoseHolesChangeAreRebuilt) {
  OpenGround();
  NavigationSystem& sys = f.world.GetOrAddSystem<NavigationSystem>();
  Obstacle({-20, 1, 0}, true);
  f.Step();
  const int first = sys.carveRebuildCount();
  EXPECT_GE(first, 1);
  // A hole smaller than a tile touches at most 2 x 2 of them, when it lies on a corner where four
  // meet.
  EXPECT_LE(first, 4);
  f.Step(10);
  EXPECT_EQ(sys.carveRebuildCount(), first) << "a still obstacle costs nothing";
  Time::SetTimeScale(0);
  f.Step(10);
  // The time scale is global, so it is reset before the check and before further steps.
  Time::SetTimeScale(1);
  EXPECT_EQ(sys.carveRebuildCount(), first) << "nor does a paused game";
  Obstacle({20, 1, 0}, true);
  f.Step();
  // The counter is cumulative. With first = 2, the mirrored obstacle may add 2 more; rebuilding
  // the first obstacle's tiles again as well would exceed the limit of 4.
  EXPECT_LE(sys.carveRebuildCount(), 2 * first) << "the far obstacle's tiles only";
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({-20, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({20, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
}

TEST_F(NavMeshObstacleTest, AgentsReplanAroundAHoleCutInFrontOfThem) {
  OpenGround();
  Entity* w = f.Create("Walker");
  w->transform().SetPosition({-12, 0, 0});
  auto* agent = w->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination({12, 0, 0}));
  // Lets the walker set off on its straight path, so the hole appears when a path is already being
  // followed.
  f.StepSeconds(0.5f);
  NavMeshObstacle* o = Obstacle({0, 1, 0}, true);
  // Set before the next step, so the first cut already has this size: x from -1.5 to 1.5 and z
  // from -4 to 4.
  o->size = {3, 2, 8};
  float closestX = 1e9f;
  for (int i = 0; i < 30 * 12; ++i) {
    f.Step();
    const Vector3 p = w->transform().position();
    // Holds the smallest sideways distance |z| while the walker is level with the box in x. Above
    // 4 means it went around an end.
    if (std::fabs(p.x) < 1.5f) closestX = std::min(closestX, std::fabs(p.z));
  }
  EXPECT_GT(closestX, 4.0f) << "it passed beside the hole, not through it";
  // The destination was set just once, before the hole existed, so arriving shows that the agent
  // replanned by itself.
  EXPECT_LT(agent->remainingDistance(), 0.05f);
}

}  // namespace
}  // namespace engine::test
