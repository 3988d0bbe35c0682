#pragma once
// Size, mass and suspension travel of a car's physics wheels.

#include "engine/core/Reflect.h"

namespace game {

struct WheelSetting {
  float Radius = 0.4f;     // m
  float Weight = 1000.0f;  // kg, the wheel mass (its spin inertia)
  float Distance = 0.2f;   // m, suspension travel

  static void Reflect(engine::TypeBuilder<WheelSetting>& t) {
    t.field("Radius", &WheelSetting::Radius).field("Weight", &WheelSetting::Weight).field("Distance", &WheelSetting::Distance);
  }
};

}  // namespace game
