#pragma once
// A bike's wheels: the meshes and axles, and the size, mass and travel of its physics wheels.

#include "engine/core/Reflect.h"
#include "game/vehicles/BikeConnectWheel.h"
#include "game/vehicles/WheelSetting.h"

namespace game {

struct BikeWheels {
  BikeConnectWheel wheels;                  // meshes and axles
  WheelSetting setting{0.3f, 1000.0f, 0.2f};  // Radius 0.3 m, Weight 1000 kg, Distance 0.2 m

  static void Reflect(engine::TypeBuilder<BikeWheels>& t) {
    t.field("wheels", &BikeWheels::wheels).field("setting", &BikeWheels::setting);
  }
};

}  // namespace game
