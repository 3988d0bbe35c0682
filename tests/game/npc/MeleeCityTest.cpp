// In the real program on the city: the hero holds the punch button against a pedestrian who
// fights back until it dies. The dump shows the ragdoll, the cash beside the body (or picked up
// by the hero as coins) and the civilian count one lower with one kill reported; longer runs show the body still there just before 15 s after the
// death and gone just after, with the count staying where the death put it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/traffic/CityRun.h"

using Json = nlohmann::json;
using game::test::CityRun;

namespace {

Json Scene() {
  Json entities = Json::array();
  // The settings store, where the cash the hero picks up goes.
  entities.push_back({{"id", 1}, {"name", "Settings"}, {"components", {{{"type", "PlayerPrefsManager"}}}}});
  entities.push_back({{"id", 2}, {"template", "Hero"}, {"name", "Hero"},
                      {"components", {{{"type", "PlaceAtMarker"}, {"fields", {{"marker", "Spawn/HeroStart"}}}}}}});
  entities.push_back({{"id", 3}, {"name", "Main Camera"}, {"tag", "MainCamera"},
                      {"transform", {{"position", {52, 3, 15}}}},
                      {"components", {{{"type", "Camera"}, {"fields", {{"fieldOfView", 60}, {"farClipPlane", 1500}}}},
                                      {{"type", "AudioListener"}},
                                      {{"type", "PlayerCamera"},
                                       {"fields", {{"target", 2}, {"lineOfSightMask", {"Default", "Impact"}}, {"cameraDistance", 3.5},
                                                   {"targetOffset", {0.5, 1.7, 0}}, {"xSpeed", 100}, {"ySpeed", 100}}}}}}});
  entities.push_back({{"id", 4}, {"name", "Sun"}, {"transform", {{"rotation", {50, -30, 0}}}},
                      {"components", {{{"type", "Light"}, {"fields", {{"type", 1}, {"intensity", 1.0}}}}}}});
  entities.push_back({{"id", 5}, {"template", "HUD"}, {"name", "GameplayUI"}});
  // One counted civilian; kills are counted against a quota that is not reached.
  entities.push_back({{"id", 6}, {"name", "PopulationManager"},
                      {"components", {{{"type", "AIContoller"}, {"fields", {{"maxPeople", 12}, {"currentHumans", 1}}}},
                                      {{"type", "WantedLevelManager"},
                                       {"fields", {{"maxWantedLevel", 1},
                                                   {"wantedLevelData", {{{"level", 1}, {"killsRequiredToGainThisLevel", 50}, {"coolDownTime", 60}}}}}}}}}});
  // An aggressive bystander already set on the hero, 3 m in front of it (the hero faces +z).
  entities.push_back({{"id", 10}, {"template", "Pedestrian_A"}, {"name", "Brawler"},
                      {"transform", {{"position", {52, 0.2, 23}}, {"rotation", {0, 180, 0}}}},
                      {"overrides", {{"AIBehaviour", {{"aggressionProbability", 10}, {"armedProbability", 0}, {"agentCurrentState", 1}}},
                                     {"DestroyGameObject", {{"counted", true}}}}}});
  return {{"include", {"generated/scenes/City.json"}}, {"entities", entities}};
}

// Hold "Fire3" from 1 s to 6 s.
Json Script() {
  return {{"events", {{{"t", 1.0}, {"button", "Fire3"}, {"down", true}}, {{"t", 6.0}, {"button", "Fire3"}, {"down", false}}}}};
}

double Num(const Json& j) { return j.get<double>(); }

TEST(MeleeCity, TheHeroPunchesAPedestrianToDeathLeavingARagdollCashAndOneCivilianLess) {
  CityRun run("melee");
  run.SetScene(Scene());
  run.SetScript(Script());
  ASSERT_TRUE(run.Run(6.5, true)) << run.error;

  const Json* brawler = run.Entity("Brawler");
  ASSERT_TRUE(brawler);
  const Json& health = CityRun::Fields(*brawler, "NPCHealthManager");
  EXPECT_FALSE(health["isAlive"].get<bool>());
  EXPECT_TRUE(health["ragdollOn"].get<bool>());
  // The ragdoll: the animator is off and the bone bodies are dynamic; the hips lie low.
  for (const Json& c : (*brawler)["components"])
    if (c["type"] == "Animator") {
      EXPECT_FALSE(c["enabled"].get<bool>());
    }
  const Json* hips = nullptr;
  for (const Json& e : run.dump["entities"])
    if (e["name"] == "Hips" && e["parent"] == (*brawler)["id"]) hips = &e;
  ASSERT_TRUE(hips);
  EXPECT_FALSE(CityRun::Fields(*hips, "Rigidbody")["isKinematic"].get<bool>());
  EXPECT_LT(Num((*hips)["position"][1]) - Num((*brawler)["position"][1]), 0.5);

  // One death, logged with its frame and the number of notes dropped (0 to 3).
  int deathFrame = -1, deaths = 0, dropped = -1;
  for (const Json& l : run.dump["log"]) {
    const std::string text = l["text"].get<std::string>();
    const std::string prefix = "NPCHealthManager: 'Brawler' died, ";
    if (text.rfind(prefix, 0) != 0) continue;
    deathFrame = l["frame"].get<int>();
    dropped = std::stoi(text.substr(prefix.size()));
    ++deaths;
  }
  ASSERT_EQ(deaths, 1);
  EXPECT_GE(dropped, 0);
  EXPECT_LE(dropped, 3);
  // The notes lie in the street beside the body, or the hero standing over it has picked them
  // up: 10 to 49 coins each.
  int cash = 0;
  for (const Json& e : run.dump["entities"]) {
    if (e["tag"] != "CashPickup" || !e["parent"].is_null()) continue;
    ++cash;
    EXPECT_LE(std::abs(Num(e["position"][0]) - Num((*brawler)["position"][0])), 0.5);
    EXPECT_LE(std::abs(Num(e["position"][2]) - Num((*brawler)["position"][2])), 0.5);
  }
  const int taken = dropped - cash;
  EXPECT_GE(taken, 0);
  const int coins = run.dump["settings"].value("Coins", 0);
  EXPECT_GE(coins, 10 * taken);
  EXPECT_LE(coins, 49 * taken);

  const Json* pop = run.Entity("PopulationManager");
  ASSERT_TRUE(pop);
  EXPECT_EQ(CityRun::Fields(*pop, "AIContoller")["currentHumans"], 0);
  EXPECT_EQ(CityRun::Fields(*pop, "WantedLevelManager")["currentKillCount"], 1);  // one kill reported
  // The hero stayed alive through the fight.
  EXPECT_TRUE(CityRun::Fields(*run.Entity("Hero"), "PlayerHealthManager")["isAlive"].get<bool>());

  // The body goes 15 s after the death and the count stays lowered.
  const double death = deathFrame / 30.0;
  for (double after : {14.8, 15.3}) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(run.Run(death + after, true)) << run.error;
    EXPECT_EQ(run.Entity("Brawler") != nullptr, after < 15);
    EXPECT_EQ(CityRun::Fields(*run.Entity("PopulationManager"), "AIContoller")["currentHumans"], 0);
  }
}

}  // namespace
