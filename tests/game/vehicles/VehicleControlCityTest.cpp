// The player's car in the real program, driven by a script through the test-mode controls on
// the avenue along the city's middle: full throttle to 100 on the speed display, then the hand
// brake with full steering, which throws the car into a drift (steering away from the kerb: a
// car sliding sideways into a kerb at 100 trips over it).
#include <gtest/gtest.h>

#include "../traffic/CityRun.h"

using Json = nlohmann::json;
using game::test::CityRun;

namespace {

TEST(VehicleControlCity, ScriptedThrottleReachesOneHundredAndTheHandBrakeDriftsTheCar) {
  CityRun run("player");
  // On the east-bound lane of the avenue at z = 0, at its western end, with 700 m of road ahead.
  const Json car = {{"template", "Car_Sedan"},
                    {"name", "Player Car"},
                    {"overrides", {{"AIVehicle", {{"vehicleStatus", 3}}}, {"VehicleControl", {{"testInput", true}}}}},
                    {"components",
                     {{{"type", "PlaceOnWay"}, {"fields", {{"node", "WayNetwork/Paths/Path-33/2"}, {"wayMove", 2}}}},
                      {{"type", "TripRecorder"}}}}};
  run.SetScene({{"include", {"generated/scenes/City.json"}}, {"entities", Json::array({car})}});
  run.SetScript({{"events",
                  {{{"t", 1.0}, {"axis", "Vertical"}, {"value", 1}},
                   // Past 100: hand brake on the throttle, steering left into the empty lanes.
                   {{"t", 5.0}, {"axis", "Horizontal"}, {"value", -1}},
                   {{"t", 5.0}, {"button", "Jump"}, {"down", true}},
                   {{"t", 6.5}, {"axis", "Vertical"}, {"value", 0}},
                   {{"t", 6.5}, {"button", "Jump"}, {"down", false}},
                   {{"t", 6.5}, {"axis", "Horizontal"}, {"value", 0}}}}});
  ASSERT_TRUE(run.Run(9, true)) << run.error;
  const Json* player = run.Entity("Player Car");
  ASSERT_TRUE(player);
  const Json& trip = CityRun::Fields(*player, "TripRecorder");
  const double to100 = trip["timeTo100"].get<double>() - 1.0;  // the throttle opens at 1 s
  EXPECT_GT(to100, 1.5) << "not a rocket";
  EXPECT_LT(to100, 6.0) << "100 on the display within a few seconds";
  EXPECT_GT(trip["handBrakeYaw"].get<double>(), 45) << "the car swings round under the hand brake";
  EXPECT_GT(trip["maxDriftAngle"].get<double>(), 15) << "sliding sideways, not turning on rails";
  EXPECT_GT(trip["minUpright"].get<double>(), 0.5) << "and it stays on its wheels";
  for (const Json& line : run.dump["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
