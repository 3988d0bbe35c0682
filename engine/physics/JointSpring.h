#pragma once
// Spring settings of a wheel suspension (and of spring-driven joints).

#include "engine/core/Reflect.h"

namespace engine {

struct JointSpring {
  float spring = 35000.0f;      // N/m, ≥ 0
  float damper = 4500.0f;       // N·s/m, ≥ 0
  float targetPosition = 0.5f;  // rest point of a wheel along its travel: 0 = fully extended, 1 = fully compressed

  static void Reflect(TypeBuilder<JointSpring>& t) {
    t.field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition);
  }
};

}  // namespace engine
