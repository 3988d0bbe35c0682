// Queries on a built street mesh: paths, nearest points, raycasts, random points, the
// triangulation, areas, and the handedness of the conversion to Recast.

#include <gtest/gtest.h>

#include "NavTestScene.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshData.h"

namespace engine::test {
namespace {

class NavMeshTest : public NavTest {};

TEST_F(NavMeshTest, PathGoesAroundABuildingInsteadOfThroughIt) {
  Street();
  ASSERT_TRUE(Build().ok);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().x, -6, 0.05f);
  EXPECT_NEAR(path.corners.back().x, 6, 0.05f);
  EXPECT_GT(path.length(), 12.5f);
  EXPECT_LT(path.length(), 16.0f);
  // Agents keep their radius (0.4 m) from the walls.
  EXPECT_FALSE(PathEnters(path.corners, {0, 0, 0}, {4.6f, 3, 4.6f}));
}

TEST_F(NavMeshTest, PathTowardsPlusXAndPlusZGoesThereAndDetoursOnTheOpenSide) {
  // A long wall along x = 0 from z = -28 to z = 6: the only way past it is on the +Z side.
  Ground({0, 0, 0}, {60, 1, 60});
  Building({0, 0, -11}, {2, 3, 34});
  ASSERT_TRUE(Build().ok);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  float maxZ = -1e9f;
  for (Vector3 c : path.corners) maxZ = std::max(maxZ, c.z);
  EXPECT_GT(maxZ, 6.0f) << "the detour must pass the wall's open end at +Z";
  EXPECT_GT(path.corners.back().x, 5.9f);
  // A walkable platform placed at +Z is found at +Z only.
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 20}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, -20}, hit, 0.5f, NavMesh::AllAreas)) << "inside the wall";
}

TEST_F(NavMeshTest, SamplePositionFindsTheNearestPointOnlyWithinRange) {
  Street();
  ASSERT_TRUE(Build().ok);
  struct Case {
    const char* what;
    Vector3 query;
    float maxDistance;
    int mask;
    bool found;
    float distance;  // expected distance when found (tolerance 0.1 m)
  };
  const Case cases[] = {
      {"on the mesh", {10, 0, 10}, 0.5f, NavMesh::AllAreas, true, 0.0f},
      {"3 m above, in range", {10, 3, 10}, 5.0f, NavMesh::AllAreas, true, 3.0f},
      {"3 m above, out of range", {10, 3, 10}, 2.0f, NavMesh::AllAreas, false, 0},
      // Walls are kept 0.6 m away (the agent radius rounded up to whole cells).
      {"inside the building, edge in range", {0, 0, 0}, 3.0f, NavMesh::AllAreas, true, 2.6f},
      {"inside the building, edge out of range", {0, 0, 0}, 2.0f, NavMesh::AllAreas, false, 0},
      {"off the ground's edge, in range", {32, 0, 0}, 3.5f, NavMesh::AllAreas, true, 2.9f},
      {"mask of the walkable area", {10, 0, 10}, 0.5f, 1, true, 0.0f},
      {"mask without the walkable area", {10, 0, 10}, 0.5f, NavMesh::AreaMask(2), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.query, hit, c.maxDistance, c.mask), c.found);
    EXPECT_EQ(hit.hit, c.found);
    if (c.found) {
      EXPECT_NEAR(hit.distance, c.distance, 0.1f);
      EXPECT_NEAR((hit.position - c.query).magnitude(), hit.distance, 1e-3f);
      EXPECT_EQ(hit.mask, NavMesh::AreaMask(1));
    } else {
      // Nothing found reads as infinity, so unchecked use cannot pass for a real point.
      EXPECT_TRUE(std::isinf(hit.position.x) && std::isinf(hit.position.y) && std::isinf(hit.position.z));
      EXPECT_TRUE(std::isinf(hit.distance));
    }
  }
}

TEST_F(NavMeshTest, QueriesFailCleanlyWithoutAMesh) {
  NavMeshHit hit;
  NavMeshPath path;
  Vector3 p;
  EXPECT_FALSE(NavMesh::HasMesh());
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100, NavMesh::AllAreas));
  EXPECT_TRUE(std::isinf(hit.position.x));
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_FALSE(NavMesh::RandomPoint(p));
  EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
}

