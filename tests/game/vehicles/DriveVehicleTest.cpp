// Entering and leaving a car with the real hero and sedan templates: the stages and their clip
// times, the exit lock until the sitting clip has played, the 3-second request lock-out, the
// switch of components, panels and cameras, a hero killed in his seat, an NPC driver thrown out,
// and vehicles that cannot be used (no vehicle components, a missing seat, a vehicle destroyed under a sequence).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DriveTestScene.h"
#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/player/PlayerHealthManager.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/HeliControls.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

class DriveVehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    car = SpawnCar("Car_Sedan", {0, 0.6f, 0}, 0, VehicleStatus::EmptyOff);
    ASSERT_TRUE(car.root);
    s.f.StepSeconds(1);  // settle on the springs
    parts = car.root->GetComponent<CarComponents>();
    ASSERT_TRUE(parts);
    ASSERT_TRUE(parts->handleTrigger && parts->door && parts->sitPoint);
    const Vector3 h = parts->handleTrigger->position();
    s.SpawnHero({h.x - 0.4f, h.y + 0.05f, h.z + 0.3f});
    s.f.StepSeconds(0.5f);  // the hero settles inside the handle's trigger
  }

  float DoorYaw() const {
    float y = parts->door->localEulerAngles().y;
    return y > 180 ? y - 360 : y;
  }

  /// Steps until the hero sits, recording (stage, normalised time) after every frame.
  struct Sample {
    PlayerCarStatus stage;
    float t;
    float door;
    Vector3 position;
  };
  std::vector<Sample> RunTo(PlayerCarStatus stage, float seconds) {
    std::vector<Sample> out;
    s.StepUntil([&] {
      out.push_back({s.drive->playerCarStatus, s.StateTime(), DoorYaw(), s.hero->transform().position()});
      return s.drive->playerCarStatus == stage;
    }, seconds);
    return out;
  }

  DriveTestScene s;
  Car car;
  CarComponents* parts = nullptr;
};

