#pragma once
// View-volume tests: the planes of a camera and whether a box touches them.

#include <array>

#include <glm/mat4x4.hpp>

#include "engine/core/Bounds.h"
#include "engine/render/Plane.h"

namespace engine {

class Camera;

class GeometryUtility {
 public:
  /// Left, right, bottom, top, near and far planes of the camera's view, normals inwards.
  static std::array<Plane, 6> CalculateFrustumPlanes(const Camera& camera);
  /// True when the box is inside or touches every plane's inner side (a conservative test: boxes
  /// near a corner of the volume may pass while outside).
  static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
  /// The axis-aligned box around `bounds` carried by the affine matrix `m`.
  static Bounds TransformBounds(const Bounds& bounds, const glm::mat4& m);
  /// Grows every side of the box by amount / 2.
  static void Expand(Bounds& bounds, float amount) { bounds.extents += Vector3{amount, amount, amount} * 0.5f; }
};

}  // namespace engine