TEST_F(NavMeshTest, RandomPointsAlwaysLieOnTheMesh) {
  Street();
  ASSERT_TRUE(Build().ok);
  Random::InitState(7);
  for (int i = 0; i < 300; ++i) {
    Vector3 p;
    ASSERT_TRUE(NavMesh::RandomPoint(p));
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(p, hit, 0.05f, NavMesh::AllAreas)) << p;
    EXPECT_LT(hit.distance, 0.02f);
    EXPECT_FALSE(InsideFootprint(p, {0, 0, 0}, {4, 3, 4})) << p;
  }
  for (int i = 0; i < 300; ++i) {
    Vector3 p;
    ASSERT_TRUE(NavMesh::RandomPointInRadius({5, 0, 5}, 4.0f, p));
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(p, hit, 0.05f, NavMesh::AllAreas)) << p;
    EXPECT_LE(Vector2(p.x - 5, p.z - 5).magnitude(), 4.0f + 1e-3f) << p;
  }
}

TEST_F(NavMeshTest, RaycastStopsAtTheBuildingEdgeAndPassesOpenGround) {
  Street();
  ASSERT_TRUE(Build().ok);
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::Raycast({-8, 0, 0}, {8, 0, 0}, hit, NavMesh::AllAreas));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, -2.6f, 0.15f);
  EXPECT_NEAR(hit.distance, 5.4f, 0.15f);
  EXPECT_LT(hit.normal.x, -0.9f) << "the edge faces the ray's start";

  EXPECT_FALSE(NavMesh::Raycast({-8, 0, 5}, {8, 0, 5}, hit, NavMesh::AllAreas));
  EXPECT_FALSE(hit.hit);
  EXPECT_NEAR(hit.position.x, 8, 0.01f);
  EXPECT_NEAR(hit.position.z, 5, 0.01f);
}

TEST_F(NavMeshTest, TriangulationCoversTheWalkableGroundWithUpwardTriangles) {
  Street();
  ASSERT_TRUE(Build().ok);
  const NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(tri.vertices.empty());
  ASSERT_EQ(tri.indices.size() % 3, 0u);
  ASSERT_EQ(tri.areas.size(), tri.indices.size() / 3);
  Vector3 mn{1e9f, 1e9f, 1e9f}, mx{-1e9f, -1e9f, -1e9f};
  for (Vector3 v : tri.vertices) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  // The slab's edge is a ledge (one cell) and then the agent radius (two cells) is kept from it.
  EXPECT_NEAR(mn.x, -29.1f, 0.2f);
  EXPECT_NEAR(mx.x, 29.1f, 0.2f);
  EXPECT_NEAR(mn.z, -29.1f, 0.2f);
  EXPECT_NEAR(mx.z, 29.1f, 0.2f);
  EXPECT_NEAR(mn.y, 0, 0.05f);
  EXPECT_NEAR(mx.y, 0, 0.05f);
  float area = 0;
  for (size_t i = 0; i < tri.indices.size(); i += 3) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(static_cast<size_t>(tri.indices[i + k]), tri.vertices.size());
    const Vector3 a = tri.vertices[static_cast<size_t>(tri.indices[i])];
    const Vector3 n = Vector3::Cross(tri.vertices[static_cast<size_t>(tri.indices[i + 1])] - a,
                                     tri.vertices[static_cast<size_t>(tri.indices[i + 2])] - a);
    EXPECT_GE(n.y, 0.0f);
    area += n.magnitude() * 0.5f;
    EXPECT_EQ(tri.areas[i / 3], 1);
  }
  // The ground less the building grown by the agent's clearance.
  EXPECT_NEAR(area, 58.2f * 58.2f - 5.2f * 5.2f, 40.0f);
}

// The box of the triangulation's vertices, as callers used to compute it.
void TriangulationBox(Vector3& mn, Vector3& mx) {
  mn = {1e9f, 1e9f, 1e9f};
  mx = {-1e9f, -1e9f, -1e9f};
  for (Vector3 v : NavMesh::CalculateTriangulation().vertices) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
}

