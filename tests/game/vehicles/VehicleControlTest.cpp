// Car dynamics on a flat test road with the sedan template, driven by the player's test-mode
// controls: the gearbox (automatic and manual), the speed limits, the hand-brake drift, impact
// slip, the guarded divisions, and water.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "CarFixture.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// Records the car's gearbox and speed after every physics step (it runs after the car's own
// step: it is created later).
class GearProbe : public Component {
 public:
  struct Sample {
    int gear;
    float rpm, speed, accel;
  };
  VehicleControl* car = nullptr;
  std::vector<Sample> samples;

 protected:
  void FixedUpdate() override { samples.push_back({car->currentGear, car->motorRPM, car->speed, car->accelInput()}); }
};

class VehicleControlTest : public RoadTest {
 protected:
  Car Spawn(float z = -900, VehicleStatus status = VehicleStatus::Player) {
    Car c = SpawnCar("Car_Sedan", {0, 0.6f, z}, 0, status);
    f.StepSeconds(1);  // settle on the springs
    return c;
  }
  GearProbe* Probe(Car& c) {
    auto* p = c.root->AddComponent<GearProbe>();
    p->car = c.control;
    return p;
  }
};

TEST_F(VehicleControlTest, AutomaticBoxLeavesReverseOnThrottleAndShiftsUpAndDownAtItsThresholds) {
  Car car = Spawn();
  ASSERT_TRUE(car.control);
  EXPECT_EQ(car.control->currentGear, 0) << "the automatic box starts in reverse";
  EXPECT_FALSE(car.control->NeutralGear);
  GearProbe* probe = Probe(car);
  Throttle(1);
  f.StepSeconds(8);
  Throttle(0);
  f.StepSeconds(40);  // coasting against the rolling brake
  const CarSetting& s = car.control->carSetting;
  int ups = 0, downs = 0;
  ASSERT_FALSE(probe->samples.empty());
  EXPECT_EQ(probe->samples[0].gear, 1) << "the first step with throttle leaves reverse";
  EXPECT_LT(probe->samples[0].speed, 5);
  for (size_t i = 1; i < probe->samples.size(); ++i) {
    const GearProbe::Sample& a = probe->samples[i - 1];
    const GearProbe::Sample& b = probe->samples[i];
    if (b.gear == a.gear) continue;
    if (b.gear == a.gear + 1) {
      ++ups;
      EXPECT_GT(a.rpm, s.shiftUpRPM) << "up from " << a.gear;
      EXPECT_GT(b.speed, 10);
    } else if (b.gear == a.gear - 1) {
      ++downs;
      EXPECT_LT(a.rpm, s.shiftDownRPM) << "down from " << a.gear;
      EXPECT_GE(a.gear, 2) << "coasting never shifts into reverse";
    }
  }
  EXPECT_EQ(ups, 4) << "gears 1 to 5 under full throttle";
  EXPECT_GE(downs, 3);
  EXPECT_GE(car.control->currentGear, 1);
}

TEST_F(VehicleControlTest, BackOnTheThrottleBrakesAtSpeedAndSelectsReverseOnlyBelowFive) {
  Car car = Spawn();
  Throttle(1);
  for (int i = 0; i < 100 && car.control->speed < 20; ++i) f.Step();  // gear 1, well above speed 5
  ASSERT_EQ(car.control->currentGear, 1);
  ASSERT_GT(car.control->speed, 20);
  GearProbe* probe = Probe(car);
  Throttle(-1);
  f.StepSeconds(6);
  bool braked = false;
  for (size_t i = 1; i < probe->samples.size(); ++i) {
    const auto& a = probe->samples[i - 1];
    const auto& b = probe->samples[i];
    // b.speed is the speed the step that shifted saw.
    if (a.gear == 1 && b.gear == 0) {
      EXPECT_LT(b.speed, 5) << "reverse is selected only below speed 5";
    }
    if (a.gear == 1 && a.speed >= 5) braked = true;
  }
  EXPECT_TRUE(braked);
  EXPECT_EQ(car.control->currentGear, 0);
  EXPECT_LT(car.forwardSpeed(), -1) << "holding back now drives backwards";
  EXPECT_TRUE(car.control->Backward);
}

