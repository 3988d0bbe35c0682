#pragma once
// Marks static geometry as input of the navigation mesh: a box or a triangle mesh in the entity's
// local space, with an area. Area 0 blocks (a building: its sides stop agents and its top is not
// walkable); area 1 is the default walkable ground; areas 2..NavMesh::MaxArea are walkable with
// the cost set by NavMesh::SetAreaCost. Sources are read when the mesh is built (scene load or
// NavMeshBuilder::BuildNow); moving one later changes nothing until the next build.

#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

class NavMeshInput;

enum class NavMeshSourceShape {
  Box = 0,   // `center` and `size`
  Mesh = 1,  // `vertices` and `indices`
};

class NavMeshSource : public Component {
 public:
  int area = 1;                                      // 0 = blocks, 1 = walkable (default), 2..16 = walkable with that area's cost
  NavMeshSourceShape shape = NavMeshSourceShape::Box;  // which of the fields below describe the geometry
  Vector3 center = Vector3::zero;                    // m, local centre of the box
  Vector3 size = Vector3::one;                       // m, local size of the box (each ≥ 0)
  std::vector<Vector3> vertices;                     // m, local positions of the mesh's vertices
  std::vector<int> indices;                          // 3 per triangle; (a, b, c) faces where Cross(b - a, c - a) points

  static void Reflect(TypeBuilder<NavMeshSource>& t);

  /// Appends this source's triangles in world space. Bad data (an index out of range, an area
  /// out of range) is one error line naming the entity; the bad triangles are skipped.
  void AppendTo(NavMeshInput& input) const;

 protected:
  void OnEnable() override;
};

}  // namespace engine
