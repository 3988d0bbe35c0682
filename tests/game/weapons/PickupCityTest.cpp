// Pickups and the rocket in the city, through the real program: the hero walks up the street
// over a rocket launcher and a bundle of cash lying ahead, draws the launcher and fires at a
// parked car across the street near the aim point 30 m ahead; the dump shows the launcher carried with one rocket fewer, the coins raised
// by 10 to 49 and the car blown up.

#include <gtest/gtest.h>

#include "support/CityScene.h"

namespace game::test {
namespace {

using Json = nlohmann::json;

Json Scene() {
  const Json prefs = {{"id", 1}, {"name", "GameManager"}, {"components", {{{"type", "PlayerPrefsManager"}}}}};
  const Json camera = FollowCamera({52, 2.2, 16.5}, {8, 0, 0});  // walking is camera-relative: straight up the street
  const Json hero = HeroAt({52, 0.15, 20}, 0);
  const Json hud = KeyboardHud();
  const Json launcher = {{"id", 10}, {"template", "Pickup_RocketLauncher"}, {"name", "StreetLauncher"},
                         {"transform", {{"position", {52, 0.2, 21.5}}}}};
  const Json cash = {{"id", 11}, {"template", "CashPickup"}, {"name", "StreetCash"},
                     {"transform", {{"position", {52, 0.2, 23}}}}};
  const Json car = {{"id", 12}, {"template", "Car_Sedan"}, {"name", "TargetCar"},
                    {"transform", {{"position", {52, 0.6, 53}}, {"rotation", {0, 90, 0}}}},  // across the street at the aim point
                    {"overrides", {{"AIVehicle", {{"vehicleStatus", 0}}}}}};
  return OnGeneratedCity({prefs, camera, hero, hud, launcher, cash, car});
}

// Walk ahead over both pickups, stop, scroll to the next weapon (the launcher), fire once when
// the launcher has been out for its 1.2 s between rockets.
Json Script() {
  return {{"events",
           {{{"t", 0.5}, {"axis", "Vertical"}, {"value", 1}},
            {{"t", 1.7}, {"axis", "Vertical"}, {"value", 0}},
            {{"t", 2.2}, {"axis", "Mouse ScrollWheel"}, {"value", 1}},
            {{"t", 2.3}, {"axis", "Mouse ScrollWheel"}, {"value", 0}},
            {{"t", 4.0}, {"button", "Fire3"}, {"down", true}},
            {{"t", 4.05}, {"button", "Fire3"}, {"down", false}}}}};
}

const Json* GunEntity(const CityRun& run, const std::string& name) { return NamedWith(run, name, "Gun"); }

}  // namespace

TEST(PickupCity, TheHeroPicksUpTheLauncherAndCashThenBlowsUpAParkedCar) {
  CityRun run("pickups");
  run.SetScene(Scene());
  run.SetScript(Script());
  ASSERT_TRUE(run.Run(6.0, true)) << run.error;

  EXPECT_EQ(run.Entity("StreetLauncher"), nullptr) << "the launcher pickup was taken";
  EXPECT_EQ(run.Entity("StreetCash"), nullptr) << "the cash was taken";
  const int coins = run.dump["settings"].value("Coins", 0);
  EXPECT_GE(coins, 10);
  EXPECT_LE(coins, 49);

  const Json* launcher = GunEntity(run, "RocketLauncher");
  ASSERT_NE(launcher, nullptr);
  EXPECT_TRUE((*launcher)["activeSelf"].get<bool>()) << "the launcher is drawn";
  const Json& gun = CityRun::Fields(*launcher, "Gun");
  EXPECT_EQ(gun["bulletsInCurrentMag"].get<int>() + gun["totalBullets"].get<int>(), 4) << "one of five rockets fired";

  const Json* car = run.Entity("TargetCar");
  ASSERT_NE(car, nullptr);
  const Json& health = CityRun::Fields(*car, "VehicleHealthManager");
  EXPECT_FALSE(health["isAlive"].get<bool>()) << "the rocket blew the car up; health " << health["health"];
  EXPECT_EQ(run.Entity("Rocket"), nullptr);
}

}  // namespace game::test
