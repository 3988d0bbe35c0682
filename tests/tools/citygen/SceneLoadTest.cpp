#include <gtest/gtest.h>

#include <map>

#include "CityTestSupport.h"
#include "Game.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "support/SceneFixture.h"
#include "tools/citygen/CitySceneWriter.h"

namespace citygen::test {
namespace {

size_t ErrorLines() {
  size_t n = 0;
  for (const engine::LogLine& l : engine::Log::Lines()) n += l.level >= engine::LogLevel::Error;
  return n;
}

TEST(CityScene, LoadsThroughTheEngineLoaderWithTheTypesTheGameRegisters) {
  // The same registration as the skyreach program, and the component families it allows:
  // exactly what `citygen --emit auto` writes at build time.
  skyreach::RegisterAllTypes();
  engine::ProjectSettings::Get().Load(engine::ContentPath("project.json"));
  const EmitOptions emit = EmitOptions::FromRegistry();
  const CityOutput out = GenerateCity(RealDescription(), emit);

  engine::test::SceneFixture f;
  ASSERT_NO_THROW(f.LoadJson(engine::Json::parse(out.sceneText), "City")) << "components: " << emit.ToString();
  EXPECT_EQ(ErrorLines(), 0u);
  EXPECT_GT(out.entityCount, 2000u) << "the city is thousands of static entities";
  EXPECT_EQ(f.world.AllEntities().size(), out.entityCount);

  engine::Entity* hero = f.world.Find("Spawn/HeroStart");
  ASSERT_NE(hero, nullptr);
  const Marker* m = out.model.FindMarker("Spawn/HeroStart");
  EXPECT_NEAR(hero->transform().position().x, m->position.x, 1e-3);
  EXPECT_NEAR(hero->transform().position().z, m->position.z, 1e-3);
  engine::Entity* water = f.world.FindWithTag("Water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->name, "Water.Volume");
  // Marker paths are entity paths: every kind of placement can be found by name.
  for (const char* path : {"Placement/ParkedCar/3", "Placement/ParkedBike/1", "Placement/Helicopter/1",
                           "Placement/Weapon/RocketLauncher/1", "Placement/Cash/1", "Spawn/Hidden/1", "Zone/Mission/Docks"})
    EXPECT_NE(f.world.Find(path), nullptr) << path;
  EXPECT_NE(f.world.FindWithTag("street"), nullptr);

  f.Step(5);  // a few frames of the static city run without errors
  EXPECT_EQ(ErrorLines(), 0u);
}

TEST(CityScene, WayNetworkEntitiesLinkEveryNodeToItsNeighboursAndJunctions) {
  // The way network is written once its components exist; its linking is checked on the
  // entity tree now: previous/next ids point at the sibling nodes, the path's ends at junctions.
  const CityOutput out = GenerateCity(RealDescription(), EmitOptions{});
  const EmitOptions traffic{false, false, false, true};
  const Json net = WayNetworkEntity(out.model.graph, traffic);
  ASSERT_EQ(net["children"].size(), 2u);
  const Json& paths = net["children"][0]["children"];
  const Json& junctions = net["children"][1]["children"];
  ASSERT_EQ(paths.size(), out.model.graph.paths.size());
  std::map<int, const Json*> byId;
  for (const Json& j : junctions) byId[j["id"].get<int>()] = &j;
  for (const Json& p : paths)
    for (const Json& n : p["children"]) byId[n["id"].get<int>()] = &n;
  for (const Json& j : junctions)
    if (j.contains("children"))
      for (const Json& l : j["children"])
        for (const Json& lamp : l["children"]) byId[lamp["id"].get<int>()] = &lamp;

  for (const Json& p : paths) {
    const Json& nodes = p["children"];
    for (size_t k = 0; k < nodes.size(); ++k) {
      const Json& f = nodes[k]["components"][0]["fields"];
      ASSERT_EQ(nodes[k]["components"][0]["type"], "Node");
      EXPECT_EQ(nodes[k]["layer"], "Node");
      const Json* prev = byId.at(f["previousNode"].get<int>());
      const Json* next = byId.at(f["nextNode"].get<int>());
      if (k == 0) EXPECT_EQ((*prev)["components"][0]["type"], "WaysControl") << p["name"];
      else EXPECT_EQ(prev, &nodes[k - 1]);
      if (k + 1 == nodes.size()) EXPECT_EQ((*next)["components"][0]["type"], "WaysControl") << p["name"];
      else EXPECT_EQ(next, &nodes[k + 1]);
      EXPECT_EQ(f["firistNode"], k == 0);
      EXPECT_EQ(f["lastNode"], k + 1 == nodes.size());
      EXPECT_EQ(f["parentPath"], p["name"]);
    }
  }
  for (const Json& j : junctions) {
    const Json& f = j["components"][0]["fields"];
    for (int k = 1; k <= f["ways"].get<int>(); ++k) {
      const Json* way = byId.at(f["way" + std::to_string(k)].get<int>());
      ASSERT_EQ((*way)["components"][0]["type"], "Node");
      // A way node's name says which end of its path touches the junction: "1" or the last.
      const Json& nf = (*way)["components"][0]["fields"];
      EXPECT_TRUE(nf["firistNode"].get<bool>() || nf["lastNode"].get<bool>());
    }
    if (!j.contains("children")) continue;
    for (const Json& l : j["children"]) {
      const Json& tf = l["components"][0]["fields"];
      EXPECT_EQ((*byId.at(tf["currentNode"].get<int>()))["components"][0]["type"], "Node");
      EXPECT_EQ((*byId.at(tf["redLight"].get<int>()))["name"], "Red");
      EXPECT_EQ((*byId.at(tf["greenLight"].get<int>()))["name"], "Green");
    }
  }
}

}  // namespace
}  // namespace citygen::test
