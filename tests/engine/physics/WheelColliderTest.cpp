// Wheel colliders on a 1,500 kg four-wheel test car: suspension equilibrium, standing still on
// flat ground and on a braked slope, driving, sliding with soft tyres, braking, ground hits.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/WheelHit.h"

using namespace engine;
using namespace engine::test;

namespace {
float ForwardSpeed(const TestCar& car) { return Vector3::Dot(car.body->velocity(), car.body->transform().forward()); }
}  // namespace

TEST(WheelCollider, CarSettlesAtTheSuspensionEquilibriumAndStaysStill) {
  SceneFixture f;
  MakeGround(f);
  TestCar car = MakeCar(f, {0, 0.8f, 0});
  f.StepSeconds(3);
  for (auto* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), w->suspensionSpring.targetPosition, 0.02f);
    EXPECT_NEAR(w->sprungMass(), 375.0f, 1.0f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 375.0f * 9.81f, 40.0f);
    EXPECT_EQ(hit.collider->entity().name, "Ground");
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
  }
  // Body height: wheel top 0.3 m above the root, wheel centre 0.125 m below it, radius 0.35 m.
  const Vector3 rest = car.body->position();
  EXPECT_NEAR(rest.y, 0.35f + 0.125f - 0.3f, 0.01f);
  // No creep and no jitter from here on; the car falls asleep.
  float maxSpeed = 0;
  for (int i = 0; i < 150; ++i) {
    f.Step();
    maxSpeed = std::max(maxSpeed, car.body->velocity().magnitude());
  }
  EXPECT_LT(Vector3::Distance(car.body->position(), rest), 1e-3f);
  EXPECT_LT(maxSpeed, 0.02f);
  EXPECT_TRUE(car.body->IsSleeping());
  for (auto* w : car.wheels) EXPECT_NEAR(w->rpm(), 0.0f, 0.5f);
}

TEST(WheelCollider, BrakedCarHoldsOnATenDegreeSlope) {
  SceneFixture f;
  MakeGround(f, 10.0f);  // downhill towards +z
  const Quaternion tilt = Quaternion::Euler(10, 0, 0);
  TestCar car = MakeCar(f, tilt * Vector3{0, 0.5f, 0}, tilt);
  car.SetBrake(3000);
  f.StepSeconds(2);
  const Vector3 settled = car.body->position();
  f.StepSeconds(6);
  EXPECT_LT(Vector3::Distance(car.body->position(), settled), 0.01f);
  EXPECT_TRUE(car.body->IsSleeping());
  // Releasing the brakes wakes it and it rolls downhill.
  car.SetBrake(0);
  f.StepSeconds(2);
  EXPECT_GT(ForwardSpeed(car), 1.0f);
}

