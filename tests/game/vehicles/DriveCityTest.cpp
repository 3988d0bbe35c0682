// Taking a car and becoming wanted in the real program, on the city scene with its hand-made
// layer: the hero walks from the pavement to a traffic car waiting at a red light, throws its
// driver out, drives north for over 200 m, gets out, then three pedestrians are killed (by damage
// calls from the script). The dumps show the driver on the street, the wanted level 1 with one
// star, the cops and a cop car with its driver heading for the hero.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/CityScene.h"

using Json = nlohmann::json;
using namespace game::test;

namespace {

Json Scene() {
  Json scene = CityScene();
  // On the west pavement of the street along x = 100, beside where the car will wait.
  PlaceHero(scene, {94.5, 0.15, -18.3}, 0);
  // A traffic car (it brings its driver) heading north to the light of junction 5_4, red for the
  // first 15 s.
  scene["entities"].push_back(
      {{"template", "Car_Sedan"},
       {"name", "TrafficCar"},
       {"components",
        {{{"type", "PlaceOnWay"}, {"fields", {{"node", "WayNetwork/Paths/Path-116/3"}, {"wayMove", 2}}}},
         {{"type", "TripRecorder"}}}}});
  const double victims[3][2] = {{93.5, 222}, {94, 226}, {93, 230}};
  for (int i = 0; i < 3; ++i)
    scene["entities"].push_back({{"template", "Pedestrian_A"},
                                 {"name", "Victim " + std::to_string(i + 1)},
                                 {"transform", {{"position", {victims[i][0], 0.15, victims[i][1]}}}},
                                 {"overrides", {{"DestroyGameObject", {{"clearDistance", 1000}}}}}});
  return scene;
}

Json Script() {
  Json ev = Json::array({
      // The car stops at the light by 6 s; the hero walks east into its door's handle volume.
      {{"t", 6.5}, {"axis", "Horizontal"}, {"value", 1}},
      {{"t", 8.1}, {"axis", "Horizontal"}, {"value", 0}},
      {{"t", 8.4}, {"button", "VehicleInteraction"}, {"down", true}},
      {{"t", 8.5}, {"button", "VehicleInteraction"}, {"down", false}},
      // Seated by 12.5 s: throttle north through the junction, then the hand brake. The driver
      // thrown out brushes along the car's side as he runs at the hero and leaves it turned
      // between half a degree left and two and a half right, depending on when the crowd serves
      // his path: a light touch of left steering keeps both inside the street for 200 m.
      {{"t", 14.0}, {"axis", "Vertical"}, {"value", 1}},
      {{"t", 14.0}, {"axis", "Horizontal"}, {"value", -0.02}},
      {{"t", 15.0}, {"axis", "Horizontal"}, {"value", 0}},
      {{"t", 18.0}, {"axis", "Vertical"}, {"value", 0}},
      {{"t", 18.0}, {"button", "Jump"}, {"down", true}},
      {{"t", 21.0}, {"button", "VehicleInteraction"}, {"down", true}},
      {{"t", 21.1}, {"button", "VehicleInteraction"}, {"down", false}},
      {{"t", 21.2}, {"button", "Jump"}, {"down", false}}});
  for (int i = 0; i < 3; ++i)
    ev.push_back({{"t", 25.0 + 0.5 * i},
                  {"call",
                   {{"entity", "Victim " + std::to_string(i + 1)},
                    {"component", "NPCHealthManager"},
                    {"method", "GetDamage"},
                    {"arg", 1000}}}});
  return {{"events", ev}};
}

TEST(DriveCity, TheHeroTakesATrafficCarDrivesItGetsOutAndThreeKillsBringTheCops) {
  CityRun run("drive");
  run.SetScene(Scene());
  run.SetScript(Script());

  // 14 s: seated in the taken car, its driver out on the street.
  ASSERT_TRUE(run.Run(14, true)) << run.error;
  const Json* hero = run.Entity("Hero");
  const Json* car = run.Entity("TrafficCar");
  ASSERT_TRUE(hero && car);
  EXPECT_EQ(CityRun::Fields(*car, "AIVehicle")["vehicleStatus"], 3) << "the player drives";
  EXPECT_EQ(CityRun::Fields(*hero, "DriveVehicle")["playerCarStatus"], 4);
  const Json* seat = ById(run, (*hero)["parent"]);
  ASSERT_TRUE(seat);
  EXPECT_EQ((*seat)["name"], "SitPoint");
  // The car's own driver: the pedestrian nearest to it (traffic elsewhere brings its own).
  const Json* driver = nullptr;
  for (const Json& e : run.dump["entities"])
    if (e["name"] == "Pedestrian_A" && HasComponent(e, "DriveVehicle") &&
        (!driver || Distance(e["position"], (*car)["position"]) < Distance((*driver)["position"], (*car)["position"])))
      driver = &e;
  ASSERT_TRUE(driver) << "the car's own driver";
  EXPECT_TRUE((*driver)["parent"].is_null());
  EXPECT_EQ(CityRun::Fields(*driver, "DriveVehicle")["gettingOnCar"], false);
  EXPECT_LT((*driver)["position"][1].get<double>(), 0.4) << "standing on the road";
  EXPECT_LT(Distance((*driver)["position"], (*car)["position"]), 30.0) << "out by the car, or running after it";
  // Turned on the hero: Insane, or its chase (RunTowards) while out of reach; never Normal.
  EXPECT_NE(CityRun::Fields(*driver, "AIBehaviour")["agentCurrentState"], 0);
  const double tripAtEntry = CityRun::Fields(*car, "TripRecorder")["distance"].get<double>();

  // 34 s: out again after more than 200 m, three kills made 8 s ago.
  ASSERT_TRUE(run.Run(34, true)) << run.error;
  hero = run.Entity("Hero");
  car = run.Entity("TrafficCar");
  ASSERT_TRUE(hero && car);
  EXPECT_GT(CityRun::Fields(*car, "TripRecorder")["distance"].get<double>() - tripAtEntry, 200.0);
  EXPECT_EQ(CityRun::Fields(*car, "AIVehicle")["vehicleStatus"], 1) << "left running (EmptyOn)";
  EXPECT_TRUE((*hero)["parent"].is_null());
  EXPECT_EQ(CityRun::Fields(*hero, "DriveVehicle")["gettingOnCar"], false);
  EXPECT_LT(Distance((*hero)["position"], (*car)["position"]), 20.0);
  for (int i = 1; i <= 3; ++i) {
    const Json* v = run.Entity("Victim " + std::to_string(i));
    ASSERT_TRUE(v);
    EXPECT_EQ(CityRun::Fields(*v, "NPCHealthManager")["isAlive"], false);
  }
  const Json* police = run.Entity("PopulationManager");
  ASSERT_TRUE(police);
  const Json& wanted = CityRun::Fields(*police, "WantedLevelManager");
  EXPECT_EQ(wanted["currentWantedLevel"], 1);
  EXPECT_EQ(wanted["currentNumberOfCopNpcsInScene"], 2) << "level 1 brings two cops";
  EXPECT_EQ(wanted["currentNumberOfCopVehiclesInScene"], 1) << "and one cop car";
  // The HUD shows one star.
  for (const Json& e : run.dump["entities"]) {
    const Json& hud = CityRun::Fields(e, "GameplayUIHandler");
    if (!hud.contains("wantedLevelStars")) continue;
    for (size_t i = 0; i < hud["wantedLevelStars"].size(); ++i) {
      const Json* star = ById(run, hud["wantedLevelStars"][i]);
      ASSERT_TRUE(star);
      EXPECT_EQ((*star)["activeSelf"], i == 0) << "star " << i;
    }
  }
  // The cops spawned 20 m behind the hero have closed in; the cop car drives towards the hero
  // with its cop at the wheel.
  int cops = 0, copCars = 0;
  for (const Json& e : run.dump["entities"]) {
    if (e["name"] == "Cop" && e["parent"].is_null()) {
      ++cops;
      EXPECT_LT(Distance(e["position"], (*hero)["position"]), 15.0);
      EXPECT_NE(CityRun::Fields(e, "AIBehaviour")["agentCurrentState"], 0) << "spawned attacking";
      EXPECT_EQ(CityRun::Fields(e, "DestroyGameObject")["counted"], true) << "holds its place in the cop count";
    }
    if (e["name"] == "Car_Cop") {
      ++copCars;
      EXPECT_EQ(CityRun::Fields(e, "AIVehicle")["vehicleStatus"], 2);
      if (HasComponent(e, "CopVehicleAI")) {
        // The pursuit drives a planned route of way nodes that starts by the player.
        EXPECT_FALSE(CityRun::Fields(e, "CopVehicleAI")["firstNode"].is_null()) << "on a route to the hero";
      } else {
        const Json& v = e["velocity"];
        const double tx = (*hero)["position"][0].get<double>() - e["position"][0].get<double>();
        const double tz = (*hero)["position"][2].get<double>() - e["position"][2].get<double>();
        const double along = (v[0].get<double>() * tx + v[2].get<double>() * tz) / std::sqrt(tx * tx + tz * tz);
        EXPECT_GT(along, 2.0) << "heading for the hero";
      }
      bool seated = false;
      for (const Json& c : run.dump["entities"])
        if (c["name"] == "Cop" && !c["parent"].is_null()) seated = true;
      EXPECT_TRUE(seated) << "a cop drives it";
    }
  }
  EXPECT_EQ(cops, 2);
  EXPECT_EQ(copCars, 1);
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
