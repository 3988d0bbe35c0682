#pragma once
// Result of a ray or sphere cast.

#include "engine/core/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
  Vector3 point = Vector3::zero;    // world; for sphere casts the contact point on the surface
  Vector3 normal = Vector3::zero;   // surface normal facing the caster
  float distance = 0.0f;            // metres from the origin along the direction
  Collider* collider = nullptr;     // the collider hit
  Rigidbody* rigidbody = nullptr;   // its attached body, or null
  /// The attached body's transform, or the collider's own when it has no body.
  Transform* transform = nullptr;
};

}  // namespace engine
