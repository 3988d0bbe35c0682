#pragma once
// A car's wheel settings: the meshes and driven axles, and the physics wheels' size.

#include "game/vehicles/ConnectWheel.h"
#include "game/vehicles/WheelSetting.h"

namespace game {

struct CarWheels {
  ConnectWheel wheels;
  WheelSetting setting;

  static void Reflect(engine::TypeBuilder<CarWheels>& t) {
    t.field("wheels", &CarWheels::wheels).field("setting", &CarWheels::setting);
  }
};

}  // namespace game
