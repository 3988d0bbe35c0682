// The city with the components of every engine module that exists in this tree: colliders the
// physics queries hit with the right tags and layers, a navigation mesh on pavements and
// crossings (not on the asphalt), renderers, and the boundary that holds bodies in. Parts whose
// module is missing are skipped.

#include <gtest/gtest.h>

#include "CityTestSupport.h"
#include "engine/core/Log.h"
#include "support/SceneFixture.h"
#if CITYGEN_HAS_PHYSICS
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#endif
#if CITYGEN_HAS_NAVIGATION
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshHit.h"
#include "engine/navigation/NavMeshPath.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationTypes.h"
#endif
#if CITYGEN_HAS_RENDER
#include "engine/render/MeshRenderer.h"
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

#if CITYGEN_HAS_PHYSICS
// The boundary holds bodies in: a ball thrown at the east wall at 40 m/s (faster than a car)
// bounces back inside, one flown up into the lid stays under it, one dropped under the ground
// (as a body pushed through a ground slab) stops on the floor. The hero's rays (their
// explicit layer lists: grapple, laser, crawl, camera) and the default queries pass through it;
// the ground goes on under it; it is not drawn and adds nothing to the navigation mesh.
TEST_F(CityWithModules, TheBoundaryStopsBodiesButNotTheHerosRaysAndIsNeitherDrawnNorNavigable) {
  ASSERT_TRUE(emit.colliders);
  auto box = [&](const char* name) {
    for (const Box& b : out.model.boxes)
      if (b.name == name) return b;
    ADD_FAILURE() << name;
    return Box{};
  };
  const Box east = box("Boundary.East"), lid = box("Boundary.Lid"), floor = box("Boundary.Floor");
  const float innerEast = static_cast<float>(east.minX()), lidBottom = static_cast<float>(lid.bottom());
  const float floorTop = static_cast<float>(floor.top());
  struct Throw {
    const char* what;
    engine::Vector3 from, velocity;
  };
  const Throw throws[] = {{"at the east wall", {innerEast - 30, 3, 0}, {40, 0, 0}},
                          {"up into the lid", {0, lidBottom - 30, 0}, {0, 40, 0}},
                          {"down under the ground", {0, -20, 0}, {0, -40, 0}}};
  for (const Throw& t : throws) {
    SCOPED_TRACE(t.what);
    engine::Entity* ball = f.Create("Ball");
    ball->transform().SetPosition(t.from);
    ball->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    auto* body = ball->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    body->SetVelocity(t.velocity);
    float farthestX = -1e9f, highest = -1e9f, lowest = 1e9f;
    for (int k = 0; k < 90; ++k) {
      f.Step();
      farthestX = std::max(farthestX, ball->transform().position().x);
      highest = std::max(highest, ball->transform().position().y);
      lowest = std::min(lowest, ball->transform().position().y);
    }
    EXPECT_LT(farthestX, innerEast);
    EXPECT_LT(highest, lidBottom);
    EXPECT_GT(lowest, floorTop);
    f.world.Destroy(ball);
    f.Step();
  }

  // From a street near the east edge, looking east and up: the hero's layers see nothing of it.
  const engine::Vector3 eye{innerEast - 20, 2, 0};
  const engine::LayerMask heroRays = engine::LayerMask::GetMask({"Default", "Impact", "NPC", "Vehicle"});
  engine::RaycastHit hit;
  for (const engine::Vector3 dir : {engine::Vector3::right, engine::Vector3::up}) {
    EXPECT_FALSE(engine::Physics::Raycast(eye, dir, hit, 1000, heroRays)) << hit.collider->entity().name;
    EXPECT_FALSE(engine::Physics::Raycast(eye, dir, hit, 1000)) << "default layers: " << hit.collider->entity().name;
  }
  ASSERT_TRUE(engine::Physics::Raycast(eye, engine::Vector3::right, hit, 1000, engine::Physics::AllLayers));
  EXPECT_EQ(hit.collider->entity().name, "Boundary.East");
  EXPECT_NEAR(hit.distance, 20, 0.05);
  // The ground goes on under the wall at the same height: a body pressed into the wall keeps
  // its footing (its ground check, on the default layers, finds it).
  for (const float into : {0.2f, 1.0f, 5.0f}) {
    ASSERT_TRUE(engine::Physics::Raycast({innerEast + into, 2, 0}, engine::Vector3::down, hit, 10)) << into;
    EXPECT_NEAR(hit.point.y, 0.15f, 0.01f) << into << " m into the wall";
  }

  for (const char* name : {"Boundary/Boundary.West", "Boundary/Boundary.Lid", "Boundary/Boundary.Floor"}) {
    engine::Entity* wall = f.world.Find(name);
    ASSERT_NE(wall, nullptr) << name;
    EXPECT_NE(wall->GetComponent<engine::BoxCollider>(), nullptr) << name;
#if CITYGEN_HAS_NAVIGATION
    EXPECT_EQ(wall->GetComponent<engine::NavMeshSource>(), nullptr) << name;
#endif
#if CITYGEN_HAS_RENDER
    EXPECT_EQ(wall->GetComponent<engine::MeshRenderer>(), nullptr) << name;
#endif
  }
}
#endif

}  // namespace
}  // namespace citygen::test
