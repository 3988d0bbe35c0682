// The population manager and its spawner on a flat test ground: where cars may appear (hidden way
// nodes strictly between 200 and 250 m), how a new car is set on its node (also a node whose
// link is missing), the caps following the wanted level, the count overlay, and a long fast walk
// in which the counts never pass the caps and always equal the counted entities alive, with
// nothing left beyond the despawn radius; the population scale multiplying the caps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "../vehicles/CarFixture.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/CreateAI.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/Node.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// Light stand-ins for the city's templates: a car without a despawn of its own (the spawner
// gives it one) and a pedestrian that carries one.
void AddTestTemplates() {
  TemplateLibrary::Get().Add("PopTestCar", Json::parse(R"({"name": "PopTestCar", "tag": "Vehicle", "layer": "Vehicle",
    "components": [{"type": "BoxCollider", "fields": {"size": [2, 1.5, 4], "center": [0, 0.75, 0]}},
                   {"type": "AIVehicle", "fields": {"vehicleStatus": 0}}]})"));
  TemplateLibrary::Get().Add("PopTestHuman", Json::parse(R"({"name": "PopTestHuman", "tag": "Human", "layer": "NPC",
    "components": [{"type": "CapsuleCollider", "fields": {"height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]}},
                   {"type": "DestroyGameObject", "fields": {"human": true}}]})"));
}

class PopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    AddTestTemplates();
    Random::InitState(7);
    MakeRoad(f, {0, 0, 0}, {1000, 1, 1000});
    Entity* m = f.Create("PopulationManager");
    manager = m->AddComponent<AIContoller>();
    manager->vehiclesPrefabs = {TemplateRef{"PopTestCar"}};
    manager->maxCars = 10;
    player = f.Create("Hero");
    player->tag = "Player";
    camera = f.Create("Main Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>()->farClipPlane = 1500;  // looks along +z from the origin
    spawner = camera->AddComponent<CreateAI>();
    spawner->createHumans = false;
    spawner->nodeMask = LayerMask::GetMask({"Node"});
  }

  void TearDown() override { AIContoller::SetPopulationScale(1); }

  Entity* MakeNode(const std::string& name, Vector3 at, const std::string& mode = "OneWay") {
    Entity* e = f.Create(name);
    e->SetLayer(LayerMask::NameToLayer("Node"));
    e->transform().SetPosition(at);
    Node* n = e->AddComponent<Node>();
    n->mode = mode;
    e->AddComponent<BoxCollider>()->isTrigger = true;
    return e;
  }

  std::vector<Entity*> Cars() const {
    std::vector<Entity*> out;
    for (Entity* e : f.world.FindGameObjectsWithTag("Vehicle"))
      if (!e->destroyPending()) out.push_back(e);
    return out;
  }

  static bool Near(const Entity* car, const Entity* node, float within) {
    Vector3 d = car->transform().position() - node->transform().position();
    d.y = 0;
    return d.magnitude() <= within;
  }

  engine::test::SceneFixture f;
  AIContoller* manager = nullptr;
  Entity* player = nullptr;
  Entity* camera = nullptr;
  CreateAI* spawner = nullptr;
};

TEST_F(PopulationTest, CarsAppearOnlyAtHiddenNodesStrictlyBetween200And250MetresAndEveryEligibleNodeGetsOne) {
  struct Case {
    const char* name;
    Vector3 at;
    bool getsCar;
  };
  const Case cases[] = {
      {"behind at 199 m", {0, 0, -199}, false},
      {"behind at 251 m", {-120, 0, -220.2f}, false},  // 250.8 m
      {"in view at 220 m", {0, 0, 220}, false},
      {"behind at 220 m", {60, 0, -211.6f}, true},
      {"behind at 230 m", {-200, 0, -113.6f}, true},
  };
  std::vector<Entity*> nodes;
  for (const Case& c : cases) nodes.push_back(MakeNode(c.name, c.at));
  f.Step(2);

  const std::vector<Entity*> cars = Cars();
  EXPECT_EQ(manager->currentVehicles, 2);
  ASSERT_EQ(cars.size(), 2u);
  for (size_t i = 0; i < nodes.size(); ++i) {
    int near = 0;
    for (Entity* car : cars) near += Near(car, nodes[i], 5.5f);
    EXPECT_EQ(near, cases[i].getsCar ? 1 : 0) << cases[i].name;
  }
  for (Entity* car : cars) {
    auto* d = car->GetComponent<DestroyGameObject>();
    ASSERT_TRUE(d) << "a spawned car gets the distance despawn";
    EXPECT_TRUE(d->counted && d->vehicle && !d->human);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.01f);
  }
}