TEST_F(NavMeshTest, BoundsAreTheTriangulationsBoxAndFollowTileChangesAndNewMeshes) {
  Vector3 mn, mx;
  EXPECT_FALSE(NavMesh::CalculateBounds(mn, mx)) << "no mesh";
  // The same corners to the bit: pedestrians draw their wander targets in this box.
  auto expectTriangulationBox = [&](const char* when) {
    Vector3 tmn, tmx;
    TriangulationBox(tmn, tmx);
    ASSERT_TRUE(NavMesh::CalculateBounds(mn, mx)) << when;
    const float got[6] = {mn.x, mn.y, mn.z, mx.x, mx.y, mx.z}, want[6] = {tmn.x, tmn.y, tmn.z, tmx.x, tmx.y, tmx.z};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[k]) << when << ", coordinate " << k;
  };
  Ground({0, 0, 0}, {60, 1, 60});
  ASSERT_TRUE(Build().ok);
  expectTriangulationBox("built");
  const float wholeMinX = mn.x;

  // The tiles of the lowest x column taken out of the mesh (as carving replaces tiles).
  NavMeshData* data = f.world.GetSystem<NavigationSystem>()->mesh();
  ASSERT_NE(data, nullptr);
  ASSERT_GT(data->tilesX(), 1);
  for (int z = 0; z < data->tilesZ(); ++z) data->RemoveTile(0, z);
  expectTriangulationBox("a column of tiles removed");
  EXPECT_GT(mn.x, wholeMinX + 1) << "the box shrank with the mesh";

  // A larger mesh replaces the first.
  Ground({40, 0, 0}, {60, 1, 60});
  ASSERT_TRUE(Build(false).ok);
  expectTriangulationBox("rebuilt larger");
  EXPECT_GT(mx.x, 69.0f);
}

TEST_F(NavMeshTest, AreaCostsAndMasksSteerPathsAroundExpensiveGround) {
  Ground({0, 0, 0}, {60, 1, 60});
  // A strip of "mud" (area 2) lying on the ground across the straight way.
  Entity* mud = f.Create("Mud");
  mud->transform().SetPosition({0, 0.025f, 0});
  auto* s = mud->AddComponent<NavMeshSource>();
  s->size = {6, 0.05f, 12};
  s->area = 2;
  ASSERT_TRUE(Build().ok);

  auto maxAbsZ = [](const NavMeshPath& p) {
    float m = 0;
    for (Vector3 c : p.corners) m = std::max(m, std::fabs(c.z));
    return m;
  };
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_LT(maxAbsZ(path), 0.5f) << "cost 1: straight through";

  NavMesh::SetAreaCost(2, 20);
  EXPECT_FLOAT_EQ(NavMesh::GetAreaCost(2), 20);
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_GT(maxAbsZ(path), 5.5f) << "expensive mud: around it";

  NavMesh::SetAreaCost(2, 1);
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 0}, {10, 0, 0}, NavMesh::AreaMask(1), path));
  EXPECT_GT(maxAbsZ(path), 5.5f) << "mask without mud: around it";

  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, NavMesh::AreaMask(2));
}

TEST_F(NavMeshTest, BadSourceDataIsReportedAndSkipped) {
  Ground({0, 0, 0}, {20, 1, 20});
  Entity* e = f.Create("Broken");
  auto* s = e->AddComponent<NavMeshSource>();
  s->shape = NavMeshSourceShape::Mesh;
  s->vertices = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
  s->indices = {0, 2, 1, 0, 1, 7};
  Entity* e2 = f.Create("BadArea");
  e2->AddComponent<NavMeshSource>()->area = 40;
  const NavMeshBuildReport r = Build();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.triangles, 12 + 1);
  EXPECT_TRUE(Log::Contains("'Broken': triangle 1 has an index outside 0..2"));
  EXPECT_TRUE(Log::Contains("'BadArea': area 40 is out of range"));
}

}  // namespace
}  // namespace engine::test
