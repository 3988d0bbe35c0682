// The city's missions in the real program, from a fresh settings store: the script skips the
// earlier missions through the level manager, then plays one mission with the hero placed where
// it starts (walking there would take minutes of game time). The dump shows the reward in
// "Coins", the next level stored in "CurrentLevel", "Mission Passed!" and the next objective text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/CityScene.h"

using Json = nlohmann::json;
using namespace game::test;

namespace {

// The city scene's hand-made layer without the population spawner and the placed bystanders,
// parked cars and pickups, with the hero at `position` facing `yaw`.
Json Scene(const Json& position, double yaw) {
  Json scene = CityScene();
  PlaceHero(scene, position, yaw);
  WithoutPopulation(scene);
  KeepEntities(scene, [](const std::string& name) {
    return !(name.rfind("Walker", 0) == 0 || name.rfind("ParkedCar", 0) == 0 || name.rfind("Pickup", 0) == 0 ||
             name.rfind("Cash", 0) == 0);
  });
  return scene;
}

// Advances the level manager `levels` times at 0.2 s (each call stores the next level).
Json SkipTo(int levels, Json events) {
  Json all = Json::array();
  for (int i = 0; i < levels; ++i)
    all.push_back({{"t", 0.2},
                   {"call", {{"entity", "Missions"}, {"component", "LevelManager"}, {"method", "UpdateLevel"}, {"arg", true}}}});
  for (Json& e : events) all.push_back(e);
  return {{"events", all}};
}

std::string TextOf(const CityRun& run, const std::string& name) {
  const Json* e = run.Entity(name);
  if (!e) return "<missing>";
  return CityRun::Fields(*e, "Text").value("text", "<no text>");
}

bool ActiveSelf(const CityRun& run, const std::string& name) {
  const Json* e = run.Entity(name);
  return e && (*e)["activeSelf"] == true;
}

void ExpectNoErrors(const CityRun& run) {
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

TEST(MissionCity, TheHeroTakesTheMarkedCarAndDrivesItIntoTheGarageForTheReward) {
  CityRun run("mission_car");
  // Beside the marked car's door handle (the car faces east at x = -180 on the one-way street).
  run.SetScene(Scene({-180.2, 0.15, 201.8}, 180));
  run.SetScript(SkipTo(3, {{{"t", 1.0}, {"button", "VehicleInteraction"}, {"down", true}},
                           {{"t", 1.1}, {"button", "VehicleInteraction"}, {"down", false}},
                           {{"t", 6.0}, {"axis", "Vertical"}, {"value", 1}}}));
  ASSERT_TRUE(run.Run(14, true)) << run.error;
  EXPECT_EQ(run.dump["settings"]["Coins"], 300);
  EXPECT_EQ(run.dump["settings"]["CurrentLevel"], 4);
  EXPECT_EQ(TextOf(run, "MissionText"), "Mission Passed!");
  EXPECT_EQ(TextOf(run, "ObjectiveText"), "Beat up the marked thug in the park");
  const Json* hero = run.Entity("Hero");
  ASSERT_TRUE(hero);
  EXPECT_EQ(CityRun::Fields(*hero, "DriveVehicle")["playerCarStatus"], 4) << "still seated in the marked car";
  EXPECT_FALSE(ActiveSelf(run, "Drive to the garage")) << "the objective is over";
  ExpectNoErrors(run);
}

TEST(MissionCity, PunchingTheMarkedThugToDeathCompletesTheThugHunt) {
  CityRun run("mission_thug");
  // 0.8 m south of the thug, who holds his corner of the park, facing him.
  run.SetScene(Scene({-151, 0.2, 261.2}, 0));
  run.SetScript(SkipTo(4, {{{"t", 0.5}, {"button", "Fire3"}, {"down", true}}, {{"t", 7.0}, {"button", "Fire3"}, {"down", false}}}));
  ASSERT_TRUE(run.Run(7.5, true)) << run.error;
  const Json* thug = run.Entity("MissionThug");
  ASSERT_TRUE(thug);
  EXPECT_EQ(CityRun::Fields(*thug, "NPCHealthManager")["isAlive"], false);
  // The reward once, plus up to three notes of 10-49 the thug drops where the hero stands.
  const int coins = run.dump["settings"].value("Coins", 0);
  EXPECT_GE(coins, 300);
  EXPECT_LE(coins, 300 + 3 * 49);
  EXPECT_EQ(run.dump["settings"]["CurrentLevel"], 5);
  EXPECT_EQ(TextOf(run, "MissionText"), "Mission Passed!");
  EXPECT_EQ(TextOf(run, "ObjectiveText"), "Collect the packages on the rooftops (0/3)");
  EXPECT_TRUE(ActiveSelf(run, "Package 1"));
  ExpectNoErrors(run);
}

}  // namespace
