// Bike dynamics on a flat test road with the sport bike template, ridden by the player's
// test-mode controls: upright keeping and lean, the wheelie, the pull-down in the air, the
// automatic box near standstill, the guarded divisions, and a crash that throws the hero off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DriveTestScene.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/WheelSkidmarks.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

struct Bike {
  Entity* root = nullptr;
  BikeControl* control = nullptr;
  AIVehicle* ai = nullptr;
  Rigidbody* body = nullptr;
  float roll() const { return Mathf::DeltaAngle(0, root->transform().eulerAngles().z); }
};

/// The sport bike at `position` facing +Z, ridden by the player's test controls.
Bike SpawnBike(Vector3 position, VehicleStatus status = VehicleStatus::Player, const Json& setting = Json::object()) {
  Bike b;
  b.root = SpawnEditedTemplate("Bike_Sport", position, Quaternion::identity, [&](Json& comp) {
    SetVehicleStatus(comp, status, "BikeControl");
    if (comp["type"] == "BikeControl")
      for (auto it = setting.begin(); it != setting.end(); ++it) comp["fields"]["bikeSetting"][it.key()] = it.value();
  });
  if (!b.root) return b;
  b.control = b.root->GetComponent<BikeControl>();
  b.ai = b.root->GetComponent<AIVehicle>();
  b.body = b.root->GetComponent<Rigidbody>();
  return b;
}

void Boost(bool on) { Input::SetKey(KeyCode::LeftShift, on); }

// Records the bike's state every frame, after the bike's own frame (it is created later).
class BikeProbe : public Component {
 public:
  struct Sample {
    float dt, speed, wheelie, lean, bodyRoll, handlebar, steer;
    bool shifting, frontMarks;
  };
  BikeControl* bike = nullptr;
  std::vector<Sample> samples;

 protected:
  void Update() override {
    const auto& w = bike->wheelComponents();
    auto* marks = w[0].collider ? w[0].collider->entity().GetComponent<WheelSkidmarks>() : nullptr;
    const Vector3 bodyEuler = bike->bikeSetting.MainBody->localEulerAngles();
    samples.push_back({Time::deltaTime(), bike->speed, bike->Wheelie, bike->MotorRotation,
                       Mathf::DeltaAngle(0, bodyEuler.z), bike->handlebarAngle(), bike->steerInput(),
                       bike->shifting, marks && marks->enabled()});
  }
};

class BikeControlTest : public RoadTest {
 protected:
  Bike Spawn(float z = -900) {
    Bike b = SpawnBike({0, 0.05f, z});
    f.StepSeconds(1);  // settle on the springs
    return b;
  }
  BikeProbe* Probe(Bike& b) {
    auto* p = b.root->AddComponent<BikeProbe>();
    p->bike = b.control;
    return p;
  }
};

TEST_F(BikeControlTest, StaysUprightAtSpeedAndLeansIntoTurnsAgainstTheSteerWithinTheLimit) {
  Bike bike = Spawn();
  ASSERT_TRUE(bike.control && bike.control->ready());
  Throttle(1);
  f.StepSeconds(6);
  EXPECT_GT(bike.control->speed, 60) << "rides away";
  EXPECT_NEAR(bike.roll(), 0, 1) << "the physics body stays upright";
  EXPECT_GT(bike.root->transform().position().z, -880);
  EXPECT_NEAR(bike.root->transform().position().x, 0, 2) << "straight on";

  const BikeSetting& s = bike.control->bikeSetting;
  for (float dir : {1.0f, -1.0f}) {
    BikeProbe* probe = Probe(bike);
    Steer(dir);
    f.StepSeconds(1.5f);
    Steer(0);
    ASSERT_FALSE(probe->samples.empty());
    float topSpeed = 0;
    for (const BikeProbe::Sample& x : probe->samples) {
      topSpeed = std::max(topSpeed, x.speed);
      EXPECT_LE(std::abs(x.lean), s.maxSteerAngle * s.maxTurn + 1e-3f);
      EXPECT_LE(std::abs(x.handlebar), s.maxSteerAngle + 1e-3f);
      EXPECT_NEAR(x.bodyRoll, x.lean, 1.5f) << "the drawn body shows the lean";
    }
    const BikeProbe::Sample& last = probe->samples.back();
    EXPECT_LT(last.lean * dir, -5) << "leans against the steer sign, steer " << dir;
    EXPECT_LE(std::abs(last.lean), s.maxSteerAngle * s.maxTurn * Mathf::Clamp(topSpeed / 100, 0.0f, 1.0f) + 0.5f)
        << "the lean grows with speed only up to 100";
    EXPECT_NEAR(bike.roll(), 0, 2) << "upright through the turn, steer " << dir;
    World::Current().Destroy(probe);
    f.StepSeconds(1.5f);
  }
}

