#pragma once
// Queries on the navigation mesh of the current world (built by NavMeshBuilder). Positions are in
// our frame, metres. Without a mesh every query fails (false, empty results).
//
// Areas: 0 is not walkable (it never appears on the mesh), 1 is the default walkable area,
// 2..MaxArea are walkable areas with their own cost. Area masks have one bit per walkable area:
// area a is bit a - 1, so the mask 1 selects the default walkable area and AllAreas (-1) selects
// every area. AreaMask(a) gives the bit.

#include "engine/navigation/NavMeshHit.h"
#include "engine/navigation/NavMeshPath.h"
#include "engine/navigation/NavMeshTriangulation.h"

namespace engine {

class NavMesh {
 public:
  static constexpr int AllAreas = -1;
  static constexpr int NotWalkable = 0;
  static constexpr int Walkable = 1;
  static constexpr int MaxArea = 16;

  /// The mask bit of a walkable area (1 << (area - 1)); 0 for area 0 or an area out of range.
  static int AreaMask(int area);
  /// True while a mesh is in use.
  static bool HasMesh();

  /// The nearest point of the mesh (of an area in `areaMask`) within `maxDistance` metres of
  /// `sourcePosition`, measured in 3-D. On success `hit` holds the point, the distance, the area's
  /// mask bit and hit = true. When nothing lies within range it returns false and `hit` reads
  /// position (inf, inf, inf), distance inf, mask 0, hit false.
  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  /// A path from near `sourcePosition` to near `targetPosition` (each must lie within 1 m
  /// horizontally and 2 m vertically of the mesh). True when a path (complete or partial) was found.
  static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
  /// Traces a straight line over the mesh surface from `sourcePosition` (which is first put on the
  /// mesh) towards `targetPosition`. Returns true when the line is stopped by a mesh edge before
  /// the target: `hit` then holds the stopping point, the edge normal and the distance. Returns
  /// false when it reaches the target (`hit.position` = the target on the mesh, hit = false).
  /// A source off the mesh stops at once: true, hit at the source, distance 0.
  static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask);
  /// Every polygon of the mesh as triangles.
  static NavMeshTriangulation CalculateTriangulation();
  /// The box around every vertex of CalculateTriangulation (the same corners), without building
  /// it: computed once and kept until a tile of the mesh changes (carving, a new mesh). False
  /// (and the corners untouched) without a mesh or with an empty one.
  static bool CalculateBounds(Vector3& min, Vector3& max);
  /// A point of the mesh, uniform over its area (engine Random draws). False without a mesh.
  static bool RandomPoint(Vector3& result, int areaMask = AllAreas);
  /// A mesh point within `radius` metres (horizontally) of the mesh point nearest to `center`,
  /// reached over the mesh from there. False when `center` is not within `radius` of the mesh.
  static bool RandomPointInRadius(Vector3 center, float radius, Vector3& result, int areaMask = AllAreas);

  /// Cost per metre of walking an area (area 1..MaxArea, default 1; at least 1).
  static void SetAreaCost(int area, float cost);
  static float GetAreaCost(int area);
};

}  // namespace engine
