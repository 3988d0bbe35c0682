#pragma once
// The brake and reverse lamps of a car.

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/render/Light.h"

namespace game {

struct CarLights {
  std::vector<engine::Ref<engine::Light>> brakeLights;    // lit while braking or standing
  std::vector<engine::Ref<engine::Light>> reverseLights;  // lit while reversing

  static void Reflect(engine::TypeBuilder<CarLights>& t) {
    t.field("brakeLights", &CarLights::brakeLights).field("reverseLights", &CarLights::reverseLights);
  }
};

}  // namespace game
