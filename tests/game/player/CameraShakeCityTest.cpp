// The camera shake in the city, through the real program: a parked car blowing up in front of
// the hero shakes the game camera; one blowing up beyond the shake's radius does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../traffic/CityRun.h"
#include "engine/core/ProjectSettings.h"

using namespace game::test;
using Json = nlohmann::json;

namespace {

const Json* Root(const CityRun& run, const std::string& name) {
  for (const Json& e : run.dump["entities"])
    if (e["name"] == name && e["parent"].is_null()) return &e;
  return nullptr;
}

}  // namespace

TEST(CameraShakeCity, ACarBlowingUpNearTheHeroShakesTheCameraAndOneFarAwayDoesNot) {
  Json scene = CityRun::ReadJson(std::filesystem::path(engine::ContentRoot()) / "scenes" / "City.json");
  // A parked car 14 m ahead of the hero's start and one 90 m ahead (the shake's radius is 45 m).
  const double ahead[] = {14, 90};
  for (int i = 0; i < 2; ++i)
    scene["entities"].push_back(
        {{"template", "Car_Sedan"}, {"name", "Target " + std::to_string(i)},
         {"overrides", {{"AIVehicle", {{"vehicleStatus", 0}}}}},
         {"components", Json::array({{{"type", "PlaceAtMarker"},
                                      {"fields", {{"marker", "Spawn/HeroStart"}, {"offset", {0, 0, ahead[i]}},
                                                  {"heightOffset", 0.5}}}}})}});
  // Four hits of 30 destroy a car: the near one at 1.9 s, the far one at 3.9 s.
  Json events = Json::array();
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k)
      events.push_back({{"t", 1.0 + i * 2.0 + k * 0.3},
                        {"call", {{"entity", "Target " + std::to_string(i)}, {"component", "VehicleHealthManager"},
                                  {"method", "GetDamage"}, {"arg", 30.0}}}});
  CityRun run("camera_shake");
  run.SetScene(scene);
  run.SetScript({{"events", events}});
  ASSERT_TRUE(run.Run(4.1, true)) << run.error;

  for (int i = 0; i < 2; ++i) {
    const Json* car = Root(run, "Target " + std::to_string(i));
    ASSERT_TRUE(car);
    EXPECT_FALSE(CityRun::Fields(*car, "VehicleHealthManager")["isAlive"].get<bool>()) << "car " << i << " blew up";
  }
  const Json* camera = Root(run, "Main Camera");
  ASSERT_TRUE(camera);
  const Json& shake = CityRun::Fields(*camera, "CameraShake");
  ASSERT_FALSE(shake.empty());
  // The near blast started a shake (its start amplitude stays recorded) that was over before
  // the far one; a far blast that shook would have started a new one.
  EXPECT_GT(shake["amplitude"].get<double>(), 0.05);
  EXPECT_LT(shake["amplitude"].get<double>(), shake["explosionAmplitude"].get<double>());
  EXPECT_EQ(shake["remaining"].get<double>(), 0.0) << "the far explosion shook the camera";
}
