// The hero at the wheel, pictured from the chase camera with the driving HUD: a car taken from
// its parking place and driven down the avenue, a sport bike ridden along it, and the
// helicopter lifted off its pad over the city.

#include <gtest/gtest.h>

#include <string>

#include "screens/ScreenChecks.h"
#include "screens/ScreenRun.h"

namespace skyreach::screens {
namespace {

// The avenue along the city's south-middle (z = 0): its eastbound outer lane.
constexpr double kLaneZ = -5.2;

/// The driving HUD in place of the on-foot one: pedals, steering, exit, the tachometer.
void ExpectDrivingHud(const ScreenImage& img, const std::string& name) {
  ExpectControls(img, name, kCarControls);
  EXPECT_TRUE(Shows(img.At(kTachometer.x, kTachometer.y), kTachometer)) << name << ": no tachometer";
  EXPECT_EQ(ControlsShown(img, kOnFootControls), 0) << name << ": the on-foot buttons are still up";
}

TEST(VehicleScreens, TheHeroDrivesACarDownTheAvenue) {
  Json scene = CityScene();
  // An empty car facing east in the lane, the hero at its driver's door.
  scene["entities"].push_back({{"template", "Car_Sedan"},
                               {"name", "Player Car"},
                               {"transform", {{"position", {-300, 0.6, kLaneZ}}, {"rotation", {0, 90, 0}}}},
                               {"overrides", {{"AIVehicle", {{"vehicleStatus", 0}}}}}});
  PlaceHero(scene, {-300.2, 0.15, kLaneZ + 1.8}, 180);

  ScreenRun run("car");
  run.SetScene(scene);
  run.AddAll(Press(1.0, "VehicleInteraction"));
  run.Add(Axis(6.0, "Vertical", 1));
  run.Shot(8.5, "driving");
  ASSERT_TRUE(run.Run(8.6)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  const ScreenImage img = run.Image("driving");
  ExpectTopBar(img, "driving");
  ExpectWorld(img, "driving");
  ExpectDrivingHud(img, "driving");
}

TEST(VehicleScreens, TheHeroRidesASportBikeDownTheAvenue) {
  Json scene = CityScene();
  scene["entities"].push_back({{"template", "Bike_Sport"},
                               {"name", "Player Bike"},
                               {"transform", {{"position", {-360, 0.05, kLaneZ}}, {"rotation", {0, 90, 0}}}},
                               {"overrides", {{"AIVehicle", {{"vehicleStatus", 0}}}}}});
  PlaceHero(scene, {-360, 0.15, kLaneZ + 0.9}, 90);

  ScreenRun run("bike");
  run.SetScene(scene);
  run.AddAll(Press(1.0, "VehicleInteraction"));
  run.Add(Axis(7.0, "Vertical", 1));
  run.Shot(9.5, "riding");
  ASSERT_TRUE(run.Run(9.6)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  const ScreenImage img = run.Image("riding");
  ExpectTopBar(img, "riding");
  ExpectWorld(img, "riding");
  ExpectDrivingHud(img, "riding");
}

TEST(VehicleScreens, TheHeroFliesTheHelicopterOffItsPad) {
  Json scene = CityScene();
  // The hero starts at the pilot's door, inside its handle trigger.
  for (Json& c : (*Find(scene, "Hero"))["components"])
    if (c["type"] == "PlaceAtMarker") c["fields"] = {{"marker", "Placement/Helicopter/1"}, {"offset", {-1.7, 0, 0.7}}};

  ScreenRun run("heli");
  run.SetScene(scene);
  run.AddAll(Press(1.0, "VehicleInteraction"));
  run.AddAll({Axis(8.0, "UpDown", 1), Axis(10.5, "Vertical", 1)});
  run.Shot(12.0, "flying");
  ASSERT_TRUE(run.Run(12.1)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  const ScreenImage img = run.Image("flying");
  ExpectTopBar(img, "flying");
  ExpectWorld(img, "flying");
  ExpectControls(img, "flying", kHeliControls);
  EXPECT_EQ(ControlsShown(img, kOnFootControls), 0) << "the on-foot buttons are still up";
  // Airborne over the city: the pale streets and roofs below fill much of the view's lower half.
  EXPECT_GT(img.ShareNear({0, 300, 960, 540}, {213, 215, 218}, 20), 0.15) << "no city below";
}

}  // namespace
}  // namespace skyreach::screens
