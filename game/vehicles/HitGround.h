#pragma once
// One ground surface a car's tyres can roll on, found by the tag of the collider touched.

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"

namespace game {

struct HitGround {
  std::string tag = "street";                         // collider tag of the surface
  bool grounded = false;                              // tyre effects show whenever the car moves on it
  engine::AssetRef<engine::AudioClip> brakeSound;     // skidding
  engine::AssetRef<engine::AudioClip> groundSound;    // rolling
  engine::Color brakeColor = engine::Color::white;    // tint of the tyre particles

  static void Reflect(engine::TypeBuilder<HitGround>& t) {
    t.field("tag", &HitGround::tag)
        .field("grounded", &HitGround::grounded)
        .field("brakeSound", &HitGround::brakeSound)
        .field("groundSound", &HitGround::groundSound)
        .field("brakeColor", &HitGround::brakeColor);
  }
};

}  // namespace game
