// Vehicle health on the real car templates on a flat road: taking control away, burning down,
// the explosion (effect, blast, burnt look, occupant, kill), the wreck's removal, and the
// population counts lowered once and only for vehicles that were counted in.
#include <gtest/gtest.h>

#include <string>

#include "CarFixture.h"
#include "engine/render/Material.h"
#include "game/npc/NPCHealthManager.h"
#include "game/npc/WantedLevelManager.h"
#include "game/player/PlayerHealthManager.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/VehicleHealthManager.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// Drives car damage from the first hit to the removal of the wreck. The fixture sets up the two
// counters that the deaths are checked against, kills on the wanted-level manager and live traffic
// on the AI controller, before any car is spawned. Spawn then puts a sedan on the road and hooks a
// death counter to its health, and the tests call GetDamage directly, often checking the result
// before another frame runs. Most cars are spawned EmptyOff, because a car under AI has a driver
// whose death adds a second kill.
class VehicleHealthTest : public RoadTest {
 protected:
  VehicleHealthTest() : RoadTest({400, 1, 400}) {}
  void SetUp() override {
    RoadTest::SetUp();
    Entity* police = f.Create("Police");
    wanted = police->AddComponent<WantedLevelManager>();
    // One level at ten kills stays out of reach: the busiest test here counts three.
    wanted->maxWantedLevel = 1;
    wanted->wantedLevelData.resize(1);
    wanted->wantedLevelData[0].killsRequiredToGainThisLevel = 10;
    population = police->AddComponent<AIContoller>();
  }

  struct Target {
    Car car;
    VehicleHealthManager* health = nullptr;
    int deaths = 0;
  };
  /// A sedan standing on the road; `status` EmptyOff parks it.
  Target& Spawn(float x, VehicleStatus status = VehicleStatus::AI) {
    // Each target lives on the heap because the caller keeps a reference and the death listener
    // keeps a raw pointer. Both must stay valid when a later Spawn makes the vector grow and move
    // its elements.
    auto t = std::make_unique<Target>();
    t->car = SpawnCar("Car_Sedan", {x, 0.6f, 0}, 0, status);
    t->health = t->car.root->GetComponent<VehicleHealthManager>();
    EXPECT_TRUE(t->health);
    Target* raw = t.get();
    t->health->OnDie.AddListener([raw] { ++raw->deaths; });
    targets.push_back(std::move(t));
    return *raw;
  }
  WantedLevelManager* wanted = nullptr;
  AIContoller* population = nullptr;
  std::vector<std::unique_ptr<Target>> targets;
};

