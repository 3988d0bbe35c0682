#pragma once
// One point of a contact between two colliders, as seen by the receiving side.

#include "engine/core/Vector3.h"

namespace engine {

class Collider;

struct ContactPoint {
  Vector3 point = Vector3::zero;   // world, midway between the two surfaces
  Vector3 normal = Vector3::up;    // unit, pointing from the other collider towards this one
  float separation = 0.0f;         // metres, negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

}  // namespace engine
