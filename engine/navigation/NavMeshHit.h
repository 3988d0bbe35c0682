#pragma once
// Result of a navigation-mesh point query or mesh raycast.

#include "engine/core/Mathf.h"
#include "engine/core/Vector3.h"

namespace engine {

struct NavMeshHit {
  /// The point found; (inf, inf, inf) when nothing was found.
  Vector3 position{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
  /// Raycast: the normal of the mesh edge that stopped the ray (zero when none). Point queries: up.
  Vector3 normal = Vector3::zero;
  /// m, from the query point to `position` (raycast: along the ray); inf when nothing was found.
  float distance = Mathf::Infinity;
  /// Area mask bit of the polygon at `position` (see NavMesh::AreaMask); 0 when none.
  int mask = 0;
  /// True when a point was found (point queries) or the ray was stopped (raycast).
  bool hit = false;
};

}  // namespace engine