TEST_F(VehicleControlTest, ManualBoxRunsReverseNeutralFirstSecond) {
  Car car = Spawn();
  car.control->carSetting.automaticGear = false;
  car.control->NeutralGear = true;  // a manual car starts in neutral
  car.control->currentGear = 0;
  struct Step {
    bool up;
    int gear;
    bool neutral;
  };
  // From neutral: down to reverse, then up through neutral to 1 and 2.
  const Step steps[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}, {true, 2, false}, {false, 1, false},
                        {false, 0, true}, {false, 0, false}};
  for (const Step& s : steps) {
    f.StepSeconds(1.05f);  // past the shift lock
    if (s.up) car.control->ShiftUp();
    else car.control->ShiftDown();
    EXPECT_EQ(car.control->currentGear, s.gear) << (s.up ? "up" : "down");
    EXPECT_EQ(car.control->NeutralGear, s.neutral) << (s.up ? "up" : "down");
  }
  // Reverse is the bottom: a further down-shift changes nothing; a shift within the lock neither.
  f.StepSeconds(1.05f);
  car.control->ShiftDown();
  EXPECT_EQ(car.control->currentGear, 0);
  car.control->ShiftUp();
  car.control->ShiftUp();  // locked for 1 s after the first
  EXPECT_TRUE(car.control->NeutralGear);
  EXPECT_EQ(car.control->currentGear, 0);
}

TEST_F(VehicleControlTest, AtTheSpeedLimitDrivenWheelsGetNoTorqueAndABrake) {
  struct Case {
    int gear;
    float limit;  // speed units
  };
  for (const Case c : {Case{5, 220}, Case{0, 60}}) {
    Car car = Spawn(c.gear == 0 ? 900 : -900);
    Throttle(c.gear == 0 ? -1 : 1);
    f.StepSeconds(0.5f);  // the target engine speed builds up
    car.control->currentGear = c.gear;
    const float sign = c.gear == 0 ? -1.0f : 1.0f;
    // Just below the limit the wheels drive; at it they brake.
    const float step = Time::fixedDeltaTime();
    car.body->SetVelocity({0, 0, sign * (c.limit - 3) / VehicleControl::kSpeedFactor});
    f.Step(1, step);
    EXPECT_NE(car.wheel(0)->motorTorque, 0) << "gear " << c.gear;
    car.body->SetVelocity({0, 0, sign * (c.limit + 3) / VehicleControl::kSpeedFactor});
    f.Step(1, step);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(car.wheel(i)->motorTorque, 0) << "gear " << c.gear << " wheel " << i;
      EXPECT_EQ(car.wheel(i)->brakeTorque, 2000) << "gear " << c.gear << " wheel " << i;
    }
    World::Current().Destroy(car.root);
    f.Step();
  }
}

TEST_F(VehicleControlTest, HandBrakeWithThrottleSoftensTheTyresAndTheCarSlidesRound) {
  Car car = Spawn();
  Throttle(1);
  f.StepSeconds(3);
  ASSERT_GT(car.control->speed, 80);
  const float gripBefore = car.wheel(2)->sidewaysFriction.stiffness;
  const float yawBefore = car.root->transform().eulerAngles().y;
  Steer(1);
  HandBrake(true);
  float maxRearSlip = 0;
  for (int i = 0; i < 45; ++i) {
    f.Step();
    WheelHit hit;
    if (car.wheel(2)->GetGroundHit(hit)) maxRearSlip = std::max(maxRearSlip, std::abs(hit.sidewaysSlip));
  }
  EXPECT_GT(car.control->driftSlip(), 3) << "the drift slip climbs towards 5";
  EXPECT_LT(car.wheel(2)->sidewaysFriction.stiffness, gripBefore * 0.6f);
  EXPECT_EQ(car.wheel(2)->brakeTorque, car.control->carSetting.brakePower) << "rear wheels held";
  EXPECT_EQ(car.wheel(0)->motorTorque, 0) << "no drive under the hand brake";
  EXPECT_GT(maxRearSlip, 0.5f) << "the rear slides sideways";
  EXPECT_GT(std::abs(Mathf::DeltaAngle(yawBefore, car.root->transform().eulerAngles().y)), 45) << "and the car yaws";
  EXPECT_GT(car.root->transform().up().y, 0.9f) << "without rolling over";
}