// The hero sits on the seat and leans and lifts with the drawn body, not with the upright physics
// body.
TEST_F(BikeControlTest, TheRiderSitsOnTheSeatLiftsWithTheBodyInAWheelieAndLeansWithItThroughATurn) {
  Bike bike = Spawn();
  ASSERT_TRUE(bike.control && bike.control->ready());
  auto* parts = bike.root->GetComponent<BikeComponents>();
  auto hero = TemplateLibrary::Get().Find("Hero");
  ASSERT_TRUE(parts && hero);
  Entity* rider = World::Current().Instantiate(*hero, parts->sitPoint->position(), Quaternion::identity);
  rider->GetComponent<DriveVehicle>()->SeatOnBike(*parts);
  Throttle(1);
  f.StepSeconds(7);
  ASSERT_GT(bike.control->speed, 60);
  ASSERT_GE(bike.control->currentGear, 2);
  ASSERT_EQ(bike.ai->vehicleStatus, VehicleStatus::Player) << "still ridden by the hero";
  const Transform& body = *bike.control->bikeSetting.MainBody;
  const Transform& seated = rider->transform();
  const Transform& root = bike.root->transform();
  // Sitting on the seat, not standing on it: the hip joint just above the seat's top.
  const Transform* hips = rider->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::Hips);
  const Transform* seatMesh = body.Find("Seat");
  ASSERT_TRUE(hips && seatMesh);
  const float seatTop = seatMesh->position().y + seatMesh->lossyScale().y / 2;
  EXPECT_NEAR(hips->position().y - seatTop, 0.05f, 0.1f) << "hips " << hips->position() << ", seat top " << seatTop;

  Boost(true);
  float maxWheelie = 0;
  for (int i = 0; i < 30; ++i) {
    f.Step();
    maxWheelie = std::max(maxWheelie, Vector3::Angle(body.forward(), root.forward()));
    ASSERT_LT(Vector3::Angle(seated.forward(), body.forward()), 1) << "frame " << i << " of the wheelie";
  }
  Boost(false);
  EXPECT_GT(maxWheelie, 5) << "the front rose, and the rider with it";
  f.StepSeconds(2);

  Steer(1);
  float maxLean = 0;
  for (int i = 0; i < 45; ++i) {
    f.Step();
    maxLean = std::max(maxLean, Vector3::Angle(body.up(), root.up()));
    ASSERT_LT(Vector3::Angle(seated.up(), body.up()), 1) << "frame " << i << " of the turn";
  }
  EXPECT_GT(maxLean, 10) << "the body leaned, and the rider with it";
}

TEST_F(BikeControlTest, ABoostAtSpeedLiftsTheFrontWheelAtTheSpeedScaledRateAndItFallsBackWhenTheBoostEnds) {
  Bike bike = Spawn();
  ASSERT_TRUE(bike.control && bike.control->ready());
  Throttle(1);
  f.StepSeconds(7);
  ASSERT_GT(bike.control->speed, 60);
  ASSERT_GE(bike.control->currentGear, 2);
  BikeProbe* probe = Probe(bike);
  Boost(true);
  f.StepSeconds(1.0f);
  Boost(false);
  f.StepSeconds(2.0f);
  const BikeSetting& s = bike.control->bikeSetting;
  int rising = 0, falling = 0;
  bool sawLifted = false;
  for (size_t i = 1; i < probe->samples.size(); ++i) {
    const BikeProbe::Sample& a = probe->samples[i - 1];
    const BikeProbe::Sample& b = probe->samples[i];
    const float dw = b.wheelie - a.wheelie;
    if (b.shifting && b.wheelie < s.maxWheelie && b.speed > 0) {
      // speedWheelie degrees per second at speed 50, inversely with speed.
      EXPECT_NEAR(dw, s.speedWheelie * b.dt * 50 / b.speed, 1e-3f) << "frame " << i;
      ++rising;
    } else if (!b.shifting && a.wheelie > 0) {
      EXPECT_NEAR(dw, -std::min(a.wheelie, 2.6f * s.speedWheelie * b.dt), 1e-3f) << "frame " << i;
      ++falling;
    }
    if (b.wheelie > 0) {
      sawLifted = true;
      EXPECT_FALSE(b.frontMarks) << "a lifted front wheel leaves no marks (frame " << i << ")";
    }
    EXPECT_LE(b.wheelie, s.maxWheelie + s.speedWheelie * b.dt * 50 / 50);
  }
  EXPECT_GT(rising, 10);
  EXPECT_GT(falling, 3);
  EXPECT_TRUE(sawLifted);
  EXPECT_EQ(bike.control->Wheelie, 0) << "back down after the boost";
  EXPECT_NEAR(bike.roll(), 0, 1);
}

