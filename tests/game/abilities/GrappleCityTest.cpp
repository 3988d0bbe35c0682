// The hero's air route through the real program in the city: from the pavement it grapples to a
// tower face 40 m up, lands on it crawling, jumps off and glides over 100 m along the street,
// lands, and holds the laser on a traffic car driving past, which loses its driver and stops.
// The hero's SwingRecorder splits the run into phases by the animator flags and keeps the car's
// AI state in each.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/traffic/CityRun.h"

using Json = nlohmann::json;
using game::test::CityRun;

namespace {

constexpr int kEmptyOn = 1;
constexpr int kAI = 2;
constexpr double kTowerFace = -13.1;  // z of the north face of Building.4_3.3 (109 m high)

// The first phase named `name` starting at or after `from` (its index), or -1.
int Find(const Json& phases, const std::string& name, size_t from = 0) {
  for (size_t i = from; i < phases.size(); ++i)
    if (phases[i]["name"] == name) return static_cast<int>(i);
  return -1;
}

TEST(GrappleCity, TheHeroGrapplesUpATowerCrawlsGlidesAHundredMetresAndLasersATrafficCarToAStop) {
  CityRun run("grapple");
  // The hero on the south pavement of Z4 facing the tower across the street; the camera looks
  // 60 degrees up, so its ray meets the face about 40 m up. The traffic car joins the street
  // (eastbound lane of Path-38) just before the hero lands there.
  const Json entities = Json::array({
      {{"id", 2}, {"template", "Hero"}, {"name", "Hero"},
       {"transform", {{"position", {30, 0.2, 9}}, {"rotation", {0, 180, 0}}}},
       {"components", {{{"type", "SwingRecorder"}, {"fields", {{"watchedVehicle", 7}}}}}}},
      {{"id", 3}, {"name", "Main Camera"}, {"tag", "MainCamera"},
       {"transform", {{"position", {30, 2, 11}}, {"rotation", {-60, 180, 0}}}},
       {"components",
        {{{"type", "Camera"}, {"fields", {{"fieldOfView", 60}, {"farClipPlane", 1500}}}},
         {{"type", "PlayerCamera"},
          {"fields", {{"target", 2}, {"lineOfSightMask", {"Default", "Impact"}}, {"cameraDistance", 3.5},
                      {"targetOffset", {0.5, 1.7, 0}}, {"xSpeed", 100}, {"ySpeed", 100}, {"yMinLimit", -70}}}}}}},
      {{"id", 5}, {"template", "HUD"}, {"name", "GameplayUI"}, {"overrides", {{"GameControl", {{"controlMode", 1}}}}}},
      {{"id", 7}, {"template", "Car_Sedan"}, {"name", "Target Car"}, {"active", false},
       {"components", {{{"type", "PlaceOnWay"}, {"fields", {{"node", "WayNetwork/Paths/Path-38/2"}, {"wayMove", 2}}}}}}},
  });
  run.SetScene({{"include", {"generated/scenes/City.json"}}, {"entities", entities}});
  auto axis = [](double t, const char* name, double value) { return Json{{"t", t}, {"axis", name}, {"value", value}}; };
  auto button = [](double t, const char* name, bool down) { return Json{{"t", t}, {"button", name}, {"down", down}}; };
  run.SetScript({{"events",
                  {button(1.5, "Fire1", true), button(1.6, "Fire1", false),
                   // Off the wall, steer north over the street, then east along it (camera-relative).
                   button(3.5, "Jump", true), button(3.6, "Jump", false), axis(3.6, "Vertical", -1),
                   axis(4.2, "Vertical", 0), axis(4.2, "Horizontal", -1),
                   // Let go and fall to the pavement; turn the camera north-east and level it.
                   axis(13.0, "Horizontal", 0), axis(13.0, "Mouse X", -2), axis(14.13, "Mouse X", 0),
                   axis(13.0, "Mouse Y", -1), axis(14.07, "Mouse Y", 0),
                   {{"t", 13.7}, {"call", {{"entity", "Target Car"}, {"component", "Entity"}, {"method", "SetActive"}, {"arg", true}}}},
                   button(14.7, "Fire2", true), button(17.7, "Fire2", false)}}});
  ASSERT_TRUE(run.Run(20, true)) << run.error;

  const Json* hero = run.Entity("Hero");
  ASSERT_TRUE(hero);
  const Json& rec = CityRun::Fields(*hero, "SwingRecorder");
  const Json& phases = rec["phases"];
  std::string route;
  for (const Json& p : phases) route += p["name"].get<std::string>() + " ";
  SCOPED_TRACE("phases: " + route);

  const int swing = Find(phases, "swing");
  ASSERT_GE(swing, 0);
  const Json& s = phases[swing];
  EXPECT_TRUE(s["grapple"].get<bool>());
  EXPECT_FALSE(s["OnGround"].get<bool>());
  EXPECT_LT(s["from"][1].get<double>(), 0.5) << "the swing did not start from the street";

  const int crawl = Find(phases, "crawl", swing);
  ASSERT_EQ(crawl, swing + 1) << "the swing did not end on the wall";
  const Json& c = phases[crawl];
  EXPECT_TRUE(c["isCrawling"].get<bool>());
  EXPECT_FALSE(c["grapple"].get<bool>());
  EXPECT_NEAR(c["to"][1].get<double>(), 37, 4) << "not on the face about 40 m up";
  EXPECT_NEAR(c["to"][2].get<double>(), kTowerFace, 0.6);

  const int glide = Find(phases, "glide", crawl);
  ASSERT_GT(glide, crawl);
  const Json& g = phases[glide];
  EXPECT_TRUE(g["isGliding"].get<bool>());
  EXPECT_FALSE(g["OnGround"].get<bool>());
  EXPECT_GE(rec["longestGlide"].get<double>(), 100);
  const double sink = g["from"][1].get<double>() - g["to"][1].get<double>();
  EXPECT_LT(sink / g["duration"].get<double>(), 2.5) << "sank faster than a glide";

  const int laser = Find(phases, "laser", glide);
  ASSERT_GT(laser, glide);
  const Json& landed = phases[laser - 1];
  EXPECT_EQ(landed["name"], "ground");
  EXPECT_TRUE(landed["OnGround"].get<bool>());
  EXPECT_LT(landed["to"][1].get<double>(), 0.5);
  EXPECT_EQ(landed["carStatus"], kAI);
  EXPECT_GT(landed["carSpeed"].get<double>(), 3) << "the car was not driving when the laser started";
  const Json& l = phases[laser];
  EXPECT_EQ(l["carStatus"], kEmptyOn);
  EXPECT_TRUE(l["carAIBrake"].get<bool>());

  const Json* car = run.Entity("Target Car");
  ASSERT_TRUE(car);
  const Json& ai = CityRun::Fields(*car, "AIVehicle");
  EXPECT_EQ(ai["vehicleStatus"], kEmptyOn);
  EXPECT_TRUE(ai["AIBrake"].get<bool>());
  EXPECT_FALSE(ai["AIActive"].get<bool>());
  const Json& v = car->at("velocity");
  EXPECT_LT(std::hypot(v[0].get<double>(), v[2].get<double>()), 0.3) << "the car did not stop";
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