TEST_F(VehicleControlTest, TheHandBrakeSlowsTheCarHardWithOrWithoutTheThrottle) {
  // The rear wheels lock and slide, and the car loses most of its speed, also in the power drift
  // (throttle held) where the soft tyres and the heavy front wheels' spin carried it on.
  struct Case {
    float throttle;
    float seconds;   // held this long
    float keptShare; // at most this share of the starting speed left
  };
  for (const Case& c : {Case{0, 3, 0.3f}, Case{1, 4, 0.55f}}) {
    Car car = Spawn();
    Throttle(1);
    for (int i = 0; i < 1000 && car.forwardSpeed() < 20; ++i) f.Step();
    const float start = car.forwardSpeed();
    ASSERT_GE(start, 20);
    Throttle(c.throttle);
    HandBrake(true);
    f.StepSeconds(c.seconds);
    EXPECT_LT(car.forwardSpeed(), start * c.keptShare) << "throttle " << c.throttle << " from " << start;
    EXPECT_EQ(car.wheel(2)->brakeTorque, car.control->carSetting.brakePower) << "rear wheels held";
    EXPECT_GT(car.root->transform().up().y, 0.9f) << "on its wheels";
    World::Current().Destroy(car.root);
    HandBrake(false);
    Throttle(0);
    f.Step();
  }
}

TEST_F(VehicleControlTest, ACrashSetsTheOtherCarsImpactSlipWhichDecaysByATenthPerStep) {
  Car parked = Spawn(0, VehicleStatus::EmptyOff);
  Car hitter = SpawnCar("Car_Sedan", {0, 0.6f, -14}, 0, VehicleStatus::Player);
  Throttle(1);
  const float step = Time::fixedDeltaTime();
  float impact = 0;
  for (int i = 0; i < 250 && impact == 0; ++i) {
    f.Step(1, step);
    impact = parked.control->impactSlip();
  }
  EXPECT_GT(impact, 5) << "about the impact speed";
  EXPECT_LE(impact, 10) << "at most 10";
  // The cars part (the hitter is taken away): the slip decays by 0.1 per physics step.
  Throttle(0);
  World::Current().Destroy(hitter.root);
  int steps = 0;
  while (parked.control->impactSlip() > 0 && steps < 200) {
    f.Step(1, step);
    ++steps;
  }
  EXPECT_NEAR(steps, impact / 0.1f, 2);
}

TEST_F(VehicleControlTest, BrakeLampsLightWhileStandingOrBrakingAndReverseLampsWhileBackingUp) {
  Car car = Spawn();
  auto lit = [](const std::vector<Ref<Light>>& lamps) {
    for (const auto& l : lamps)
      if (!l->enabled() || l->intensity != 8) return false;
    return true;
  };
  auto dark = [](const std::vector<Ref<Light>>& lamps) {
    for (const auto& l : lamps)
      if (l->enabled() || l->intensity != 0) return false;
    return true;
  };
  const CarLights& lamps = car.control->carLights;
  ASSERT_EQ(lamps.brakeLights.size(), 2u);
  EXPECT_TRUE(lit(lamps.brakeLights)) << "standing still";
  EXPECT_TRUE(dark(lamps.reverseLights));
  Throttle(1);
  f.StepSeconds(1);
  EXPECT_TRUE(dark(lamps.brakeLights)) << "driving off, 0.5 per step down to 0";
  Throttle(-1);
  f.Step(3);
  EXPECT_TRUE(lamps.brakeLights[0]->enabled()) << "braking";
  f.StepSeconds(4);  // stopped, into reverse, backing up
  ASSERT_EQ(car.control->currentGear, 0);
  ASSERT_GT(car.control->speed, 2);
  EXPECT_TRUE(lit(lamps.reverseLights));
  // A switched-off parked car keeps its lamps off.
  Car parked = SpawnCar("Car_Sedan", {6, 0.6f, -900}, 0, VehicleStatus::EmptyOff);
  f.StepSeconds(1);
  EXPECT_TRUE(dark(parked.control->carLights.brakeLights));
  EXPECT_TRUE(parked.control->carSounds.IdleEngine->mute) << "engine sounds muted while switched off";
}