TEST_F(DriveVehicleTest, EnteringWalksToTheHandleThenAdvancesEachStageWhenItsClipHasPlayedOnce) {
  s.Press();
  EXPECT_TRUE(s.drive->inVehicle());
  std::vector<Sample> log = RunTo(PlayerCarStatus::Sit, 10);
  ASSERT_EQ(log.back().stage, PlayerCarStatus::Sit);

  for (size_t i = 1; i < log.size(); ++i) {
    const float step = (log[i].position - log[i - 1].position).magnitude();
    if (log[i - 1].stage == PlayerCarStatus::Idle) {
      EXPECT_LE(step, DriveVehicle::kApproachSpeed * engine::test::SceneFixture::kFrame + 1e-4f) << "approach faster than 3 m/s";
    }
    if (log[i].stage == log[i - 1].stage) continue;
    // A stage change seen after frame i was made in frame i's update from the time after i − 1.
    EXPECT_EQ(static_cast<int>(log[i].stage), static_cast<int>(log[i - 1].stage) + 1);
    if (log[i - 1].stage == PlayerCarStatus::Idle) {
      EXPECT_LT((log[i - 1].position - parts->handleTrigger->position()).magnitude(), 0.05f);
      continue;
    }
    ASSERT_GE(i, 2u);
    EXPECT_GE(log[i - 1].t, 1.0f) << "stage " << static_cast<int>(log[i - 1].stage) << " left early";
    if (log[i - 2].stage == log[i - 1].stage) {
      EXPECT_LT(log[i - 2].t, 1.0f) << "stage " << static_cast<int>(log[i - 1].stage) << " left late";
    }
  }
  // The door stays shut until 0.6 of the opening clip, is open when the hero climbs in and shut
  // again once seated.
  for (const Sample& x : log) {
    if (x.stage == PlayerCarStatus::OpenDoor && x.t < 0.6f) {
      EXPECT_NEAR(x.door, 0, 0.5f);
    }
  }
  for (size_t i = 1; i < log.size(); ++i) {
    if (log[i].stage == PlayerCarStatus::inCar && log[i - 1].stage == PlayerCarStatus::OpenDoor) {
      EXPECT_NEAR(log[i - 1].door, 45, 0.5f);
    }
  }
  EXPECT_NEAR(log.back().door, 0, 0.5f);

  s.f.Step();
  Animator* anim = s.hero->GetComponent<Animator>();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Drive Car"));
  EXPECT_FLOAT_EQ(anim->GetFloat("CarStatus"), 4);
  EXPECT_TRUE(anim->GetBool("DriveCar"));
  EXPECT_EQ(car.ai->vehicleStatus, VehicleStatus::Player);
  EXPECT_EQ(s.hero->transform().parent(), parts->sitPoint.get());
  EXPECT_TRUE(s.hero->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(s.hero->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(s.hero->GetComponent<ThirdPersonCharacter>()->enabled());
  EXPECT_FALSE(parts->driving);
  EXPECT_TRUE(s.ui->carControls->activeSelf());
  EXPECT_FALSE(s.ui->playerControls->activeSelf());
  EXPECT_TRUE(s.ui->exitButton->activeSelf());
  EXPECT_FALSE(s.playerCamera->enabled());
  EXPECT_TRUE(s.vehicleCamera->enabled());
  EXPECT_EQ(s.vehicleCamera->target.get(), &car.root->transform());
  EXPECT_FLOAT_EQ(s.vehicleCamera->distance, parts->cameraViewSetting.distance);
}

TEST_F(DriveVehicleTest, ExitIsIgnoredUntilTheSitClipHasPlayedOnceAndThenStartsOnThatFrame) {
  s.Press();
  RunTo(PlayerCarStatus::RollDoor, 10);
  s.f.StepSeconds(0.3f);
  s.Press();  // during the get-in
  EXPECT_NE(s.drive->playerCarStatus, PlayerCarStatus::OutCar);
  RunTo(PlayerCarStatus::Sit, 10);
  s.f.StepSeconds(0.4f);
  ASSERT_LT(s.StateTime(), 1.0f);
  ASSERT_EQ(s.control->drivingTimerValue(), 0) << "the lock-out must not be what refuses the next press";
  s.Press();  // seated, sitting clip not yet played once
  EXPECT_EQ(s.drive->playerCarStatus, PlayerCarStatus::Sit);
  s.StepUntil([&] { return s.StateTime() >= 1.0f; }, 2);
  s.Press();
  EXPECT_EQ(s.drive->playerCarStatus, PlayerCarStatus::OutCar) << "the get-out starts in the frame of the press";
  EXPECT_EQ(car.ai->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_TRUE(s.ui->playerControls->activeSelf());
  EXPECT_FALSE(s.ui->exitButton->activeSelf());

  ASSERT_TRUE(s.StepUntil([&] { return !s.drive->inVehicle(); }, 5));
  Transform& h = s.hero->transform();
  EXPECT_EQ(h.parent(), nullptr);
  const Vector3 e = h.eulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
  const Vector3 d = h.position() - parts->handleTrigger->position();
  EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.05f) << "the hero stands at the handle";
  EXPECT_FALSE(s.hero->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(s.hero->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_TRUE(s.hero->GetComponent<ThirdPersonCharacter>()->enabled());
  EXPECT_TRUE(s.playerCamera->enabled());
  EXPECT_FALSE(s.vehicleCamera->enabled());
  EXPECT_FALSE(s.hero->GetComponent<Animator>()->GetBool("DriveCar"));
  EXPECT_NEAR(DoorYaw(), 0, 0.5f);
}

TEST_F(DriveVehicleTest, ARequestWithinThreeSecondsOfTheLastAcceptedOneIsIgnored) {
  s.Press();
  RunTo(PlayerCarStatus::Sit, 10);
  s.StepUntil([&] { return s.StateTime() >= 1.0f; }, 2);
  s.Press();  // leave: accepted, the lock-out starts
  ASSERT_EQ(s.drive->playerCarStatus, PlayerCarStatus::OutCar);
  ASSERT_TRUE(s.StepUntil([&] { return !s.drive->inVehicle(); }, 5));
  s.f.StepSeconds(0.2f);
  ASSERT_GT(s.control->drivingTimerValue(), 0.1f) << "back on foot within 3 s of the exit request";
  s.Press();  // inside the handle trigger again, but too soon
  EXPECT_FALSE(s.drive->inVehicle());
  s.StepUntil([&] { return s.control->drivingTimerValue() == 0; }, 4);
  s.Press();
  EXPECT_TRUE(s.drive->inVehicle());
}

TEST_F(DriveVehicleTest, ADeadHeroNeitherGetsInNorOut) {
  auto* health = s.hero->GetComponent<PlayerHealthManager>();
  ASSERT_TRUE(health);
  health->TakeDamage(1e6f);
  ASSERT_FALSE(health->isAlive);
  s.Press();
  s.f.StepSeconds(0.5f);
  EXPECT_FALSE(s.drive->inVehicle()) << "inside the handle trigger, but dead";
}

TEST_F(DriveVehicleTest, AHeroKilledWhileSeatedIsPutOutBesideTheDoorWhereHisDeathPosePlays) {
  auto* health = s.hero->GetComponent<PlayerHealthManager>();
  auto* anim = s.hero->GetComponent<Animator>();
  ASSERT_TRUE(health && anim);
  // As the city wires the hero: the death pose plays when he dies.
  health->OnDie.AddListener([anim] { anim->Play("Death", 0, 0); });
  s.Press();
  RunTo(PlayerCarStatus::Sit, 10);
  s.f.StepSeconds(1.5f);
  ASSERT_TRUE(s.drive->seated());
  ASSERT_EQ(car.ai->vehicleStatus, VehicleStatus::Player);

  health->TakeDamage(1e6f);
  s.f.Step(2);
  EXPECT_FALSE(s.drive->inVehicle());
  EXPECT_EQ(s.hero->transform().parent(), nullptr);
  EXPECT_TRUE(s.hero->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(s.hero->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(car.ai->vehicleStatus, VehicleStatus::EmptyOn) << "nobody drives the car any more";
  EXPECT_TRUE(s.playerCamera->enabled());
  EXPECT_FALSE(s.vehicleCamera->enabled());
  EXPECT_FALSE(s.ui->carControls->activeSelf());
  EXPECT_NEAR(DoorYaw(), 0, 0.5f);
  const Vector3 h = parts->handleTrigger->position();
  Vector3 d = s.hero->transform().position() - h;
  EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.3f) << "out at the door, not inside the car";

  // He stays down in the street, not back in the seat, until the restart.
  s.f.StepSeconds(2);
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Death"));
  EXPECT_FALSE(s.drive->inVehicle());
  d = s.hero->transform().position() - h;
  EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 1.0f);
  EXPECT_NEAR(s.hero->transform().position().y, 0, 0.3f) << "on the road";
}

TEST_F(DriveVehicleTest, TakingACarThrowsOutItsNpcDriverWhoGetsOutAndStandsInTheStreet) {
  // A traffic car that brings its driver: it starts under its AI with a pedestrian seated.
  Car traffic = SpawnCar("Car_Sedan", {12, 0.6f, 0}, 0, VehicleStatus::AI);
  traffic.ai->AIActive = false;
  auto* tc = traffic.root->GetComponent<CarComponents>();
  s.f.Step(2);
  ASSERT_TRUE(tc->driver) << "the sedan creates its driver seated";
  Entity* npc = &tc->driver->entity();
  auto* npcDrive = npc->GetComponent<DriveVehicle>();
  ASSERT_TRUE(npcDrive);
  EXPECT_EQ(npcDrive->agentType, AgentType::NPC);
  EXPECT_EQ(npcDrive->playerCarStatus, PlayerCarStatus::Sit);
  EXPECT_EQ(npc->transform().parent(), tc->sitPoint.get());
  // Keep the car still so the test is about the entry, not the traffic.
  traffic.ai->vehicleStatus = VehicleStatus::AI;

  const Vector3 h = tc->handleTrigger->position();
  s.hero->transform().SetPosition({h.x - 0.4f, h.y + 0.05f, h.z + 0.3f});
  s.f.StepSeconds(0.5f);
  s.Press();
  ASSERT_TRUE(s.StepUntil([&] { return s.drive->playerCarStatus == PlayerCarStatus::inCar; }, 5));
  s.f.Step(2);
  EXPECT_FALSE(tc->driver) << "the player's inCar stage hands the car over";
  EXPECT_EQ(npc->transform().parent(), nullptr);
  EXPECT_TRUE(npcDrive->inVehicle()) << "the driver leaves through its own get-out";
  EXPECT_EQ(npcDrive->playerCarStatus, PlayerCarStatus::OutCar);

  ASSERT_TRUE(s.StepUntil([&] { return s.drive->seated() && !npcDrive->inVehicle(); }, 8));
  s.f.Step();  // the first frame of the Sit stage writes the status
  EXPECT_EQ(traffic.ai->vehicleStatus, VehicleStatus::Player);
  EXPECT_TRUE(npc->GetComponent<CapsuleCollider>()->enabled());
  const Vector3 d = npc->transform().position() - h;
  EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 0.6f) << "the driver stands at the door";
  EXPECT_FALSE(npcDrive->drive) << "and does not climb back in";
}

// On foot the hero's DriveVehicle is out of the Update pass; a sequence started by another
// component during the pass still gets the frame an every-frame check would have given it: the
// same frame when the starter comes before it in the pass, the next one when it comes after.
struct SeatStarter : Component {
  DriveVehicle* drive = nullptr;
  CarComponents* car = nullptr;
  static void Reflect(TypeBuilder<SeatStarter>& t) { t.order(-10); }
  void Update() override {
    if (drive && car) drive->SeatInCar(*car);
    drive = nullptr;
  }
};
struct LateSeatStarter : SeatStarter {
  static void Reflect(TypeBuilder<LateSeatStarter>& t) { t.order(10); }
};

TEST_F(DriveVehicleTest, AHeroOnFootSeatedDuringTheUpdatePassTakesTheSeatOnTheFrameHeWouldHave) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "seated before DriveVehicle's turn" : "seated after it");
    if (!early) {
      s.drive->EndOnFoot();
      car.ai->vehicleStatus = VehicleStatus::EmptyOff;
      s.f.Step(3);
    }
    ASSERT_TRUE(s.drive->updatesSuspended()) << "on foot, out of the pass";
    Entity* starterEntity = s.f.Create(early ? "Starter" : "LateStarter");
    SeatStarter* starter = early ? starterEntity->AddComponent<SeatStarter>() : starterEntity->AddComponent<LateSeatStarter>();
    s.f.Step();  // the starter's Start
    starter->drive = s.drive;
    starter->car = parts;
    s.f.Step();
    EXPECT_TRUE(s.drive->seated());
    EXPECT_EQ(car.ai->vehicleStatus == VehicleStatus::Player, early) << "the Sit stage's first Update writes the status";
    s.f.Step();
    EXPECT_EQ(car.ai->vehicleStatus, VehicleStatus::Player);
  }
}

