// The hero takes a sport bike in the real program on the city scene with its hand-made layer
// (without the population, so no traffic crosses the run): it mounts on the avenue along the
// city's south-middle (z = 0), rides east for over 400 m across the junctions at x = -300,
// -200, -100 and 0 on full throttle, and hits a wall set across the lane: the bike crashes and
// throws the hero off.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "support/CityScene.h"

using Json = nlohmann::json;
using namespace game::test;

namespace {

constexpr double kStartX = -360, kLaneZ = -5.2, kWallX = 80;  // the wall is 4 m thick, its west face at 78

Json Scene() {
  Json scene = CityScene();
  PlaceHero(scene, {kStartX, 0.15, kLaneZ + 0.9}, 90);  // beside the bike
  WithoutPopulation(scene);
  KeepEntities(scene, [](const std::string& name) {
    return name == "Hero" || name == "Main Camera" || name == "GameManager" || name == "Sun" || name == "Skidmarks" ||
           name == "GameplayUI";
  });
  // East-bound, in the outer lane, its mounting side (left) towards the hero.
  Json& entities = scene["entities"];
  entities.push_back({{"template", "Bike_Sport"},
                      {"name", "Player Bike"},
                      {"transform", {{"position", {kStartX, 0.05, kLaneZ}}, {"rotation", {0, 90, 0}}}},
                      {"overrides", {{"BikeControl", {{"testInput", true}}}}},
                      {"components", {{{"type", "TripRecorder"}}}}});
  entities.push_back({{"name", "Wall"},
                      {"transform", {{"position", {kWallX, 2, kLaneZ}}, {"scale", {4, 4, 8}}}},
                      {"components", {{{"type", "BoxCollider"}},
                                      {{"type", "MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                                      {{"type", "MeshRenderer"}, {"fields", {{"material", {{"color", "#8A8F96"}}}}}}}}});
  return scene;
}

Json Script() {
  return {{"events",
           {{{"t", 1.0}, {"button", "VehicleInteraction"}, {"down", true}},
            {{"t", 1.1}, {"button", "VehicleInteraction"}, {"down", false}},
            {{"t", 7.0}, {"axis", "Vertical"}, {"value", 1}}}}};
}

TEST(BikeCity, TheHeroRidesABikeFourHundredMetresAcrossJunctionsThenCrashesIntoAWallAndIsThrownOff) {
  CityRun run("bike");
  run.SetScene(Scene());
  run.SetScript(Script());
  ASSERT_TRUE(run.Run(30, true)) << run.error;
  const Json* hero = run.Entity("Hero");
  const Json* bike = run.Entity("Player Bike");
  ASSERT_TRUE(hero && bike);
  const Json& control = CityRun::Fields(*bike, "BikeControl");
  EXPECT_EQ(control["crash"], true);
  EXPECT_EQ(CityRun::Fields(*bike, "AIVehicle")["vehicleStatus"], 1) << "left running (EmptyOn)";
  EXPECT_TRUE((*hero)["parent"].is_null()) << "thrown off";
  EXPECT_EQ(CityRun::Fields(*hero, "DriveVehicle")["gettingOnBike"], false);
  // The only way off is the crash, and it happened at the wall: the ride before it stayed up.
  const std::regex crashed(R"(crashed at speed (\d+) at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\))");
  int crashes = 0;
  for (const Json& line : run.dump["log"]) {
    const std::string text = line["text"];
    std::smatch m;
    if (!std::regex_search(text, m, crashed)) continue;
    ++crashes;
    EXPECT_GE(std::stoi(m[1].str()), 40) << "at speed";
    EXPECT_GT(std::stod(m[2].str()) - kStartX, 400) << "after 400 m";
    EXPECT_GT(std::stod(m[2].str()), kWallX - 2 - 3) << "at the wall's face";
    EXPECT_LT(std::stod(m[2].str()), kWallX) << "not through it";
    EXPECT_NEAR(std::stod(m[4].str()), kLaneZ, 2.5) << "still in its lane";
  }
  EXPECT_EQ(crashes, 1);
  EXPECT_GT(CityRun::Fields(*bike, "TripRecorder")["distance"].get<double>(), 400);
  // Dropped by the wall; the script still holds "Vertical", so the hero on foot runs on along the
  // wall's face.
  EXPECT_NEAR((*hero)["position"][0].get<double>(), kWallX - 2 - 3, 4) << "dropped by the wall";
  EXPECT_LT((*hero)["position"][1].get<double>(), 0.5) << "on the ground";
  EXPECT_LT((*bike)["position"][0].get<double>(), kWallX - 2) << "the bike stays on this side of the wall";
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