TEST_F(VehicleControlTest, FirstStepAndDegenerateSettingsKeepTheWheelsFinite) {
  // The slips start at 0 and a car may be set up with no steering lock or equal shift and idle
  // engine speeds: nothing may turn into inf or NaN.
  Car car = SpawnCar("Car_Sedan", {0, 0.6f, 0}, 0, VehicleStatus::Player);
  car.control->carSetting.maxSteerAngle = 0;
  car.control->carSetting.shiftUpRPM = car.control->carSetting.idleRPM;
  Steer(1);
  Throttle(1);
  f.Step();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(car.wheel(i)->forwardFriction.stiffness)) << i;
    EXPECT_TRUE(std::isfinite(car.wheel(i)->sidewaysFriction.stiffness)) << i;
    EXPECT_TRUE(std::isfinite(car.wheel(i)->steerAngle)) << i;
  }
  EXPECT_FLOAT_EQ(car.control->carSounds.IdleEngine->pitch, 0.6f);
  f.StepSeconds(2);
  EXPECT_TRUE(std::isfinite(car.body->velocity().magnitude()));
  EXPECT_GT(car.forwardSpeed(), 1);
}

TEST_F(VehicleControlTest, OnlyThePlayersCarRestartsTheLevelInWater) {
  // A scene with a build index (so it can be reloaded) and a water trigger across the road.
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "vehicle_water_scene.json";
  std::ofstream(file) << R"({"entities": [
    {"name": "Road", "tag": "street", "transform": {"position": [0, -0.5, 0], "scale": [40, 1, 200]}, "components": [{"type": "BoxCollider"}]},
    {"name": "Water", "tag": "Water", "transform": {"position": [0, 0, 20], "scale": [40, 4, 10]}, "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]}]})";
  SceneManager& scenes = World::Current().scenes();
  scenes.SetBuildList({{"Water", std::filesystem::relative(file, ContentRoot()).string()}});
  ASSERT_TRUE(scenes.LoadScene(0));
  for (VehicleStatus status : {VehicleStatus::AI, VehicleStatus::EmptyOn, VehicleStatus::EmptyOff, VehicleStatus::Player}) {
    Car car = SpawnCar("Car_Sedan", {0, 0.6f, 20}, 0, status);  // dropped into the water
    Ref<Entity> alive = car.root;
    f.StepSeconds(0.5f);
    if (status == VehicleStatus::Player) {
      EXPECT_FALSE(alive) << "the reload replaced the scene";
      EXPECT_TRUE(World::Current().Find("Water"));
    } else {
      ASSERT_TRUE(alive) << "status " << static_cast<int>(status) << " must not restart the level";
      World::Current().Destroy(car.root);
      f.Step();
    }
  }
}

}  // namespace

namespace {

// Records the rear right wheel mesh after every physics step (created after the car, so it
// runs after the car's own step).
class WheelMeshProbe : public Component {
 public:
  VehicleControl* car = nullptr;
  std::vector<Quaternion> rotations;
  std::vector<float> heights;

