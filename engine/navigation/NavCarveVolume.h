#pragma once
// A volume whose floor cells are made unwalkable in a tile build, in Recast's frame: the inside of
// a solid box source, or a carving NavMeshObstacle. It is marked before the walkable area is
// eroded, so agents also keep their radius away from it.

namespace engine {

struct NavCarveVolume {
  enum class Kind { Prism, Cylinder };
  Kind kind = Kind::Prism;
  float verts[8 * 3] = {};  // Prism: footprint corners (x, y, z; y unused), convex, in order around
  int vertCount = 0;        // Prism: corners used (3..8)
  float minY = 0;           // m, floors from this height...
  float maxY = 0;           // m, ...up to this one become unwalkable
  bool keepTop = false;     // solids: floors within 1.5 cells below maxY (the top surface) stay
  float center[3] = {};     // Cylinder: centre of the bottom disc
  float radius = 0;         // Cylinder: m
  float boundsMin[3] = {};  // bounds of the volume, for finding the tiles it touches
  float boundsMax[3] = {};
};

}  // namespace engine
