// The city with the components of every engine module that exists in this tree: colliders the
// physics queries hit with the right tags and layers, a navigation mesh on pavements and
// crossings (not on the asphalt), and renderers. Parts whose module is missing are skipped.

#include <gtest/gtest.h>

#include "CityTestSupport.h"
#include "engine/core/Log.h"
#include "support/SceneFixture.h"
#if CITYGEN_HAS_PHYSICS
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#endif
#if CITYGEN_HAS_NAVIGATION
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshHit.h"
#include "engine/navigation/NavMeshPath.h"
#include "engine/navigation/NavigationTypes.h"
#endif
#if CITYGEN_HAS_RENDER
#include "engine/render/RenderTypes.h"
#endif

namespace citygen::test {
namespace {

class CityWithModules : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterCoreTypes();
#if CITYGEN_HAS_PHYSICS
    engine::RegisterPhysicsTypes();
#endif
#if CITYGEN_HAS_NAVIGATION
    engine::RegisterNavigationTypes();
#endif
#if CITYGEN_HAS_RENDER
    engine::RegisterRenderTypes();
#endif
    engine::ProjectSettings::Get().Load(engine::ContentPath("project.json"));
    emit = EmitOptions::FromRegistry();
    out = GenerateCity(RealDescription(), emit);
    f.LoadJson(engine::Json::parse(out.sceneText), "City");
    f.Step(2);
  }
  size_t Errors() const {
    size_t n = 0;
    for (const engine::LogLine& l : engine::Log::Lines()) n += l.level >= engine::LogLevel::Error;
    return n;
  }
  engine::Vector3 At(const char* marker) const {
    const Marker* m = out.model.FindMarker(marker);
    EXPECT_NE(m, nullptr) << marker;
    return m ? engine::Vector3{static_cast<float>(m->position.x), static_cast<float>(m->position.y), static_cast<float>(m->position.z)}
             : engine::Vector3{};
  }
  engine::test::SceneFixture f;
  EmitOptions emit;
  CityOutput out;
};

#ifndef CITYGEN_HAS_PHYSICS
#define CITYGEN_HAS_PHYSICS 0
#endif
#ifndef CITYGEN_HAS_NAVIGATION
#define CITYGEN_HAS_NAVIGATION 0
#endif
#ifndef CITYGEN_HAS_RENDER
#define CITYGEN_HAS_RENDER 0
#endif

TEST_F(CityWithModules, WritesEveryLandedModulesComponentsAndLoadsThemWithoutErrors) {
  // A module that renames a field the generator writes switches its family off: caught here.
  EXPECT_EQ(emit.colliders, CITYGEN_HAS_PHYSICS != 0);
  EXPECT_EQ(emit.navigation, CITYGEN_HAS_NAVIGATION != 0);
  EXPECT_EQ(emit.renderers, CITYGEN_HAS_RENDER != 0);
  EXPECT_FALSE(emit.wayNetwork) << "the traffic components come with a later issue";
  EXPECT_EQ(Errors(), 0u) << "components: " << emit.ToString();
  EXPECT_EQ(f.world.AllEntities().size(), out.entityCount);
}

#if CITYGEN_HAS_PHYSICS
TEST_F(CityWithModules, RaysDownHitTheGroundTheMarkersStandOnAndBuildingsOnTheImpactLayer) {
  ASSERT_TRUE(emit.colliders);
  const engine::Vector3 hero = At("Spawn/HeroStart");
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::Physics::Raycast(hero + engine::Vector3{0, 5, 0}, engine::Vector3::down, hit, 20));
  EXPECT_NEAR(hit.point.y, hero.y, 0.02);
  EXPECT_EQ(hit.collider->entity().tag, "pavement");

  // A street's centre line is asphalt tagged "street" at height 0.
  const GraphNode& node = out.model.graph.nodes.front();
  const engine::Vector3 onStreet{static_cast<float>(node.position.x), 5, static_cast<float>(node.position.z)};
  ASSERT_TRUE(engine::Physics::Raycast(onStreet, engine::Vector3::down, hit, 20));
  EXPECT_EQ(hit.collider->entity().tag, "street");
  EXPECT_NEAR(hit.point.y, 0, 0.02);

  // From high above the downtown the first thing hit is a roof: a wall the hero can crawl.
  const Box* tower = nullptr;
  for (const Box& b : out.model.boxes)
    if (b.kind == BoxKind::Building && (!tower || b.top() > tower->top())) tower = &b;
  ASSERT_NE(tower, nullptr);
  const engine::Vector3 above{static_cast<float>(tower->center.x), 300, static_cast<float>(tower->center.z)};
  ASSERT_TRUE(engine::Physics::Raycast(above, engine::Vector3::down, hit, 400));
  EXPECT_EQ(hit.collider->entity().layer(), engine::LayerMask::NameToLayer("Impact"));
  EXPECT_NEAR(hit.point.y, tower->top(), 0.05);
  // The water is a trigger tagged "Water" (queries see triggers by the project's setting).
  const Box* water = nullptr;
  for (const Box& b : out.model.boxes)
    if (b.kind == BoxKind::Water) water = &b;
  ASSERT_NE(water, nullptr);
  ASSERT_TRUE(engine::Physics::Raycast(engine::Vector3{static_cast<float>(water->center.x), 10, static_cast<float>(water->center.z)},
                                       engine::Vector3::down, hit, 40));
  EXPECT_EQ(hit.collider->entity().tag, "Water");
  EXPECT_TRUE(hit.collider->isTrigger);
}
#endif

#if CITYGEN_HAS_NAVIGATION
TEST_F(CityWithModules, PedestriansCanWalkFromTheHeroToTheFarCornersOverCrossingsButNotAlongTheAsphalt) {
  ASSERT_TRUE(emit.navigation);
  ASSERT_TRUE(engine::NavMesh::HasMesh());
  const engine::Vector3 hero = At("Spawn/HeroStart");
  engine::NavMeshHit hit;
  ASSERT_TRUE(engine::NavMesh::SamplePosition(hero, hit, 1.0f, engine::NavMesh::AllAreas));
  // Spots in other blocks, beyond several streets: the pavements join only through crossings.
  for (const char* target : {"Zone/Mission/Suburb", "Zone/Mission/Docks", "Zone/Mission/ParkMeeting", "Spawn/Hidden/1"}) {
    engine::NavMeshPath path;
    ASSERT_TRUE(engine::NavMesh::CalculatePath(hero, At(target), engine::NavMesh::AllAreas, path)) << target;
    EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete) << target;
  }
  // The middle of an avenue (the first path is on the southern avenue) has no walkable ground near.
  const GraphNode& node = out.model.graph.nodes[out.model.graph.paths.front().nodes[1]];
  const engine::Vector3 onAsphalt{static_cast<float>(node.position.x), 0, static_cast<float>(node.position.z)};
  EXPECT_FALSE(engine::NavMesh::SamplePosition(onAsphalt, hit, 3.0f, engine::NavMesh::AllAreas));
}
#endif

}  // namespace
}  // namespace citygen::test