TEST_F(PopulationTest, ANewCarFacesItsWalkingDirectionAndStandsUnturnedWhereThatLinkIsMissing) {
  spawner->createVehicles = false;
  Entity* prev = MakeNode("prev", {-20, 0, -220}, "TwoWay");
  Entity* mid = MakeNode("mid", {0, 0, -220}, "TwoWay");
  Entity* next = MakeNode("next", {0, 0, -240}, "TwoWay");
  Entity* end = MakeNode("end", {300, 0, 0}, "TwoWay");  // no links at all
  Entity* one = MakeNode("one", {-300, 0, 0}, "OneWay");
  mid->GetComponent<Node>()->previousNode = &prev->transform();
  mid->GetComponent<Node>()->nextNode = &next->transform();
  one->GetComponent<Node>()->nextNode = &mid->transform();
  f.Step();

  bool sawLeft = false, sawRight = false;
  for (int i = 0; i < 24 && !(sawLeft && sawRight); ++i) {
    Entity* car = spawner->InstantiateVehicle(mid->GetComponent<Node>());
    ASSERT_TRUE(car);
    auto* ai = car->GetComponent<AIVehicle>();
    EXPECT_EQ(ai->currentNode.get(), &mid->transform());
    const Vector3 fwd = car->transform().forward();
    if (ai->wayMove == WayMove::Left) {
      sawLeft = true;
      EXPECT_EQ(ai->myStatue, "NextPoint");
      EXPECT_EQ(ai->nextNode.get(), &prev->transform());
      EXPECT_NEAR(fwd.x, -1, 1e-3f);
    } else {
      sawRight = true;
      EXPECT_EQ(ai->wayMove, WayMove::Right);
      EXPECT_EQ(ai->myStatue, "PreviousPoint");
      EXPECT_EQ(ai->nextNode.get(), &next->transform());
      EXPECT_NEAR(fwd.z, -1, 1e-3f);
    }
    // Two-way: the right-hand lane, the node's width to the car's right.
    const Vector3 side = car->transform().position() - mid->transform().position();
    EXPECT_NEAR(Vector3::Dot(side, car->transform().right()), mid->GetComponent<Node>()->widthDistance, 0.01f);
    f.world.Destroy(car);
    f.Step();
  }
  EXPECT_TRUE(sawLeft && sawRight);

  for (int i = 0; i < 6; ++i) {
    Entity* car = spawner->InstantiateVehicle(end->GetComponent<Node>());
    ASSERT_TRUE(car) << "a node without links still takes a car";
    EXPECT_EQ(car->transform().rotation(), Quaternion::identity);
    f.world.Destroy(car);
    f.Step();
  }

  Entity* car = spawner->InstantiateVehicle(one->GetComponent<Node>());
  ASSERT_TRUE(car);
  EXPECT_EQ(car->GetComponent<AIVehicle>()->wayMove, WayMove::Right);
  EXPECT_EQ(car->GetComponent<AIVehicle>()->nextNode.get(), &mid->transform());
  const Vector3 toMid = (mid->transform().position() - one->transform().position()).normalized();
  EXPECT_GT(Vector3::Dot(car->transform().forward(), toMid), 0.999f);
  // The node is taken now: a second car within 25 m is refused.
  EXPECT_FALSE(spawner->InstantiateVehicle(one->GetComponent<Node>()));
}