TEST_F(BikeControlTest, BothWheelsInTheAirPullTheBikeDownTwicePerStep) {
  Bike bike = Spawn();
  ASSERT_TRUE(bike.control && bike.control->ready());
  bike.body->SetPosition({0, 30, -900});
  bike.body->SetVelocity(Vector3::zero);
  f.Step();
  const float v0 = bike.body->velocity().y;
  const double t0 = Time::fixedTime();
  f.Step(3);
  const float elapsed = static_cast<float>(Time::fixedTime() - t0);
  const float a = (bike.body->velocity().y - v0) / elapsed;
  const float expected = -Physics::gravity().magnitude() - 2 * 10000 / bike.body->mass;
  EXPECT_NEAR(a, expected, 0.1f * std::abs(expected)) << "gravity plus 10000 N per wheel pass";
  EXPECT_FALSE(bike.control->grounded);
}

TEST_F(BikeControlTest, BackAtWalkingPaceInFirstBrakesAndShiftsIntoReverseOnlyBelowSpeedOne) {
  Bike bike = Spawn();
  ASSERT_TRUE(bike.control && bike.control->ready());
  Throttle(1);
  f.StepSeconds(0.6f);
  Throttle(0);
  ASSERT_EQ(bike.control->currentGear, 1);
  // Let it roll down into the band between 1 and 5, then press back.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 300; ++i) {
      if (bike.control->speed < 4 && bike.control->speed > 1.5f) return true;
      f.Step();
    }
    return false;
  }());
  Throttle(-1);
  f.Step();
  EXPECT_EQ(bike.control->currentGear, 1) << "brakes, no shift, at speed " << bike.control->speed;
  f.StepSeconds(3);
  EXPECT_EQ(bike.control->currentGear, 0) << "reverse once below speed 1";
  Throttle(0);
}

// Settings that divide by zero: a hand-brake slip target of 0 drives the slip to 0 (the rear
// tyre's stiffness divides by it), and a lock of 0 degrees divides the steering 0 by 0.
TEST_F(BikeControlTest, ZeroSlipTargetAndZeroLockKeepTheWheelsFinite) {
  Bike bike = SpawnBike({0, 0.05f, -900}, VehicleStatus::Player, {{"slipBrake", 0}, {"maxSteerAngle", 0}});
  ASSERT_TRUE(bike.control && bike.control->ready());
  f.StepSeconds(1);
  Steer(1);
  f.StepSeconds(0.5f);  // full steer at rest: 0 lock over a 0-degree divisor
  for (const BikeWheelComponent& w : bike.control->wheelComponents()) EXPECT_EQ(w.collider->steerAngle, 0);
  Throttle(1);
  HandBrake(true);
  f.StepSeconds(12);  // the slip creeps towards the 0 target
  const float slip = bike.control->driftSlip();
  ASSERT_LT(slip, 0.01f);
  const WheelCollider* rear = bike.control->wheelComponents()[1].collider.get();
  EXPECT_FLOAT_EQ(rear->forwardFriction.stiffness, bike.control->bikeSetting.stiffness / 0.01f) << "slip " << slip;
  EXPECT_FLOAT_EQ(rear->sidewaysFriction.stiffness, bike.control->bikeSetting.stiffness / 0.01f);
  HandBrake(false);
  Throttle(0);
  Steer(0);
  f.StepSeconds(1);
  const Vector3 p = bike.root->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_TRUE(std::isfinite(bike.control->MotorRotation) && std::isfinite(bike.control->speed));
}

