#pragma once
// The whole navigation mesh as a triangle list in our frame.

#include <vector>

#include "engine/core/Vector3.h"

namespace engine {

struct NavMeshTriangulation {
  std::vector<Vector3> vertices;  // world space, metres; a vertex shared by polygons appears once
  std::vector<int> indices;       // 3 per triangle, wound so that Cross(b - a, c - a) points up
  std::vector<int> areas;         // the area of each triangle (1..NavMesh::MaxArea)
};

}  // namespace engine
