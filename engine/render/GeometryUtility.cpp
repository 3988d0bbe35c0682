/*
 * Box arithmetic for culling: TransformBounds can carry a box into the space of the planes that
 * TestPlanesAABB checks.
 */
#include "engine/render/GeometryUtility.h"

#include <cmath>

#include "engine/render/Camera.h"

namespace engine {

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Camera& camera) { return camera.frustumPlanes(); }

bool GeometryUtility::TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& b) {
  for (const Plane& p : planes) {
    const Vector3& n = p.normal;
    // r is the box's reach along the normal. For normal (1, 0, 0), distance 0 and x extent 3, a
    // centre at x = -2 gives 1 and passes, while -4 gives -1 and fails.
    const float r = b.extents.x * std::fabs(n.x) + b.extents.y * std::fabs(n.y) + b.extents.z * std::fabs(n.z);
    if (Vector3::Dot(n, b.center) + p.distance + r < 0) return false;
  }
  return true;
}

Bounds GeometryUtility::TransformBounds(const Bounds& b, const glm::mat4& m) {
  // The centre moves with the matrix; the extents are the absolute matrix times the extents.
  const glm::vec4 c = m * glm::vec4(b.center.x, b.center.y, b.center.z, 1.0f);
  Vector3 e;
  // glm indexes by column, then row. A quarter turn about z makes extents (1, 2, 3) into (2, 1,
  // 3).
  e.x = std::fabs(m[0][0]) * b.extents.x + std::fabs(m[1][0]) * b.extents.y + std::fabs(m[2][0]) * b.extents.z;
  e.y = std::fabs(m[0][1]) * b.extents.x + std::fabs(m[1][1]) * b.extents.y + std::fabs(m[2][1]) * b.extents.z;
  e.z = std::fabs(m[0][2]) * b.extents.x + std::fabs(m[1][2]) * b.extents.y + std::fabs(m[2][2]) * b.extents.z;
  Bounds out;
  out.center = {c.x, c.y, c.z};
  out.extents = e;
  return out;
}

}  // namespace engine
