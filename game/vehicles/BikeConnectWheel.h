#pragma once
// The two wheel meshes of a bike and the axle transforms that carry them up and down with the
// suspension.

#include "engine/core/Reflect.h"

namespace game {

struct BikeConnectWheel {
  engine::Ref<engine::Transform> wheelFront;  // wheel meshes, set per bike
  engine::Ref<engine::Transform> wheelBack;
  engine::Ref<engine::Transform> AxleFront;   // suspension transforms carrying the meshes, set per bike
  engine::Ref<engine::Transform> AxleBack;

  static void Reflect(engine::TypeBuilder<BikeConnectWheel>& t) {
    t.field("wheelFront", &BikeConnectWheel::wheelFront)
        .field("wheelBack", &BikeConnectWheel::wheelBack)
        .field("AxleFront", &BikeConnectWheel::AxleFront)
        .field("AxleBack", &BikeConnectWheel::AxleBack);
  }
};

}  // namespace game
