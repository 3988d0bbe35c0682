#pragma once
// A half-line from an origin along a unit direction (camera rays, physics queries).

#include "engine/core/Vector3.h"

namespace engine {

struct Ray {
  Vector3 origin = Vector3::zero;        // metres
  Vector3 direction = Vector3::forward;  // unit length (zero when built from a zero vector)

  Ray() = default;
  /// The direction is normalised here.
  Ray(Vector3 rayOrigin, Vector3 rayDirection) : origin(rayOrigin), direction(rayDirection.normalized()) {}
  /// The point `distance` metres along the ray.
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