TEST(WheelCollider, MotorTorqueAcceleratesAndRpmFollowsTheWheelSpeed) {
  SceneFixture f;
  MakeGround(f);
  TestCar car = MakeCar(f, {0, 0.5f, 0});
  f.StepSeconds(1);
  car.SetMotor(300);  // 4 × 300 N·m at 0.35 m: about 2.3 m/s² for 1,500 kg
  f.StepSeconds(3);
  const float speed = ForwardSpeed(car);
  EXPECT_NEAR(speed, 3 * 4 * 300 / 0.35f / 1500.0f, 1.5f);
  for (auto* w : car.wheels) {
    const float surface = w->rpm() / 60.0f * 2 * Mathf::PI * w->radius;
    EXPECT_NEAR(surface, speed, speed * 0.05f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_LT(hit.forwardSlip, 0.0f);  // driven wheels turn a little faster than the ground
    EXPECT_GT(hit.forwardSlip, -0.2f);
  }
  EXPECT_LT(std::abs(car.body->velocity().x), 0.05f);  // straight on
}

TEST(WheelCollider, SteeringTurnsRightAndSoftSidewaysGripSlides) {
  // The same turn at 10 m/s (6 degrees of lock: about 0.4 g) with normal and with soft
  // sideways tyres; slips are read once the turn is steady.
  struct Result {
    float yawDegrees = 0, maxSlip = 0;
  };
  auto turn = [](float sidewaysStiffness) {
    Result r;
    SceneFixture f;
    MakeGround(f);
    TestCar car = MakeCar(f, {0, 0.5f, -30});
    for (auto* w : car.wheels) w->sidewaysFriction.stiffness = sidewaysStiffness;
    f.StepSeconds(1);
    car.body->SetVelocity({0, 0, 10});
    f.Step();
    car.SetSteer(6);
    for (int i = 0; i < 30; ++i) {
      f.Step();
      if (i < 20) continue;
      for (auto* w : car.wheels) {
        WheelHit hit;
        if (w->GetGroundHit(hit)) r.maxSlip = std::max(r.maxSlip, std::abs(hit.sidewaysSlip));
      }
    }
    r.yawDegrees = car.body->transform().eulerAngles().y;
    if (r.yawDegrees > 180) r.yawDegrees -= 360;
    return r;
  };
  const Result grip = turn(1.0f), soft = turn(0.2f);
  EXPECT_GT(grip.yawDegrees, 12.0f);  // positive steer turns right
  EXPECT_LT(grip.maxSlip, 0.12f);     // gripping: on the rising part of the curve (0.4 g of 1 g)
  EXPECT_LT(soft.yawDegrees, grip.yawDegrees * 0.6f);
  EXPECT_GT(soft.maxSlip, grip.maxSlip * 1.5f);  // the soft tyres slide wide
}

TEST(WheelCollider, BrakingFollowsTheTyreCurve) {
  // From 20 m/s: a brake that does not lock the wheels stops the car at the rate its torque
  // gives; a full brake locks them and the car slides on the asymptote grip (0.5 g with the
  // default curve).
  auto stop = [](float brake) {
    SceneFixture f;
    MakeGround(f);
    TestCar car = MakeCar(f, {0, 0.5f, -45});
    f.StepSeconds(1);
    car.body->SetVelocity({0, 0, 20});
    f.StepSeconds(0.2f);  // the wheels pick up the speed
    const float start = car.body->position().z;
    const float speed = car.body->velocity().z;
    car.SetBrake(brake);
    f.StepSeconds(6);
    EXPECT_LT(car.body->velocity().magnitude(), 0.05f);
    EXPECT_LT(std::abs(car.body->position().x), 0.2f);
    return (car.body->position().z - start) * (20 * 20) / (speed * speed);
  };
  const float held = stop(700);  // below the locking torque even on the unloaded rear wheels
  const float locked = stop(8000);
  EXPECT_NEAR(held, 20 * 20 / (2 * 4 * 700 / 0.35f / 1500.0f), 3.0f);  // brake-limited
  EXPECT_NEAR(locked, 20 * 20 / (2 * 9.81f * 0.5f), 4.0f);
}

TEST(WheelCollider, AWheelInTheAirReportsNoGroundAndSpinsFreely) {
  SceneFixture f;
  TestCar car = MakeCar(f, {0, 50, 0});
  car.wheels[0]->motorTorque = 50;
  f.Step();
  for (auto* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    WheelHit hit;
    hit.sidewaysSlip = 123;
    EXPECT_FALSE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.sidewaysSlip, 123);  // untouched
    EXPECT_EQ(w->compression(), 0.0f);
  }
  f.StepSeconds(0.5f);
  EXPECT_GT(car.wheels[0]->rpm(), 10.0f);
  EXPECT_NEAR(car.wheels[1]->rpm(), 0.0f, 1e-3f);
  Vector3 p;
  Quaternion q;
  car.wheels[1]->GetWorldPose(p, q);
  EXPECT_NEAR(p.y, car.wheels[1]->transform().position().y - car.wheels[1]->suspensionDistance, 1e-3f);
}

TEST(WheelCollider, DefaultsAreTheDocumentedOnes) {
  WheelCollider w;
  EXPECT_EQ(w.radius, 0.5f);
  EXPECT_EQ(w.mass, 20.0f);
  EXPECT_EQ(w.suspensionDistance, 0.3f);
  EXPECT_EQ(w.suspensionSpring.targetPosition, 0.5f);
  EXPECT_EQ(w.forwardFriction.extremumValue, 1.0f);
  EXPECT_EQ(w.sidewaysFriction.extremumValue, 1.0f);
  EXPECT_EQ(w.sidewaysFriction.asymptoteValue, 0.75f);
  EXPECT_EQ(w.wheelDampingRate, 0.25f);
  EXPECT_EQ(w.forceAppPointDistance, 0.0f);
}

