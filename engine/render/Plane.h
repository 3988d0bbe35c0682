#pragma once
// A plane n·p + distance = 0 with unit normal n; points with a positive side value lie in front.

#include "engine/core/Vector3.h"

namespace engine {

struct Plane {
  Vector3 normal = Vector3::up;  // unit length
  float distance = 0;            // m, signed offset along the normal

  Plane() = default;
  Plane(Vector3 n, float d) : normal(n), distance(d) {}
  /// The plane through `point` facing `n`.
  Plane(Vector3 n, Vector3 point) : normal(n.normalized()), distance(-Vector3::Dot(n.normalized(), point)) {}
  float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
  Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
};

}  // namespace engine