 protected:
  void FixedUpdate() override {
    const Transform& mesh = *car->wheelComponents()[2].wheel;
    rotations.push_back(mesh.localRotation());
    heights.push_back(mesh.localPosition().y);
  }
};

// One drive of the sedan (off, a hand-brake drift, braking to a stop) with a detail focus that
// follows the car, either on it or 300 m beside it; the same controls each time.
struct FarRun {
  std::vector<Vector3> positions;
  std::vector<Quaternion> meshRotations;  // rear right wheel mesh, every physics step
  std::vector<float> meshHeights;
  int64_t marks = 0;
  size_t smokes = 0;
  bool makersEnabledAtEnd = false, makersEnabledWhenNear = false;
  float speed = 0, rpm = 0;
  int gear = 0;
  std::vector<float> lamps;
};

FarRun DriveWithFocus(float focusOffset) {
  RegisterEverything();
  Input::Reset();
  FarRun out;
  {
    engine::test::SceneFixture f;
    MakeRoad(f, {0, 0, 0}, {400, 1, 2000});
    Entity* marksEntity = f.Create("Skidmarks");
    marksEntity->AddComponent<MeshFilter>();
    marksEntity->AddComponent<MeshRenderer>();
    auto* marks = marksEntity->AddComponent<Skidmarks>();
    Entity* focus = f.Create("Focus");
    focus->AddComponent<DetailFocus>();
    Car car = SpawnCar("Car_Sedan", {0, 0.6f, -900});
    auto* probe = car.root->AddComponent<WheelMeshProbe>();
    probe->car = car.control;
    auto step = [&](int frames) {
      for (int i = 0; i < frames; ++i) {
        focus->transform().SetPosition(car.root->transform().position() + Vector3{focusOffset, 0, 0});
        f.Step();
        out.positions.push_back(car.root->transform().position());
      }
    };
    step(30);
    Throttle(1);
    step(90);
    Steer(1);
    HandBrake(true);
    step(45);
    Steer(0);
    HandBrake(false);
    Throttle(-1);
    step(60);
    Throttle(0);
    step(60);
    out.marks = marks->numMarksAdded();
    for (auto* a : car.root->GetComponentsInChildren<AudioSource>(true)) out.smokes += a->entity().name == "WheelParticle";
    out.makersEnabledAtEnd = true;
    for (auto* m : car.root->GetComponentsInChildren<WheelSkidmarks>(true)) out.makersEnabledAtEnd &= m->enabled();
    out.speed = car.control->speed;
    out.rpm = car.control->motorRPM;
    out.gear = car.control->currentGear;
    out.meshRotations = probe->rotations;
    out.meshHeights = probe->heights;
    for (const auto& l : car.control->carLights.brakeLights) out.lamps.push_back(l->enabled() ? l->intensity : -1);
    focusOffset = 0;  // the focus comes to the car
    step(1);
    out.makersEnabledWhenNear = true;
    for (auto* m : car.root->GetComponentsInChildren<WheelSkidmarks>(true)) out.makersEnabledWhenNear &= m->enabled();
  }
  Input::Reset();
  return out;
}

}  // namespace

TEST(VehicleControlFar, AFarCarDrivesStepForStepAsANearOneButLeavesNoSmokeOrMarksAndKeepsItsWheelsAndLampsUp) {
  const FarRun nearRun = DriveWithFocus(0);
  const FarRun farRun = DriveWithFocus(300);
  // The dynamics are the same, step for step.
  ASSERT_EQ(farRun.positions.size(), nearRun.positions.size());
  for (size_t i = 0; i < nearRun.positions.size(); ++i)
    ASSERT_EQ(farRun.positions[i], nearRun.positions[i]) << "step " << i;
  EXPECT_EQ(farRun.speed, nearRun.speed);
  EXPECT_EQ(farRun.rpm, nearRun.rpm);
  EXPECT_EQ(farRun.gear, nearRun.gear);
  // What only the player would see or hear: smoke and marks near, none far.
  EXPECT_GT(nearRun.marks, 20);
  EXPECT_GT(nearRun.smokes, 0u);
  EXPECT_TRUE(nearRun.makersEnabledAtEnd);
  EXPECT_EQ(farRun.marks, 0);
  EXPECT_EQ(farRun.smokes, 0u);
  EXPECT_FALSE(farRun.makersEnabledAtEnd);
  EXPECT_TRUE(farRun.makersEnabledWhenNear) << "back near a focus, the wheels mark the road again";
  // The far wheel mesh is moved on every fourth step only, and then to where the near one is.
  ASSERT_EQ(farRun.meshRotations.size(), nearRun.meshRotations.size());
  size_t moves = 0;
  for (size_t i = 1; i < nearRun.meshRotations.size(); ++i) {
    if (farRun.meshRotations[i - 1] == farRun.meshRotations[i] && farRun.meshHeights[i - 1] == farRun.meshHeights[i])
      continue;
    ++moves;
    EXPECT_LT(Quaternion::Angle(farRun.meshRotations[i], nearRun.meshRotations[i]), 0.01f) << "step " << i;
    EXPECT_NEAR(farRun.meshHeights[i], nearRun.meshHeights[i], 0.001f) << "step " << i;
  }
  EXPECT_GT(moves, nearRun.meshRotations.size() / 5);
  EXPECT_LE(moves, nearRun.meshRotations.size() / 4 + 1);
  // The brake lamps, lit while standing, as near.
  EXPECT_EQ(farRun.lamps, nearRun.lamps);
  EXPECT_EQ(nearRun.lamps, (std::vector<float>{8, 8}));
}