TEST(WheelFrictionCurve, RisesToTheExtremumThenMovesToTheAsymptote) {
  WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
  EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(-0.4f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.6f), 0.75f);
  EXPECT_FLOAT_EQ(c.Evaluate(5.0f), 0.5f);
  EXPECT_FLOAT_EQ(c.GripAt(0.1f), 2.0f);  // static grip at the peak, times stiffness
  EXPECT_FLOAT_EQ(c.GripAt(5.0f), 1.0f);
}

TEST(WheelCollider, VehicleStyleCurvesDriveDriftAndStayUpright) {
  // The city cars' settings: stiff rising curves (asymptote values in the thousands), stiffness
  // rewritten every step, the sideways extremum read back and rescaled, a low centre of mass,
  // heavy wheels and large torques. The car must accelerate, drift under the hand brake and
  // neither flip nor blow up.
  SceneFixture f;
  MakeGround(f);
  MakeStaticBox(f, "Far", {0, -0.5f, 150}, {300, 1, 200});  // more road ahead
  TestCar car = MakeCar(f, {0, 1.0f, -40});
  car.body->mass = 1200;
  for (auto* w : car.wheels) {
    // The body's origin sits at the wheel centres, as the city car templates have it.
    Vector3 p = w->transform().localPosition();
    w->transform().SetLocalPosition({p.x, 0.0f, p.z});
    w->radius = 0.4f;
    w->mass = 1000;
    w->suspensionDistance = 0.2f;
    w->suspensionSpring.spring = 25000;
    w->suspensionSpring.damper = 1500;
    w->forwardFriction.asymptoteValue = 5000;
    w->forwardFriction.extremumSlip = 2;
    w->forwardFriction.asymptoteSlip = 20;
    w->sidewaysFriction.asymptoteValue = 7500;
    w->sidewaysFriction.asymptoteSlip = 2;
  }
  float slip = 1.5f, steer = 0;
  bool handBrake = false;
  float maxRearSlip = 0, minUp = 1, maxSpin = 0;
  auto step = [&](float throttle) {
    car.body->SetCenterOfMass({0, -0.8f, 0});
    const float speed = car.body->velocity().magnitude() * 2.7f;
    for (int i = 0; i < 4; ++i) {
      WheelCollider* w = car.wheels[i];
      const bool rear = i >= 2;
      if (handBrake && rear) {
        slip = Mathf::Lerp(slip, 5, throttle * 0.01f);
        w->brakeTorque = 8000;
      } else {
        slip = Mathf::Lerp(slip, 1.5f, 0.02f);
        w->brakeTorque = 0;
      }
      w->forwardFriction.stiffness = 2.0f / slip;
      w->sidewaysFriction.stiffness = 2.0f / slip;
      w->sidewaysFriction.extremumSlip = Mathf::Abs(steer) + 0.3f;
      w->sidewaysFriction.extremumValue = Mathf::Clamp(w->sidewaysFriction.extremumValue * speed / 50, 1.0f, 3.0f);
      w->motorTorque = (handBrake && rear) ? 0 : 120 * 4.5f * throttle + 0.9f * w->motorTorque;
      if (i < 2) w->steerAngle = steer * 25 / Mathf::Clamp(speed / 25, 1.0f, 25.0f);
      WheelHit hit;
      if (rear && w->GetGroundHit(hit)) maxRearSlip = std::max(maxRearSlip, std::abs(hit.sidewaysSlip));
    }
    f.Step(1, 0.02f);
    const Vector3 v = car.body->velocity();
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    minUp = std::min(minUp, car.body->transform().up().y);
    maxSpin = std::max(maxSpin, car.body->angularVelocity().magnitude());
  };
  for (int i = 0; i < 150; ++i) step(1.0f);  // 3 s flat out
  const float cruise = car.body->velocity().magnitude();
  EXPECT_GT(cruise, 10.0f);
  EXPECT_LT(cruise, 50.0f);
  EXPECT_LT(maxRearSlip, 0.5f);  // straight on: no skids
  steer = 1;
  handBrake = true;
  for (int i = 0; i < 60; ++i) step(1.0f);  // hand-brake turn
  EXPECT_GT(maxRearSlip, 0.5f);             // the rear slides: skid marks and smoke
  steer = 0;
  handBrake = false;
  for (int i = 0; i < 150; ++i) step(0.0f);
  EXPECT_GT(minUp, 0.98f);   // never rolled over or hopped
  EXPECT_LT(maxSpin, 3.0f);  // rad/s: no explosion
}
