// The city's edge in the real program: the hero sprints (and jumps) at the invisible boundary
// walls the generator puts round the city, and stays inside, standing on the ground against the
// wall (before the walls the hero ran off the outskirts and fell for ever); the helicopter climbs
// into the lid and flies at a wall, and stays inside too.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/traffic/CityRun.h"

namespace {

using game::test::CityRun;
using Json = nlohmann::json;

/// The x or z of a boundary wall's face towards the city, from the generated scene.
std::optional<double> InnerFace(const Json& city, const std::string& wall) {
  for (const Json& root : city.at("entities")) {
    if (root.value("name", "") != "Boundary") continue;
    for (const Json& e : root.at("children")) {
      if (e.value("name", "") != wall) continue;
      const Json& p = e.at("transform").at("position");
      const Json& s = e.at("transform").at("scale");
      if (wall == "Boundary.East") return p[0].get<double>() - s[0].get<double>() / 2;
      if (wall == "Boundary.West") return p[0].get<double>() + s[0].get<double>() / 2;
      if (wall == "Boundary.North") return p[2].get<double>() - s[2].get<double>() / 2;
      if (wall == "Boundary.Lid") return p[1].get<double>() - s[1].get<double>() / 2;
    }
  }
  return std::nullopt;
}

// The hero at (x, z) facing `yaw` with its follow camera behind it and the HUD in keyboard mode,
// in the generated city.
Json Scene(double x, double z, double yaw) {
  const double dx = std::sin(yaw * M_PI / 180), dz = std::cos(yaw * M_PI / 180);
  const Json hero = {{"id", 2}, {"template", "Hero"}, {"name", "Hero"},
                     {"transform", {{"position", {x, 0.3, z}}, {"rotation", {0, yaw, 0}}}}};
  const Json camera = {
      {"id", 3}, {"name", "Main Camera"}, {"tag", "MainCamera"},
      {"transform", {{"position", {x - 4 * dx, 3.3, z - 4 * dz}}, {"rotation", {15, yaw, 0}}}},
      {"components",
       {{{"type", "Camera"}},
        {{"type", "PlayerCamera"},
         {"fields", {{"target", 2}, {"lineOfSightMask", {"Default", "Impact"}}, {"cameraDistance", 3.5}, {"targetOffset", {0.5, 1.7, 0}}}}}}}};
  const Json hud = {{"id", 5}, {"template", "HUD"}, {"name", "GameplayUI"}, {"overrides", {{"GameControl", {{"controlMode", 1}}}}}};
  return {{"include", {"generated/scenes/City.json"}}, {"entities", {hero, camera, hud}}};
}

TEST(CityBoundary, TheHeroSprintingAndJumpingAtTheCitysEdgeStaysInsideOnTheGround) {
  const Json city = CityRun::ReadJson(std::filesystem::path(engine::ContentRoot()) / "generated" / "scenes" / "City.json");
  const auto east = InnerFace(city, "Boundary.East"), west = InnerFace(city, "Boundary.West"),
             north = InnerFace(city, "Boundary.North");
  ASSERT_TRUE(east && west && north) << "the generated city has no boundary walls";

  struct Case {
    const char* what;
    double x, z;   // start, 12 m from the wall(s)
    double yaw;    // the hero and its camera face the wall; "Vertical" runs that way
    bool jumps;
  };
  const Case cases[] = {
      {"east wall", *east - 12, 0, 90, false},
      {"west wall, jumping", *west + 12, 100, 270, true},
      {"north-east corner, jumping", *east - 12, *north - 12, 45, true},
  };
  std::vector<std::unique_ptr<CityRun>> runs;
  std::vector<std::future<bool>> done;
  for (const Case& c : cases) {
    Json events = Json::array({{{"t", 0.5}, {"button", "Sprint"}, {"down", true}},
                               {{"t", 0.5}, {"axis", "Vertical"}, {"value", 1}}});
    if (c.jumps)
      for (double t = 2; t < 9; t += 1.0) {
        events.push_back({{"t", t}, {"button", "Jump"}, {"down", true}});
        events.push_back({{"t", t + 0.1}, {"button", "Jump"}, {"down", false}});
      }
    runs.push_back(std::make_unique<CityRun>(std::string("boundary_") + std::to_string(runs.size())));
    runs.back()->SetScene(Scene(c.x, c.z, c.yaw));
    runs.back()->SetScript({{"events", events}});
    CityRun* r = runs.back().get();
    // 10 s: at a sprint the hero reaches the wall within 3 s and keeps pushing.
    done.push_back(std::async(std::launch::async, [r] { return r->Run(10, true); }));
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(done[k].get()) << runs[k]->error;
    const Json* hero = runs[k]->Entity("Hero");
    ASSERT_NE(hero, nullptr);
    const double x = hero->at("position")[0], y = hero->at("position")[1], z = hero->at("position")[2];
    EXPECT_GT(y, -0.5) << "fell off";
    EXPECT_LT(y, 2) << "on the ground, not up the wall";
    EXPECT_LT(x, *east) << "passed the east wall";
    EXPECT_GT(x, *west) << "passed the west wall";
    EXPECT_LT(z, *north) << "passed the north wall";
    // Up against the wall it ran at, not stopped short of it.
    if (c.x > 0) {
      EXPECT_GT(x, *east - 2);
    } else {
      EXPECT_LT(x, *west + 2);
    }
    if (c.z > 0 && c.yaw < 90) {
      EXPECT_GT(z, *north - 2);
    }
    for (const Json& line : runs[k]->dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
  }
}

// The helicopter on the outskirts by the east wall, its engine switched on by a call (no pilot
// needed for its controls): it climbs for a minute (far more than the lid allows), then flies
// east at full speed under the lid.
TEST(CityBoundary, TheHelicopterClimbingIntoTheLidAndFlyingAtAWallStaysInside) {
  const Json city = CityRun::ReadJson(std::filesystem::path(engine::ContentRoot()) / "generated" / "scenes" / "City.json");
  const auto east = InnerFace(city, "Boundary.East"), lid = InnerFace(city, "Boundary.Lid");
  ASSERT_TRUE(east && lid) << "the generated city has no boundary";
  const Json heli = {{"template", "Helicopter"}, {"name", "TestHeli"},
                     {"transform", {{"position", {*east - 40, 0.3, 0}}, {"rotation", {0, 90, 0}}}}};
  const Json call = {{"entity", "TestHeli"}, {"component", "HeliControls"}, {"method", "SetEngineEnabled"}, {"arg", true}};
  const Json events = Json::array({{{"t", 0.5}, {"call", call}},
                                   {{"t", 4}, {"axis", "UpDown"}, {"value", 1}},
                                   {{"t", 64}, {"axis", "UpDown"}, {"value", 0}},
                                   {{"t", 64}, {"axis", "Vertical"}, {"value", 1}}});
  CityRun run("boundary_heli");
  run.SetScene({{"include", {"generated/scenes/City.json"}}, {"entities", {heli}}});
  run.SetScript({{"events", events}});
  ASSERT_TRUE(run.Run(80, true)) << run.error;
  const Json* h = nullptr;
  for (const Json& e : run.dump["entities"])
    if (e["name"] == "TestHeli") h = &e;
  ASSERT_NE(h, nullptr);
  const double x = h->at("position")[0], y = h->at("position")[1];
  EXPECT_GT(y, *lid - 30) << "it climbed to the lid";
  EXPECT_LT(y, *lid) << "through the lid";
  EXPECT_GT(x, *east - 15) << "it flew to the wall";
  EXPECT_LT(x, *east) << "through the wall";
}

}  // namespace
