// Tyre marks in the real program: the player's sedan on the avenue is thrown into a hand-brake
// drift and leaves marks on the street; the straight run up to speed leaves none.
#include <gtest/gtest.h>

#include "../traffic/CityRun.h"

using Json = nlohmann::json;
using game::test::CityRun;

namespace {

TEST(SkidCity, AHandBrakeDriftLeavesSkidMarksOnTheStreet) {
  CityRun run("skid");
  const Json marks = {{"name", "Skidmarks"},
                      {"components",
                       {{{"type", "MeshFilter"}, {"fields", {{"mesh", nullptr}}}},
                        {{"type", "MeshRenderer"}, {"fields", {{"material", "VertexAlpha"}}}},
                        {{"type", "Skidmarks"}}}}};
  const Json car = {{"template", "Car_Sedan"},
                    {"name", "Player Car"},
                    {"overrides", {{"AIVehicle", {{"vehicleStatus", 3}}}, {"VehicleControl", {{"testInput", true}}}}},
                    {"components", {{{"type", "PlaceOnWay"}, {"fields", {{"node", "WayNetwork/Paths/Path-33/2"}, {"wayMove", 2}}}}}}};
  run.SetScene({{"include", {"generated/scenes/City.json"}}, {"entities", Json::array({marks, car})}});
  // Throttle at 1 s, hand brake with full left steering at 4.5 s, all released at 6 s.
  run.SetScript({{"events",
                  {{{"t", 1.0}, {"axis", "Vertical"}, {"value", 1}},
                   {{"t", 4.5}, {"call", {{"entity", "Skidmarks"}, {"component", "Skidmarks"}, {"method", "LogCount"}}}},
                   {{"t", 4.5}, {"axis", "Horizontal"}, {"value", -1}},
                   {{"t", 4.5}, {"button", "Jump"}, {"down", true}},
                   {{"t", 6.0}, {"axis", "Vertical"}, {"value", 0}},
                   {{"t", 6.0}, {"button", "Jump"}, {"down", false}},
                   {{"t", 6.0}, {"axis", "Horizontal"}, {"value", 0}}}}});
  ASSERT_TRUE(run.Run(7, true)) << run.error;
  const Json* owner = run.Entity("Skidmarks");
  ASSERT_TRUE(owner);
  const Json& fields = CityRun::Fields(*owner, "Skidmarks");
  EXPECT_TRUE(fields.at("skidmake").get<bool>());
  EXPECT_GT(fields.at("numMarks").get<long long>(), 40) << "the sliding wheels drew strips";
  bool beforeDrift = false;
  for (const Json& line : run.dump["log"]) {
    const std::string text = line["text"];
    if (text.rfind("Skidmarks: ", 0) == 0) {
      beforeDrift = true;
      EXPECT_EQ(text, "Skidmarks: 0 sections") << "no marks from the straight run";
    }
    EXPECT_EQ(text.find("No skidmarks object found"), std::string::npos);
    EXPECT_NE(line["level"], "error") << text;
  }
  EXPECT_TRUE(beforeDrift);
}

}  // namespace