// The program's --population: the authored caps of a manager that wakes afterwards are scaled
// (rounded), the effective caps follow, and the spawner fills the scaled cap, no more.
TEST_F(PopulationTest, ThePopulationScaleMultipliesTheAuthoredCapsOfTheNextManagerAndTheSpawnerFillsThem) {
  struct Case {
    float scale;
    int people, cars;
    int expectedPeople, expectedCars;
  };
  const Case cases[] = {{1, 12, 10, 12, 10}, {2, 12, 10, 24, 20}, {4, 12, 10, 48, 40}, {1.5f, 5, 3, 8, 5}, {0.5f, 12, 3, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    ASSERT_TRUE(AIContoller::SetPopulationScale(c.scale));
    TemplateLibrary::Get().Add("PopScaleManager", Json{{"name", "PopScaleManager"},
                                                        {"components", {{{"type", "AIContoller"},
                                                                         {"fields", {{"maxPeople", c.people}, {"maxCars", c.cars}}}}}}});
    Entity* e = f.world.Instantiate(*TemplateRef{"PopScaleManager"}.get(), Vector3::zero, Quaternion::identity);
    auto* scaled = e->GetComponent<AIContoller>();
    f.Step();
    EXPECT_EQ(scaled->maxPeople, c.expectedPeople);
    EXPECT_EQ(scaled->maxCars, c.expectedCars);
    EXPECT_EQ(scaled->maxHumans, c.expectedPeople);
    EXPECT_EQ(scaled->maxVehicles, c.expectedCars);
    f.world.Destroy(e);
    f.Step();
  }
  // Out of range: refused, the scale stays.
  ASSERT_TRUE(AIContoller::SetPopulationScale(2));
  for (float bad : {0.0f, -1.0f, std::nanf(""), 16.5f, INFINITY}) EXPECT_FALSE(AIContoller::SetPopulationScale(bad)) << bad;
  EXPECT_EQ(AIContoller::PopulationScale(), 2);

  // At scale 2 a manager authored for 2 cars lets the spawner fill 4 of six eligible nodes.
  f.world.Destroy(&manager->entity());
  f.Step();
  TemplateLibrary::Get().Add("PopScaleManager", Json{{"name", "PopScaleManager"},
                                                      {"components", {{{"type", "AIContoller"},
                                                                       {"fields", {{"maxCars", 2}, {"vehiclesPrefabs", {"PopTestCar"}}}}}}}});
  f.world.Instantiate(*TemplateRef{"PopScaleManager"}.get(), Vector3::zero, Quaternion::identity);
  for (int k = 0; k < 6; ++k) {
    const float a = 3.6f + 0.4f * static_cast<float>(k);  // behind the camera, 45 m or more apart
    MakeNode("n" + std::to_string(k), {225 * std::cos(a), 0, 225 * std::sin(a)});
  }
  f.StepSeconds(5);
  EXPECT_EQ(Cars().size(), 4u);
  EXPECT_EQ(AIContoller::Manager()->currentVehicles, 4);
}

TEST_F(PopulationTest, WhileWantedNoTrafficOrPedestrianIsCreatedAndThosePresentStay) {
  auto* wanted = manager->entity().AddComponent<WantedLevelManager>();
  WantedLevelData row;
  row.killsRequiredToGainThisLevel = 1;
  row.coolDownTime = 1000;
  wanted->wantedLevelData = {row, row};
  wanted->maxWantedLevel = 2;
  manager->maxPeople = 5;
  manager->humansPrefabs = {TemplateRef{"PopTestHuman"}};
  MakeNode("a", {0, 0, -220});
  f.Step(2);
  ASSERT_EQ(Cars().size(), 1u);
  Entity* first = Cars()[0];

  wanted->UpdateWantedLevel();
  ASSERT_EQ(wanted->currentWantedLevel, 1);
  MakeNode("b", {0, 0, -240});  // eligible, and free of the first car
  spawner->createHumans = true;
  f.StepSeconds(6);
  EXPECT_EQ(manager->maxVehicles, 0);
  EXPECT_EQ(manager->maxHumans, 0);
  EXPECT_EQ(Cars().size(), 1u);
  EXPECT_EQ(Cars()[0], first);
  EXPECT_EQ(manager->currentVehicles, 1);
  EXPECT_EQ(manager->currentHumans, 0);
  EXPECT_TRUE(f.world.FindGameObjectsWithTag("Human").empty());
}

TEST_F(PopulationTest, TheOverlayShowsTheCountsAgainstTheCaps) {
  manager->maxCars = 8;
  manager->maxPeople = 12;
  manager->showStatus = true;
  f.Step(12);
  manager->currentVehicles = 3;
  manager->currentHumans = 5;
  EXPECT_EQ(manager->VehiclesStatusText(), "Max Vehicles: 3/8");
  EXPECT_EQ(manager->HumansStatusText(), "Max Humans: 5/12");
  EXPECT_NEAR(manager->measuredFps(), 30, 0.5f);
  EXPECT_EQ(manager->FpsText(), "FPS: 30.0");
}

TEST_F(PopulationTest, ACountedEntityRemovedWithItsParentGivesItsPlaceBackOnce) {
  manager->maxPeople = 5;
  manager->currentHumans = 2;
  Entity* car = f.Create("Car");
  Entity* rider = f.Create("Rider");
  rider->transform().SetParent(&car->transform(), false);
  auto* d = rider->AddComponent<DestroyGameObject>();
  d->human = d->counted = true;
  Entity* other = f.Create("Other");
  other->AddComponent<DestroyGameObject>()->human = true;  // never counted in
  f.Step();
  f.world.Destroy(car);
  f.world.Destroy(other);
  f.Step(2);
  EXPECT_EQ(manager->currentHumans, 1);
}

// A long walk at 10 m/s around a circle of 150 m over a grid of way nodes on a walkable
// ground, with pedestrians killed now and then (counted out at death, removed 15 s later, maybe
// after the despawn already took them): every frame the counts stay within the caps and equal
// the counted entities alive, and no spawned entity stays beyond 150 m.
TEST_F(PopulationTest, OverALongWalkCountsStayWithinTheCapsEqualTheLiveEntitiesAndNothingStaysBeyondTheDespawnRadius) {
  auto& nav = f.world.GetOrAddSystem<NavigationSystem>();
  nav.buildSettings.cellSize = 2;
  nav.buildSettings.cellHeight = 0.5f;
  Entity* g = f.Create("WalkGround");
  g->transform().SetPosition({0, -0.5f, 0});
  auto* src = g->AddComponent<NavMeshSource>();
  src->size = {900, 1, 900};
  src->area = 1;
  ASSERT_TRUE(NavMeshBuilder::BuildNow(nav.buildSettings, false).ok);
  for (int x = -440; x <= 440; x += 40)
    for (int z = -440; z <= 440; z += 40) MakeNode("n", {static_cast<float>(x), 0, static_cast<float>(z)});
  manager->maxCars = 6;
  manager->maxPeople = 8;
  manager->humansPrefabs = {TemplateRef{"PopTestHuman"}};
  spawner->createHumans = true;
  spawner->InstantiateTime = 0.5f;

  int maxCarsSeen = 0, maxHumansSeen = 0, kills = 0;
  std::map<uint32_t, int> framesFar;  // per entity: frames beyond the radius without having been near
  const int frames = 120 * 30;
  for (int i = 0; i < frames; ++i) {
    const float a = static_cast<float>(i) * engine::test::SceneFixture::kFrame * 10 / 150;
    const Vector3 at{150 * std::cos(a), 0, 150 * std::sin(a)};
    player->transform().SetPosition(at);
    camera->transform().SetPositionAndRotation(at, Quaternion::LookRotation({-std::sin(a), 0, std::cos(a)}));
    if (i % 150 == 149) {
      for (Entity* e : f.world.FindGameObjectsWithTag("Human")) {
        auto* d = e->GetComponent<DestroyGameObject>();
        if (e->destroyPending() || !d->counted) continue;
        EXPECT_TRUE(d->CountOut());  // the death gives the place back...
        f.world.Destroy(e, 15);      // ...and the body goes later
        ++kills;
        break;
      }
    }
    f.Step();
    int liveCars = 0, liveHumans = 0;
    for (const char* tag : {"Vehicle", "Human"}) {
      for (Entity* e : f.world.FindGameObjectsWithTag(tag)) {
        if (e->destroyPending()) continue;
        auto* d = e->GetComponent<DestroyGameObject>();
        (tag[0] == 'V' ? liveCars : liveHumans) += d->counted;
        // Beyond the radius only while still coming from where it was spawned, and not for long.
        int& far = framesFar[e->instanceId()];
        const float dist = Vector3::Distance(e->transform().position(), at);
        if (dist > d->clearDistance + 1) {
          ASSERT_GE(far, 0) << "kept beyond the radius after having been near, frame " << i;
          ++far;
          ASSERT_LE(static_cast<float>(far) * engine::test::SceneFixture::kFrame, d->farGraceTime + 0.1f) << "frame " << i;
        } else if (dist < d->clearDistance - 1) {
          far = -1;  // has been near: removed as soon as it is beyond
        }
      }
    }
    ASSERT_LE(manager->currentVehicles, manager->maxCars) << "frame " << i;
    ASSERT_LE(manager->currentHumans, manager->maxPeople) << "frame " << i;
    ASSERT_EQ(manager->currentVehicles, liveCars) << "frame " << i;
    ASSERT_EQ(manager->currentHumans, liveHumans) << "frame " << i;
    maxCarsSeen = std::max(maxCarsSeen, liveCars);
    maxHumansSeen = std::max(maxHumansSeen, liveHumans);
  }
  // The walk really filled the caps and killed some.
  EXPECT_EQ(maxCarsSeen, 6);
  EXPECT_EQ(maxHumansSeen, 8);
  EXPECT_GT(kills, 10);
}

}  // namespace