TEST_F(DriveVehicleTest, AVehicleThatCannotBeUsedLeavesThePlayerOnFootWithControls) {
  // A handle volume on something that is no vehicle: nothing starts, the panels stay.
  Entity* fake = s.f.Create("NotAVehicle");
  fake->transform().SetPosition({30, 0, 0});
  Entity* handle = s.f.Create("HandleTrigger");
  handle->tag = "HandleTrigger";
  handle->transform().SetParent(&fake->transform(), false);
  auto* box = handle->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {2, 2, 2};
  box->center = {0, 1, 0};
  s.hero->transform().SetPosition({30, 0.05f, 0});
  s.f.StepSeconds(0.3f);
  s.Press();
  s.f.Step();
  EXPECT_FALSE(s.drive->inVehicle());
  EXPECT_TRUE(s.ui->playerControls->activeSelf());
  int warnings = 0;
  for (const LogLine& l : Log::Lines()) warnings += l.text.find("NotAVehicle") != std::string::npos;
  EXPECT_EQ(warnings, 1);

  // A car whose seat is gone: the sequence ends at once, back on foot.
  s.hero->transform().SetPosition(parts->handleTrigger->position() + Vector3{-0.4f, 0.05f, 0.3f});
  s.f.StepSeconds(3.1f);  // past the lock-out of the first request
  World::Current().Destroy(&parts->sitPoint->entity());
  s.f.Step();
  s.Press();
  s.f.Step(2);
  EXPECT_FALSE(s.drive->inVehicle());
  EXPECT_EQ(s.hero->transform().parent(), nullptr);
  EXPECT_TRUE(s.hero->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_TRUE(s.ui->playerControls->activeSelf());
  EXPECT_FALSE(s.ui->carControls->activeSelf());
}

TEST_F(DriveVehicleTest, ADriverWhoseCarIsDestroyedWhileGettingOutEndsOnFoot) {
  Car traffic = SpawnCar("Car_Sedan", {12, 0.6f, 0}, 0, VehicleStatus::AI);
  traffic.ai->AIActive = false;
  auto* tc = traffic.root->GetComponent<CarComponents>();
  s.f.Step(2);
  ASSERT_TRUE(tc->driver);
  Entity* npc = &tc->driver->entity();
  auto* npcDrive = npc->GetComponent<DriveVehicle>();
  s.f.StepSeconds(1.1f);
  // A damaged car (no longer driven, but no longer under its AI either) keeps its driver seated.
  tc->driving = false;
  traffic.ai->vehicleStatus = VehicleStatus::EmptyOn;
  s.f.Step();
  ASSERT_TRUE(tc->driver);
  EXPECT_EQ(npc->transform().parent(), tc->sitPoint.get());
  DriveVehicle::EjectDriver(*tc->driver);  // as the car's driver check does
  tc->driver.Reset();
  s.f.Step(3);
  ASSERT_EQ(npcDrive->playerCarStatus, PlayerCarStatus::OutCar);
  World::Current().Destroy(traffic.root);
  s.f.Step(2);
  EXPECT_FALSE(npcDrive->inVehicle());
  EXPECT_EQ(npcDrive->playerCarStatus, PlayerCarStatus::Idle);
  EXPECT_TRUE(npc->GetComponent<CapsuleCollider>()->enabled());
  EXPECT_FALSE(npc->GetComponent<Rigidbody>()->isKinematic);
}

}  // namespace

