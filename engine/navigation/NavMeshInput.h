#pragma once
// The build input of a navigation mesh: world-space triangles, each with an area. Triangles are
// given in our frame and stored in Recast's frame (see RecastFrame.h), so the builder and the
// cache key see one representation.
//
// Winding: a triangle (a, b, c) faces the side that Cross(b - a, c - a) points to; only upward
// faces of a walkable area become walkable (their slope is tested against agentMaxSlope). Both
// sides block agents whatever the winding.

#include <cstdint>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/navigation/NavCarveVolume.h"
#include "engine/navigation/NavMeshBuildSettings.h"

namespace engine {

class NavMeshInput {
 public:
  /// Adds one triangle; area 0 blocks and is never walkable, 1..NavMesh::MaxArea are walkable
  /// (other values block).
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area);
  /// Adds the 12 outward-facing triangles of an axis-aligned box given by its centre and size,
  /// and marks the box solid.
  void AddBox(Vector3 center, Vector3 size, int area);
  /// Marks the inside of a box (its 8 corners, any order) as solid: no floor inside it is walkable
  /// (a closed box made of triangles alone is hollow, and its inside floor would be walkable).
  /// Its top surface stays walkable when its area is.
  void AddSolid(const Vector3 (&corners)[8]);
  void Clear();

  int triangleCount() const { return static_cast<int>(areas_.size()); }
  bool empty() const { return areas_.empty(); }
  /// Bounds in Recast's frame (min x,y,z then max x,y,z); zeros when empty.
  void RecastBounds(float* bmin, float* bmax) const;
  /// Key of the built mesh: every triangle, area and build setting (except buildThreads).
  uint64_t Hash(const NavMeshBuildSettings& settings) const;

  // Recast-frame arrays for the builder: 3 floats per vertex, 3 vertex indices per triangle.
  const std::vector<float>& recastVertices() const { return verts_; }
  const std::vector<int>& recastTriangles() const { return tris_; }
  const std::vector<unsigned char>& areas() const { return areas_; }
  const std::vector<NavCarveVolume>& solids() const { return solids_; }

 private:
  std::vector<float> verts_;
  std::vector<int> tris_;
  std::vector<unsigned char> areas_;
  std::vector<NavCarveVolume> solids_;
};

}  // namespace engine
