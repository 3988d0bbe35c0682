// In the real program on the city: eight kills reported by the script give wanted level 2. Its
// two cop cars plan their routes from the way node nearest the hero, drive them with the siren
// and park within 15 m of that node; their cops get out, clear of their cars, and go for the hero.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/CityScene.h"

using Json = nlohmann::json;
using namespace game::test;

namespace {

Json Scene() {
  Json scene = CityScene();
  // On the pavement 20 m south of the east-west street at z = 0, looking at it; tough enough to
  // outlive the cops' fists for the run.
  PlaceHero(scene, {52, 0.15, -20}, 0)["overrides"]["PlayerHealthManager"] = {{"maxHealth", 100000}};
  return scene;
}

Json Script() {
  Json ev = Json::array();
  // Three kills for level 1, five more for level 2 (the city's wanted table).
  for (int i = 0; i < 8; ++i)
    ev.push_back({{"t", 5.0 + 0.1 * i},
                  {"call", {{"entity", "PopulationManager"}, {"component", "WantedLevelManager"}, {"method", "UpdateWantedLevel"}}}});
  return {{"events", ev}};
}

TEST(CopVehicleCity, WantedLevelTwoBringsTwoCopCarsAlongNodeRoutesThatParkNearTheHeroAndTheirCopsGetOutAndAttack) {
  CityRun run("pursuit");
  run.SetScene(Scene());
  run.SetScript(Script());
  ASSERT_TRUE(run.Run(40, true)) << run.error;
  const Json* hero = run.Entity("Hero");
  const Json* manager = run.Entity("PopulationManager");
  ASSERT_TRUE(hero && manager);
  EXPECT_EQ(CityRun::Fields(*manager, "WantedLevelManager")["currentWantedLevel"], 2);

  int copCars = 0;
  for (const Json& e : run.dump["entities"]) {
    if (e["name"] != "Car_Cop") continue;
    ++copCars;
    SCOPED_TRACE(e["id"].dump());
    const Json& cop = CityRun::Fields(e, "CopVehicleAI");
    const Json& ai = CityRun::Fields(e, "AIVehicle");
    EXPECT_TRUE(cop["nodes"].empty()) << "the whole route was driven";
    EXPECT_EQ(cop["stopCheck"], true) << "arrived";
    EXPECT_EQ(ai["forceBrake"], true);
    EXPECT_EQ(ai["nextNode"], cop["firstNode"]) << "the last leg led to the route's start";
    const Json* first = ById(run, cop["firstNode"]);
    ASSERT_TRUE(first);
    EXPECT_LT(Distance(e["position"], (*first)["position"]), 15.0) << "parked within 15 m of the route's start";
    EXPECT_LT(Distance((*first)["position"], (*hero)["position"]), 35.0) << "the node nearest the hero";
    const Json& v = e["velocity"];
    EXPECT_LT(std::hypot(v[0].get<double>(), v[2].get<double>()), 1.0) << "standing";
    const Json* driver = ById(run, cop["driver"]);
    ASSERT_TRUE(driver) << "its cop is still there";
    EXPECT_TRUE((*driver)["parent"].is_null()) << "got out";
    EXPECT_EQ(CityRun::Fields(*driver, "DriveVehicle")["gettingOnCar"], false);
    EXPECT_NE(CityRun::Fields(*driver, "AIBehaviour")["agentCurrentState"], 0) << "after the hero";
    EXPECT_LT(Distance((*driver)["position"], (*hero)["position"]), Distance(e["position"], (*hero)["position"]) - 5)
        << "left its car behind on the way to the hero";
  }
  EXPECT_EQ(copCars, 2);
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
