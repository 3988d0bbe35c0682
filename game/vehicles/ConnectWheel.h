#pragma once
// The four wheel meshes of a car and which axles are driven.

#include "engine/core/Reflect.h"

namespace game {

struct ConnectWheel {
  bool frontWheelDrive = true;                // front wheels receive motor torque
  engine::Ref<engine::Transform> frontRight;  // wheel meshes, set per car
  engine::Ref<engine::Transform> frontLeft;
  bool backWheelDrive = true;                 // rear wheels receive motor torque
  engine::Ref<engine::Transform> backRight;
  engine::Ref<engine::Transform> backLeft;

  static void Reflect(engine::TypeBuilder<ConnectWheel>& t) {
    t.field("frontWheelDrive", &ConnectWheel::frontWheelDrive)
        .field("frontRight", &ConnectWheel::frontRight)
        .field("frontLeft", &ConnectWheel::frontLeft)
        .field("backWheelDrive", &ConnectWheel::backWheelDrive)
        .field("backRight", &ConnectWheel::backRight)
        .field("backLeft", &ConnectWheel::backLeft);
  }
};

}  // namespace game
