#pragma once
// A car's engine, gearbox, brake, steering and suspension settings.

#include <vector>

#include "engine/core/Reflect.h"
#include "game/vehicles/HitGround.h"

namespace game {

struct CarSetting {
  bool showNormalGizmos = false;             // editor-only debug drawing
  engine::Ref<engine::Transform> carSteer;   // steering-wheel mesh, turned with the steering input
  std::vector<HitGround> hitGround;          // ground surfaces by tag
  float springs = 25000;                     // N/m, suspension spring of every wheel
  float dampers = 1500;                      // N·s/m, suspension damper of every wheel
  float carPower = 120;                      // N·m, engine torque without boost
  float shiftPower = 150;                    // N·m, engine torque while boosting
  float brakePower = 8000;                   // N·m, brake torque per braked wheel
  engine::Vector3 shiftCentre{0, -0.8f, 0};  // m, centre of mass of the body (local)
  float maxSteerAngle = 25;                  // degrees of front-wheel lock; divisor of the speed-dependent lock
  float shiftDownRPM = 1500;                 // rpm, automatic down-shift threshold
  float shiftUpRPM = 2500;                   // rpm, automatic up-shift threshold
  float idleRPM = 500;                       // rpm, idle engine speed
  float stiffness = 2.0f;                    // base stiffness of both friction curves
  bool automaticGear = true;                 // automatic or manual gearbox
  std::vector<float> gears{-10, 9, 6, 4.5f, 3, 2.5f};  // gear ratios; index 0 is reverse
  float LimitBackwardSpeed = 60;             // speed units: no drive torque at or above in reverse
  float LimitForwardSpeed = 220;             // speed units: no drive torque at or above in forward gears

  static void Reflect(engine::TypeBuilder<CarSetting>& t) {
    t.field("showNormalGizmos", &CarSetting::showNormalGizmos)
        .field("carSteer", &CarSetting::carSteer)
        .field("hitGround", &CarSetting::hitGround)
        .field("springs", &CarSetting::springs)
        .field("dampers", &CarSetting::dampers)
        .field("carPower", &CarSetting::carPower)
        .field("shiftPower", &CarSetting::shiftPower)
        .field("brakePower", &CarSetting::brakePower)
        .field("shiftCentre", &CarSetting::shiftCentre)
        .field("maxSteerAngle", &CarSetting::maxSteerAngle)
        .field("shiftDownRPM", &CarSetting::shiftDownRPM)
        .field("shiftUpRPM", &CarSetting::shiftUpRPM)
        .field("idleRPM", &CarSetting::idleRPM)
        .field("stiffness", &CarSetting::stiffness)
        .field("automaticGear", &CarSetting::automaticGear)
        .field("gears", &CarSetting::gears)
        .field("LimitBackwardSpeed", &CarSetting::LimitBackwardSpeed)
        .field("LimitForwardSpeed", &CarSetting::LimitForwardSpeed);
  }
};

}  // namespace game