// The hero rides the bike into a wall: the hit crashes the bike (free body, loose wheels) and
// throws the hero off, on foot.
TEST(BikeCrash, AHeadOnHitAtSpeedCrashesTheBikeAndThrowsTheHeroOff) {
  DriveTestScene s;
  s.control->controlMode = ControlMode::simple;
  Entity* wall = s.f.Create("Wall");
  wall->transform().SetPosition({0, 2, 60});
  wall->AddComponent<BoxCollider>()->size = {20, 4, 1};
  Bike bike = SpawnBike({0, 0.05f, -40}, VehicleStatus::EmptyOff);
  ASSERT_TRUE(bike.control);
  bike.control->testInput = true;
  auto* parts = bike.root->GetComponent<BikeComponents>();
  s.f.StepSeconds(0.5f);
  const Vector3 h = parts->handleTrigger->position();
  s.SpawnHero({h.x - 0.3f, h.y + 0.05f, h.z});
  s.f.StepSeconds(0.5f);
  s.Press();
  ASSERT_TRUE(s.StepUntil([&] { return s.drive->playerBikeStatus == PlayerBikeStatus::Sit && bike.ai->vehicleStatus == VehicleStatus::Player; }, 6));
  Throttle(1);
  ASSERT_TRUE(s.StepUntil([&] { return bike.control->crash; }, 15)) << "speed " << bike.control->speed;
  Throttle(0);
  s.f.Step();
  EXPECT_FALSE(s.drive->inVehicle()) << "thrown off";
  EXPECT_EQ(s.hero->transform().parent(), nullptr);
  EXPECT_EQ(bike.ai->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_TRUE(s.ui->playerControls->activeSelf());
  for (const BikeWheelComponent& w : bike.control->wheelComponents()) EXPECT_FALSE(w.collider->enabled()) << "loose wheels";
  EXPECT_EQ(bike.control->bikeSetting.MainBody->localRotation(), Quaternion::identity);
  s.f.StepSeconds(1);
  EXPECT_TRUE(bike.control->crash) << "stays crashed while nobody rides it";
  bike.ai->vehicleStatus = VehicleStatus::Player;  // taken again
  s.f.StepSeconds(0.5f);
  EXPECT_FALSE(bike.control->crash);
  EXPECT_NEAR(bike.roll(), 0, 1) << "rolled upright";
  for (const BikeWheelComponent& w : bike.control->wheelComponents()) EXPECT_TRUE(w.collider->enabled());
}

// An NPC rider goes the same way: the crash hands it to the bike's entry component, which
// throws it off and asks it to get off.
TEST(BikeCrash, AnNpcRiderIsThrownOffByTheCrashToo) {
  DriveTestScene s;
  Entity* wall = s.f.Create("Wall");
  wall->transform().SetPosition({0, 2, 2});
  wall->AddComponent<BoxCollider>()->size = {20, 4, 2};
  Bike bike = SpawnBike({0, 0.05f, -2}, VehicleStatus::EmptyOn);
  ASSERT_TRUE(bike.control);
  auto* parts = bike.root->GetComponent<BikeComponents>();
  Entity* rider = World::Current().Instantiate(*TemplateLibrary::Get().Find("Pedestrian_A"), parts->sitPoint->position(),
                                               Quaternion::identity);
  auto* rd = rider->GetComponent<DriveVehicle>();
  rd->agentType = AgentType::NPC;
  rd->SeatOnBike(*parts);
  s.f.StepSeconds(0.5f);
  ASSERT_EQ(parts->driver.get(), &rider->transform());
  // Pushed at 81 on the speed scale; the riderless coasting brake leaves well over 40 at the wall.
  bike.body->SetVelocity({0, 0, 30});
  ASSERT_TRUE(s.StepUntil([&] { return bike.control->crash; }, 2));
  s.f.Step();
  EXPECT_FALSE(parts->driver);
  EXPECT_EQ(rider->transform().parent(), nullptr);
  EXPECT_TRUE(rd->drive) << "asked to get off";
}

// A gentle push against a wall (below the crash speed) leaves the rider on.
TEST(BikeCrash, ASlowBumpDoesNotCrash) {
  DriveTestScene s;
  Entity* wall = s.f.Create("Wall");
  wall->transform().SetPosition({0, 2, 3});
  wall->AddComponent<BoxCollider>()->size = {20, 4, 1};
  Bike bike = SpawnBike({0, 0.05f, 0});
  ASSERT_TRUE(bike.control);
  s.f.StepSeconds(0.5f);
  Throttle(0.3f);
  s.f.StepSeconds(3);
  Throttle(0);
  EXPECT_GT(bike.root->transform().position().z, 1.2f) << "reached the wall";
  EXPECT_FALSE(bike.control->crash);
  EXPECT_EQ(bike.ai->vehicleStatus, VehicleStatus::Player);
}

}  // namespace