TEST_F(VehicleHealthTest, FirstHitStopsTheAIDriverButAPlayerCarKeepsItsStatusEvenWhileBurning) {
  Target& traffic = Spawn(-5, VehicleStatus::AI);
  Target& mine = Spawn(5, VehicleStatus::Player);
  f.StepSeconds(0.5f);
  traffic.health->GetDamage(10, nullptr);
  EXPECT_EQ(traffic.car.ai->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_FLOAT_EQ(traffic.health->GetCurrentHealth(), 90);
  EXPECT_FALSE(traffic.car.root->GetComponent<CarComponents>()->driving);

  // 80 damage leaves 20 health. At 0.1 per frame the 30 frames below burn off about 3, so the car
  // is still alive for each status check.
  mine.health->GetDamage(80, nullptr);  // burning from now on, hit by itself every frame
  ASSERT_TRUE(mine.health->burning());
  for (int i = 0; i < 30; ++i) {
    f.Step();
    ASSERT_EQ(mine.car.ai->vehicleStatus, VehicleStatus::Player) << "frame " << i;
  }
}

TEST_F(VehicleHealthTest, ACarLeftAtAQuarterBurnsAtOnceThenExplodesOnItsOwnAfterTheBurnTime) {
  Target& t = Spawn(0, VehicleStatus::EmptyOff);
  f.StepSeconds(0.5f);
  Entity* fire = t.health->fireEffect.get();
  ASSERT_TRUE(fire);
  EXPECT_FALSE(fire->activeSelf());
  t.health->GetDamage(76, nullptr);  // 24 % left
  EXPECT_TRUE(fire->activeSelf());
  // Paused, it does not burn down.
  Time::SetTimeScale(0);
  // Unpaused, these 60 frames would take 6 health and leave 18. The time scale is global, so it
  // goes back to 1 before the countdown is measured.
  f.Step(60);
  Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(t.health->GetCurrentHealth(), 24);
  // 24 health at 0.1 per frame: 240 frames (8 s at 30 frames per second).
  f.Step(235);
  // 235 frames burn 23.5 of the 24 health, leaving about 0.5; the next 10 pass the end at frame
  // 240. The five frames of slack on either side absorb rounding in the repeated subtraction.
  EXPECT_TRUE(t.health->alive());
  EXPECT_EQ(t.deaths, 0);
  f.Step(10);
  EXPECT_FALSE(t.health->alive());
  EXPECT_EQ(t.deaths, 1);
  EXPECT_EQ(wanted->killCount(), 1);
}

TEST_F(VehicleHealthTest, TheExplosionThrowsTheWreckKillsTheOccupantShowsTheBurntLookAndCountsOneKillOnly) {
  Target& t = Spawn(0, VehicleStatus::EmptyOff);
  f.StepSeconds(0.5f);
  // Someone in the seat.
  Transform* seat = t.car.root->GetComponent<CarComponents>()->sitPoint.get();
  ASSERT_TRUE(seat);
  Entity* occupant = f.Create("Occupant");
  // The occupant has to sit under the car's sitPoint, as that is the place the explosion is
  // expected to reach.
  occupant->transform().SetParent(seat, false);
  auto* occupantHealth = occupant->AddComponent<PlayerHealthManager>();
  f.Step();

  // 500 is far more than full health, so the car dies inside this call without burning first. The
  // checks up to the burnt look rely on that, as no frame runs before them.
  t.health->GetDamage(500, nullptr);
  EXPECT_FALSE(t.health->alive());
  EXPECT_LE(occupantHealth->GetCurrentHealth(), 100 - VehicleHealthManager::kOccupantDamage);
  EXPECT_FALSE(occupantHealth->isAlive);
  bool effect = false;
  // Looks at direct children of the car's root only, so an effect attached deeper down would not
  // count.
  for (Transform* c : t.car.root->transform().children()) effect |= c->entity().name == "Explosion";
  EXPECT_TRUE(effect) << "explosion effect parented to the wreck";
  const auto burnt = Material::Find("Burnt");
  for (const auto& part : t.health->bodyParts) EXPECT_EQ(part->sharedMaterial, burnt);
  f.Step(2);
  EXPECT_GT(t.car.body->velocity().y, 3.0f) << "the blast throws the wreck up";

  // Hits on the wreck change nothing.
  const float left = t.health->GetCurrentHealth();
  // The health left at death is compared with itself rather than with zero, so the test does not
  // depend on how overkill is stored. The 30 frames also show that a dead car no longer burns
  // down.
  t.health->GetDamage(1000, nullptr);
  f.Step(30);
  EXPECT_FLOAT_EQ(t.health->GetCurrentHealth(), left);
  EXPECT_EQ(t.deaths, 1);
  // Still one kill although the occupant died too: a PlayerHealthManager in the seat adds none,
  // unlike the NPC driver in the next test.
  EXPECT_EQ(wanted->killCount(), 1);
}

TEST_F(VehicleHealthTest, ATrafficCarBlownUpWithItsDriverKillsTheDriverTooForTwoKills) {
  Target& t = Spawn(0, VehicleStatus::AI);  // the template seats a driver under AI
  f.StepSeconds(0.5f);
  Transform* seat = t.car.root->GetComponent<CarComponents>()->sitPoint.get();
  ASSERT_TRUE(seat);
  auto* driver = seat->entity().GetComponentInChildren<NPCHealthManager>();
  ASSERT_TRUE(driver) << "a seated driver";
  t.health->GetDamage(500, nullptr);
  EXPECT_LE(driver->GetCurrentHealth(), 0);
  // One kill for the car and one for the driver.
  EXPECT_EQ(wanted->killCount(), 2);
}

TEST_F(VehicleHealthTest, TheWreckIsRemovedThirtySecondsAfterTheExplosion) {
  Target& t = Spawn(0);
  f.StepSeconds(0.5f);
  // Held as a Ref because it turns false once the entity is destroyed, which is how the removal is
  // seen.
  Ref<Entity> wreck = t.car.root;
  t.health->GetDamage(500, nullptr);
  // The two waits bracket the 30 seconds: still there at 29.5, gone by 30.5.
  f.StepSeconds(29.5f);
  EXPECT_TRUE(wreck);
  f.StepSeconds(1);
  EXPECT_FALSE(wreck);
}

TEST_F(VehicleHealthTest, OnlyCountedVehiclesLowerTheTrafficCountAndEachOnlyOnceWhateverRemovesIt) {
  Target& parked = Spawn(-6, VehicleStatus::EmptyOff);  // never counted in
  Target& traffic = Spawn(0, VehicleStatus::EmptyOff);
  Target& cop = Spawn(6, VehicleStatus::EmptyOff);
  auto* place = traffic.car.root->AddComponent<DestroyGameObject>();
  place->vehicle = true;
  // This flag marks the car as part of the population. The parked car has no DestroyGameObject at
  // all, so its death must leave both counts alone.
  place->counted = true;
  place->clearDistance = 50;
  auto* copPlace = cop.car.root->AddComponent<DestroyGameObject>();
  copPlace->vehicle = copPlace->cop = copPlace->counted = true;
  copPlace->clearDistance = 50;
  population->currentVehicles = 3;  // two more cars alive elsewhere
  // This cop car and one more elsewhere, so a correct single decrement ends at 1.
  wanted->currentNumberOfCopVehiclesInScene = 2;
  Ref<Entity> trafficWreck = traffic.car.root;
  Entity* player = f.Create("Player");
  player->tag = "Player";
  f.StepSeconds(0.5f);

  parked.health->GetDamage(500, nullptr);
  EXPECT_EQ(population->currentVehicles, 3);
  traffic.health->GetDamage(500, nullptr);
  EXPECT_EQ(population->currentVehicles, 2);
  cop.health->GetDamage(500, nullptr);
  EXPECT_EQ(population->currentVehicles, 2) << "a cop car is not traffic";
  EXPECT_EQ(wanted->currentNumberOfCopVehiclesInScene, 1);
  EXPECT_EQ(wanted->killCount(), 3) << "every destroyed vehicle is one kill";

  // The wreck drifts out of range before its removal: the despawn must not count it out again.
  player->transform().SetPosition({0, 0, 500});
  // The player is now 500 away against a clearDistance of 50, so the wreck goes by range. One
  // second is far short of the 30-second removal, which therefore cannot be what took it.
  f.StepSeconds(1);
  EXPECT_FALSE(trafficWreck) << "despawned";
  EXPECT_EQ(population->currentVehicles, 2);
  EXPECT_EQ(wanted->currentNumberOfCopVehiclesInScene, 1);
}

}  // namespace