namespace {

// The helicopter goes through the car sequence with no AI driver or car dynamics; its engine runs
// from the request until the pilot is out, and the HUD shows the helicopter panel.
TEST(DriveVehicleHelicopter, TheHelicopterUsesTheCarSequenceAndRunsItsEngineWhileFlown) {
  DriveTestScene s;
  auto t = TemplateLibrary::Get().Find("Helicopter");
  ASSERT_TRUE(t);
  Entity* heli = World::Current().Instantiate(*t, {0, 0.05f, 0}, Quaternion::identity);
  auto* parts = heli->GetComponent<CarComponents>();
  auto* engine = heli->GetComponent<HeliControls>();
  ASSERT_TRUE(parts && engine);
  s.f.StepSeconds(0.5f);
  const Vector3 h = parts->handleTrigger->position();
  s.SpawnHero({h.x - 0.3f, h.y + 0.05f, h.z});
  s.f.StepSeconds(0.5f);
  s.Press();
  EXPECT_TRUE(s.drive->inHelicopter());
  EXPECT_TRUE(engine->engineEnabled) << "the engine starts with the request";
  EXPECT_TRUE(s.ui->heliControls->activeSelf());
  EXPECT_FALSE(s.ui->carControls->activeSelf());
  EXPECT_FALSE(s.ui->playerControls->activeSelf());
  ASSERT_TRUE(s.StepUntil([&] { return s.drive->seated(); }, 10));
  s.StepUntil([&] { return s.StateTime() >= 1.0f; }, 2);
  EXPECT_EQ(s.hero->transform().parent(), parts->sitPoint.get());
  EXPECT_TRUE(s.vehicleCamera->enabled());
  s.Press();
  ASSERT_EQ(s.drive->playerCarStatus, PlayerCarStatus::OutCar);
  EXPECT_TRUE(engine->engineEnabled) << "still running while the pilot climbs out";
  ASSERT_TRUE(s.StepUntil([&] { return s.drive->playerCarStatus == PlayerCarStatus::CloseDoor; }, 3));
  EXPECT_FALSE(engine->engineEnabled);
  EXPECT_FALSE(s.drive->inHelicopter());
  ASSERT_TRUE(s.StepUntil([&] { return !s.drive->inVehicle(); }, 3));
  EXPECT_TRUE(s.ui->playerControls->activeSelf());
}

// The bike sequence on the sport bike (given the AI driver's status holder that bikes carry):
// getting on sits after the clip, getting off ends past 0.8 of its clip; a rider thrown off by
// the bike's check leaves whatever the status.
TEST(DriveVehicleBike, TheBikeSequenceSitsAfterGettingOnAndEndsPastEightTenthsOfGettingOff) {
  DriveTestScene s;
  auto t = TemplateLibrary::Get().Find("Bike_Sport");
  ASSERT_TRUE(t);
  Entity* bike = World::Current().Instantiate(*t, {0, 0.05f, 0}, Quaternion::identity);
  auto* ai = bike->GetComponent<AIVehicle>();
  if (!ai) ai = bike->AddComponent<AIVehicle>();
  ai->vehicleStatus = VehicleStatus::EmptyOff;
  auto* parts = bike->GetComponent<BikeComponents>();
  ASSERT_TRUE(parts);
  s.f.StepSeconds(0.5f);
  const Vector3 h = parts->handleTrigger->position();
  s.SpawnHero({h.x - 0.3f, h.y + 0.05f, h.z});
  s.f.StepSeconds(0.5f);
  s.Press();
  ASSERT_TRUE(s.drive->inVehicle());
  EXPECT_TRUE(s.ui->carControls->activeSelf()) << "bikes use the car panel";
  ASSERT_TRUE(s.StepUntil([&] { return s.drive->playerBikeStatus == PlayerBikeStatus::GettingOn; }, 3));
  float last = 0;
  s.StepUntil([&] {
    if (s.drive->playerBikeStatus != PlayerBikeStatus::GettingOn) return true;
    last = s.StateTime();
    return false;
  }, 3);
  EXPECT_GE(last, 1.0f);
  EXPECT_EQ(s.drive->playerBikeStatus, PlayerBikeStatus::Sit);
  s.f.Step();
  EXPECT_EQ(ai->vehicleStatus, VehicleStatus::Player);
  EXPECT_FALSE(parts->driving);
  s.StepUntil([&] { return s.StateTime() >= 1.0f && s.control->drivingTimerValue() == 0; }, 3);
  s.Press();
  ASSERT_EQ(s.drive->playerBikeStatus, PlayerBikeStatus::GettingOff);
  EXPECT_EQ(ai->vehicleStatus, VehicleStatus::EmptyOn);
  s.StepUntil([&] {
    if (s.drive->playerBikeStatus != PlayerBikeStatus::GettingOff) return true;
    last = s.StateTime();
    return false;
  }, 3);
  EXPECT_GT(last, 0.8f);
  EXPECT_LT(last, 0.8f + 0.1f) << "ends in the first frame past 0.8";
  EXPECT_FALSE(s.drive->inVehicle());
  EXPECT_EQ(s.hero->transform().parent(), nullptr);
  EXPECT_TRUE(s.hero->GetComponent<CapsuleCollider>()->enabled());

  // An NPC rider whose bike stops being driven by them is thrown off even while the status is
  // not AI (a damaged bike).
  auto ped = TemplateLibrary::Get().Find("Pedestrian_A");
  Entity* rider = World::Current().Instantiate(*ped, parts->sitPoint->position(), Quaternion::identity);
  auto* rd = rider->GetComponent<DriveVehicle>();
  rd->agentType = AgentType::NPC;
  rd->SeatOnBike(*parts);
  s.f.Step();
  ASSERT_EQ(parts->driver.get(), &rider->transform());
  ai->vehicleStatus = VehicleStatus::EmptyOn;
  parts->driving = false;
  s.f.Step();
  EXPECT_FALSE(parts->driver);
  EXPECT_EQ(rider->transform().parent(), nullptr);
  EXPECT_TRUE(rd->drive) << "asked to get off";
}

}  // namespace
