#pragma once
// The brake lamps of a bike (a bike has no reverse lamps).

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/render/Light.h"

namespace game {

struct BikeLights {
  std::vector<engine::Ref<engine::Light>> brakeLights;  // lit while braking or standing

  static void Reflect(engine::TypeBuilder<BikeLights>& t) { t.field("brakeLights", &BikeLights::brakeLights); }
};

}  // namespace game
