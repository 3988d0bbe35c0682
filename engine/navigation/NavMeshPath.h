#pragma once
// A path over the navigation mesh as the corners of a string pulled along the polygons.

#include <vector>

#include "engine/core/Vector3.h"

namespace engine {

enum class NavMeshPathStatus {
  PathComplete = 0,  // the corners lead from the start to the target
  PathPartial = 1,   // the target cannot be reached: the corners lead to the nearest reachable point
  PathInvalid = 2,   // no path (start or target not near the mesh, or no mesh)
};

struct NavMeshPath {
  std::vector<Vector3> corners;  // start first, then each turn, then the end (world space, metres)
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
  /// m, the sum of the corner-to-corner distances.
  float length() const {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i) sum += (corners[i] - corners[i - 1]).magnitude();
    return sum;
  }
};

}  // namespace engine
