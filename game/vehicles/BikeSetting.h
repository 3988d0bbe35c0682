#pragma once
// The tuning of a bike: engine, gearbox, brakes, suspension, lean and wheelie.

#include <vector>

#include "engine/core/Reflect.h"
#include "game/vehicles/HitGround.h"

namespace game {

struct BikeSetting {
  bool showNormalGizmos = false;                     // editor-only debug drawing
  std::vector<HitGround> hitGround;                  // ground surfaces, set per bike
  engine::Ref<engine::Transform> MainBody;           // visible body that leans and lifts, set per bike
  engine::Ref<engine::Transform> bikeSteer;          // handlebar, set per bike
  float maxWheelie = 40;                             // degrees, largest wheelie angle
  float speedWheelie = 30;                           // degrees/s of wheelie at speed 50
  float slipBrake = 3;                               // slip target of the hand brake
  float springs = 35000;                             // N/m, suspension spring
  float dampers = 4000;                              // N·s/m, suspension damper
  float bikePower = 120;                             // N·m, engine torque without boost
  float shiftPower = 150;                            // N·m, engine torque while boosting
  float brakePower = 8000;                           // N·m, brake torque
  engine::Vector3 shiftCentre{0, -0.6f, 0};          // m, local centre of mass
  float maxSteerAngle = 30;                          // degrees of front-wheel lock; also the speed divisor of the lock
  float maxTurn = 1.5f;                              // lean per degree of handlebar
  float shiftDownRPM = 1500;                         // rpm
  float shiftUpRPM = 4000;                           // rpm
  float idleRPM = 700;                               // rpm
  float stiffness = 1.0f;                            // base tyre stiffness
  bool automaticGear = true;                         // automatic gearbox
  std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // ratios, index 0 = reverse
  float LimitBackwardSpeed = 60;                     // speed units (m/s × 2.7)
  float LimitForwardSpeed = 220;                     // speed units (m/s × 2.7)

  static void Reflect(engine::TypeBuilder<BikeSetting>& t) {
    t.field("showNormalGizmos", &BikeSetting::showNormalGizmos)
        .field("hitGround", &BikeSetting::hitGround)
        .field("MainBody", &BikeSetting::MainBody)
        .field("bikeSteer", &BikeSetting::bikeSteer)
        .field("maxWheelie", &BikeSetting::maxWheelie)
        .field("speedWheelie", &BikeSetting::speedWheelie)
        .field("slipBrake", &BikeSetting::slipBrake)
        .field("springs", &BikeSetting::springs)
        .field("dampers", &BikeSetting::dampers)
        .field("bikePower", &BikeSetting::bikePower)
        .field("shiftPower", &BikeSetting::shiftPower)
        .field("brakePower", &BikeSetting::brakePower)
        .field("shiftCentre", &BikeSetting::shiftCentre)
        .field("maxSteerAngle", &BikeSetting::maxSteerAngle)
        .field("maxTurn", &BikeSetting::maxTurn)
        .field("shiftDownRPM", &BikeSetting::shiftDownRPM)
        .field("shiftUpRPM", &BikeSetting::shiftUpRPM)
        .field("idleRPM", &BikeSetting::idleRPM)
        .field("stiffness", &BikeSetting::stiffness)
        .field("automaticGear", &BikeSetting::automaticGear)
        .field("gears", &BikeSetting::gears)
        .field("LimitBackwardSpeed", &BikeSetting::LimitBackwardSpeed)
        .field("LimitForwardSpeed", &BikeSetting::LimitForwardSpeed);
  }
};

}  // namespace game
