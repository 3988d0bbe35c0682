#pragma once
// The built-in meshes, shared and created on first use. Sizes match the usual unit shapes:
//   Cube      1 x 1 x 1, centred
//   Sphere    diameter 1
//   Capsule   radius 0.5, height 2 along Y
//   Cylinder  radius 0.5, height 2 along Y
//   Plane     10 x 10 in XZ, facing +Y
//   Quad      1 x 1 in XY, facing −Z (towards a camera behind it looking along +Z)
//   Wheel     radius 0.5, width 1 along X (a cylinder lying on its side, axle = X)

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

enum class PrimitiveType { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5, Wheel = 6 };

class Primitives {
 public:
  static std::shared_ptr<Mesh> Get(PrimitiveType type);
  /// By name ("Cube", also "Box"); null when unknown.
  static std::shared_ptr<Mesh> Find(std::string_view name);
  static const char* Name(PrimitiveType type);
  static std::vector<std::string_view> Names();

  /// A coarser (or finer) sphere or capsule of the same size as the primitive, shared per
  /// tessellation: `segments` around the Y axis (at least 3), `rings` from pole to pole (even, at
  /// least 2). The built-in Sphere is Round(false, 20, 14), the Capsule Round(true, 16, 12).
  static std::shared_ptr<Mesh> Round(bool capsule, int segments, int rings);
};

}  // namespace engine
