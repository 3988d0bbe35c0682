#pragma once
// What the vehicle camera shows while a vehicle is driven: the chase distances and the fixed
// view points the camera switch cycles through.

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

struct CameraViewSetting {
  std::vector<engine::Ref<engine::Transform>> cameraViews;  // fixed view points, in switch order
  float distance = 5.0f;                                    // m behind the vehicle; default 5
  float height = 1.0f;                                      // m, look-at point above the vehicle; default 1
  float Angle = 20.0f;                                      // degrees added to the vehicle's pitch; default 20

  static void Reflect(engine::TypeBuilder<CameraViewSetting>& t) {
    t.field("cameraViews", &CameraViewSetting::cameraViews)
        .field("distance", &CameraViewSetting::distance)
        .field("height", &CameraViewSetting::height)
        .field("Angle", &CameraViewSetting::Angle);
  }
};

}  // namespace game
