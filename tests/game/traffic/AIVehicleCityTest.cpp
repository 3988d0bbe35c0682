// Twenty traffic cars placed on the city's way network drive for two minutes of game time in the
// real program: they keep to the streets, never flip, all get somewhere, and never end up inside
// one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CityRun.h"

using Json = nlohmann::json;
using game::test::CityRun;

namespace {

struct Box2 {
  double x, z, yaw, halfWidth, halfLength;  // centre, heading (degrees), half extents (m)
};

// Separating-axis test of two rectangles in the ground plane.
bool Overlap(const Box2& a, const Box2& b) {
  auto axes = [](const Box2& r) {
    const double t = r.yaw * M_PI / 180.0;
    return std::array<std::array<double, 2>, 2>{{{std::cos(t), -std::sin(t)}, {std::sin(t), std::cos(t)}}};
  };
  auto extent = [](const Box2& r, const std::array<double, 2>& axis) {
    const double t = r.yaw * M_PI / 180.0;
    const double rx[2] = {std::cos(t), -std::sin(t)}, fz[2] = {std::sin(t), std::cos(t)};
    return r.halfWidth * std::abs(rx[0] * axis[0] + rx[1] * axis[1]) + r.halfLength * std::abs(fz[0] * axis[0] + fz[1] * axis[1]);
  };
  for (const Box2* r : {&a, &b})
    for (const auto& axis : axes(*r)) {
      const double d = std::abs((b.x - a.x) * axis[0] + (b.z - a.z) * axis[1]);
      if (d > extent(a, axis) + extent(b, axis)) return false;
    }
  return true;
}

TEST(AIVehicleCity, TwentyCarsDriveTwoMinutesOnTheStreetsWithoutFlippingOrOverlapping) {
  CityRun run("traffic");
  const Json graph = CityRun::StreetGraph();
  std::map<int, const Json*> nodes;
  for (const Json& n : graph["nodes"]) nodes[n["id"].get<int>()] = &n;
  // The paths nearest the city centre, every second one, each car on the second node of its
  // path: with the traffic on two-way streets alternately in both directions.
  std::vector<std::pair<double, const Json*>> paths;
  for (const Json& p : graph["paths"]) {
    const Json& mid = *nodes.at(p["nodes"][p["nodes"].size() / 2].get<int>());
    paths.push_back({std::hypot(mid["position"][0].get<double>(), mid["position"][2].get<double>()), &p});
  }
  std::stable_sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const char* kinds[3] = {"Car_Sedan", "Car_Hatch", "Car_Van"};
  // Lights cycle within 300 m of the player: it stands inside the block north-east of the centre.
  Json entities = Json::array({{{"name", "Player"}, {"tag", "Player"}, {"transform", {{"position", {50, 0, 50}}}}}});
  for (int i = 0; i < 20; ++i) {
    const Json& p = *paths[static_cast<size_t>(2 * i)].second;
    const Json& n = *nodes.at(p["nodes"][1].get<int>());
    const bool backwards = p["mode"] == "TwoWay" && i % 2 == 1;
    entities.push_back({{"template", kinds[i % 3]},
                        {"name", "Traffic " + std::to_string(i + 1)},
                        {"components",
                         {{{"type", "PlaceOnWay"},
                           {"fields", {{"node", "WayNetwork/Paths/" + p["name"].get<std::string>() + "/" + n["name"].get<std::string>()},
                                       {"wayMove", backwards ? 3 : 2}}}},
                          {{"type", "TripRecorder"}}}}});
  }
  run.SetScene({{"include", {"generated/scenes/City.json"}}, {"entities", entities}});
  ASSERT_TRUE(run.Run(120)) << run.error;
  EXPECT_NEAR(run.dump["time"].get<double>(), 120, 0.1);

  std::vector<Box2> boxes;
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "Traffic " + std::to_string(i);
    const Json* car = run.Entity(name);
    ASSERT_TRUE(car) << name;
    const Json& trip = CityRun::Fields(*car, "TripRecorder");
    EXPECT_GT(trip["distance"].get<double>(), 200) << name;
    EXPECT_GT(trip["minUpright"].get<double>(), 0.5) << name << " flipped";
    // Off the road: the ground under the car's centre. A right turn into a narrow street may
    // carry the centre over the kerb corner for a moment; a car that stays off is a failure.
    EXPECT_LE(trip["offRoadSteps"].get<int>(), 50) << name << " left the road at " << trip["offRoadPoints"].dump();
    EXPECT_TRUE(trip["onRoad"].get<bool>()) << name << " ended off the road at " << car->at("position").dump();
    EXPECT_LT(trip["maxCarPenetration"].get<double>(), 0.1) << name;
    // Body sizes of the sedan, hatchback and van templates.
    const double halfLength[3] = {2.15, 1.85, 2.4}, halfWidth[3] = {0.9, 0.85, 0.98};
    const int kind = (i - 1) % 3;
    boxes.push_back({car->at("position")[0].get<double>(), car->at("position")[2].get<double>(),
                     car->at("rotation")[1].get<double>(), halfWidth[kind], halfLength[kind]});
  }
  for (size_t a = 0; a < boxes.size(); ++a)
    for (size_t b = a + 1; b < boxes.size(); ++b)
      EXPECT_FALSE(Overlap(boxes[a], boxes[b])) << "Traffic " << a + 1 << " and Traffic " << b + 1 << " overlap";
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
