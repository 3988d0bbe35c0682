// City scenarios through the real program: the hero takes the helicopter from its pad, climbs to
// 60 m, crosses 300 m of the city along a street, lands and gets out (the flight recorder's
// samples are printed); three parked cars are shot until they explode and the kills raise the
// wanted level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/core/ProjectSettings.h"
#include "../traffic/CityRun.h"

using namespace game::test;
using Json = nlohmann::json;

namespace {

/// The city's hand-made layer with the generated city included.
Json CityScene() { return CityRun::ReadJson(std::filesystem::path(engine::ContentRoot()) / "scenes" / "City.json"); }

Json* FindEntity(Json& scene, const std::string& name) {
  for (Json& e : scene["entities"])
    if (e.value("name", "") == name) return &e;
  return nullptr;
}

/// The root entity called `name` (the generated city has marker groups of the same name).
const Json* Root(const CityRun& run, const std::string& name) {
  for (const Json& e : run.dump["entities"])
    if (e["name"] == name && e["parent"].is_null()) return &e;
  return nullptr;
}

Json Axis(double t, const char* axis, double v) { return {{"t", t}, {"axis", axis}, {"value", v}}; }
Json Button(double t, const char* button, bool down) { return {{"t", t}, {"button", button}, {"down", down}}; }

TEST(HeliCity, TheHeroFliesTheHelicopterOffItsPadUpTo60MetresAcross300MetresLandsAndGetsOut) {
  Json scene = CityScene();
  Json* hero = FindEntity(scene, "Hero");
  Json* heli = FindEntity(scene, "Helicopter");
  ASSERT_TRUE(hero && heli) << "the city places the hero and the helicopter";
  // The hero starts at the pilot's door, inside its handle trigger.
  for (Json& c : (*hero)["components"])
    if (c["type"] == "PlaceAtMarker") c["fields"] = {{"marker", "Placement/Helicopter/1"}, {"offset", {-1.7, 0, 0.7}}};
  (*heli)["components"].push_back({{"type", "HeliFlightRecorder"}});

  // Climb, strafe west onto the street at x = 0 (clear of the towers), fly 300 m north along
  // it, come down and get out.
  const Json events = Json::array({Button(1.0, "VehicleInteraction", true), Button(1.1, "VehicleInteraction", false),
                                   Axis(8, "UpDown", 1), Axis(18.3, "UpDown", 0),
                                   Axis(19, "Horizontal", -1), Axis(22.5, "Horizontal", 0),
                                   Axis(23.5, "Vertical", 1), Axis(43.5, "Vertical", 0),
                                   Axis(45, "UpDown", -1), Axis(57, "UpDown", 0),
                                   Button(58, "VehicleInteraction", true), Button(58.1, "VehicleInteraction", false)});
  CityRun run("heli_flight");
  run.SetScene(scene);
  run.SetScript({{"events", events}});
  ASSERT_TRUE(run.Run(70, true)) << run.error;

  const Json* h = Root(run, "Helicopter");
  ASSERT_TRUE(h);
  const Json& rec = CityRun::Fields(*h, "HeliFlightRecorder");
  ASSERT_FALSE(rec.empty());
  const Json& times = rec["times"];
  const Json& pos = rec["positions"];
  const Json& rotor = rec["rotorSpeeds"];
  const Json& flying = rec["flyingSamples"];
  const float fan = CityRun::Fields(*h, "Movement")["fanRotationSpeed"];
  const float threshold = fan * static_cast<float>(CityRun::Fields(*h, "Movement")["moveOnPercentage"]);
  std::printf("   t     x      y      z    rotor fly\n");
  for (size_t i = 0; i < times.size(); i += 4)
    std::printf("%5.1f %6.1f %6.1f %6.1f %6.1f %d\n", times[i].get<float>(), pos[i][0].get<float>(),
                pos[i][1].get<float>(), pos[i][2].get<float>(), rotor[i].get<float>(), flying[i].get<int>());

  const float padY = pos[0][1];
  const float padX = pos[0][0], padZ = pos[0][2];
  for (size_t i = 0; i < times.size(); ++i) {
    // On the pad until the rotors are past the threshold; the rotor speed never goes below 0.
    if (rotor[i].get<float>() <= threshold && times[i].get<float>() < 30) {
      EXPECT_NEAR(pos[i][1].get<float>(), padY, 0.05f) << "lift before spin-up at " << times[i];
    }
    EXPECT_GE(rotor[i].get<float>(), 0.0f);
  }
  // Spin-up from the request at 1 s: at 0.2 a frame the threshold takes over 3 s.
  EXPECT_GT(rec["liftOffTime"].get<float>(), 1 + threshold / 0.2f / 30 - 0.1f);
  EXPECT_GE(rec["maxAltitude"].get<float>(), 60.0f);
  const Json& end = h->at("position");
  const float flown = std::hypot(end[0].get<float>() - padX, end[2].get<float>() - padZ);
  EXPECT_GT(flown, 300.0f);
  EXPECT_GE(rec["distance"].get<float>(), 340.0f);  // 52 m west, then 300 m north
  EXPECT_NEAR(end[1].get<float>(), 0.0f, 0.1f) << "landed on the street";
  // The engine went off once the pilot was out, and the rotors stopped.
  EXPECT_FALSE(CityRun::Fields(*h, "HeliControls")["engineEnabled"].get<bool>());
  EXPECT_EQ(rotor.back().get<float>(), 0.0f);
  const Json* heroAfter = Root(run, "Hero");
  ASSERT_TRUE(heroAfter) << "the hero is on foot again (not parented to the seat)";
  EXPECT_FALSE(CityRun::Fields(*heroAfter, "DriveVehicle")["gettingOnCar"].get<bool>());
  const Json& hp = heroAfter->at("position");
  EXPECT_LT(std::hypot(hp[0].get<float>() - end[0].get<float>(), hp[2].get<float>() - end[2].get<float>()), 4.0f);
}

Json Pointer(double t, const char* phase, int id, int x, int y) {
  return {{"t", t}, {"pointer", phase}, {"id", id}, {"x", x}, {"y", y}};
}

TEST(HeliCity, TheHudJoysticksClimbFlyAndTurnTheHelicopter) {
  Json scene = CityScene();
  Json* hero = FindEntity(scene, "Hero");
  Json* heli = FindEntity(scene, "Helicopter");
  ASSERT_TRUE(hero && heli);
  for (Json& c : (*hero)["components"])
    if (c["type"] == "PlaceAtMarker") c["fields"] = {{"marker", "Placement/Helicopter/1"}, {"offset", {-1.7, 0, 0.7}}};
  (*heli)["components"].push_back({{"type", "HeliFlightRecorder"}});
  // The helicopter panel's sticks (960 x 540, origin bottom-left): up/down on the right, move on
  // the left, turn in between. Pushing up/down up climbs; then move forward while turning right.
  const Json events = Json::array({Button(1.0, "VehicleInteraction", true), Button(1.1, "VehicleInteraction", false),
                                   Pointer(8, "down", 0, 870, 140), Pointer(8.1, "move", 0, 870, 220),
                                   Pointer(12, "up", 0, 870, 220),
                                   Pointer(13, "down", 1, 150, 140), Pointer(13.1, "move", 1, 150, 220),
                                   Pointer(13, "down", 2, 670, 100), Pointer(13.1, "move", 2, 750, 100),
                                   Pointer(17, "up", 1, 150, 220), Pointer(17, "up", 2, 750, 100)});
  CityRun run("heli_sticks");
  run.SetScene(scene);
  run.SetScript({{"events", events}});
  ASSERT_TRUE(run.Run(19, true)) << run.error;
  const Json* h = Root(run, "Helicopter");
  ASSERT_TRUE(h);
  const Json& pos = CityRun::Fields(*h, "HeliFlightRecorder")["positions"];
  const Json& times = CityRun::Fields(*h, "HeliFlightRecorder")["times"];
  auto at = [&](float t) -> const Json& {
    for (size_t i = 0; i < times.size(); ++i)
      if (times[i].get<float>() >= t) return pos[i];
    return pos.back();
  };
  EXPECT_GT(at(13)[1].get<float>() - at(8)[1].get<float>(), 15.0f) << "climbed on the up/down stick";
  const float moved = std::hypot(at(18.5f)[0].get<float>() - at(13)[0].get<float>(),
                                 at(18.5f)[2].get<float>() - at(13)[2].get<float>());
  EXPECT_GT(moved, 30.0f) << "flew on the move stick";
  EXPECT_NEAR(at(18.5f)[1].get<float>(), at(13)[1].get<float>(), 2.0f) << "kept its height";
  const float yaw = h->at("rotation")[1];
  EXPECT_GT(yaw, 20.0f) << "turned right on the turn stick";
  EXPECT_LT(yaw, 180.0f);
}

TEST(HeliCity, ThreeParkedCarsShotUntilTheyExplodeBurnBlowUpAndRaiseTheWantedLevel) {
  Json scene = CityScene();
  // Three parked cars in a row in front of the hero's start.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "Target " + std::to_string(i + 1);
    scene["entities"].push_back(
        {{"template", "Car_Sedan"}, {"name", name}, {"overrides", {{"AIVehicle", {{"vehicleStatus", 0}}}}},
         {"components", Json::array({{{"type", "PlaceAtMarker"},
                                      {"fields", {{"marker", "Spawn/HeroStart"}, {"offset", {-5 + 5 * i, 0, 14}}, {"heightOffset", 0.5}}}}})}});
  }
  // Four hits of 30 each: the third leaves 10 of 100 (burning), the fourth destroys the car.
  Json events = Json::array();
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k)
      events.push_back({{"t", 1.0 + i * 1.5 + k * 0.3},
                        {"call", {{"entity", "Target " + std::to_string(i + 1)}, {"component", "VehicleHealthManager"},
                                  {"method", "GetDamage"}, {"arg", 30.0}}}});
  CityRun run("car_explosions");
  run.SetScene(scene);
  run.SetScript({{"events", events}});
  ASSERT_TRUE(run.Run(6.5, true)) << run.error;

  for (int i = 0; i < 3; ++i) {
    const std::string name = "Target " + std::to_string(i + 1);
    const Json* car = Root(run, name);
    ASSERT_TRUE(car) << name;
    const Json& health = CityRun::Fields(*car, "VehicleHealthManager");
    EXPECT_FALSE(health["isAlive"].get<bool>()) << name;
    bool explosion = false, fireOn = false;
    for (const Json& e : run.dump["entities"]) {
      if (e["parent"] != car->at("id")) continue;
      explosion |= e["name"] == "Explosion";
      fireOn |= e["name"] == "Fire" && e["activeSelf"].get<bool>();
    }
    EXPECT_TRUE(explosion) << name << ": the explosion effect stays with the wreck";
    EXPECT_TRUE(fireOn) << name << ": burning since the third hit";
  }
  const Json* population = Root(run, "PopulationManager");
  ASSERT_TRUE(population);
  const Json& wanted = CityRun::Fields(*population, "WantedLevelManager");
  ASSERT_FALSE(wanted.empty());
  EXPECT_EQ(wanted["currentWantedLevel"].get<int>(), 1) << "three kills raise the first star";
}

}  // namespace
