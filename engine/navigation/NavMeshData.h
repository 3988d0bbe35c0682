#pragma once
// A built navigation mesh at run time: the Detour tile mesh, a query object over it, the tiles as
// built (for the cache and for restoring carved tiles) and the input they were built from (for
// rebuilding tiles under carving obstacles). Owned by the NavigationSystem.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshInput.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

/// One tile's Detour data, as dtCreateNavMeshData made it.
struct NavMeshTileBlob {
  int x = 0;
  int z = 0;
  std::vector<unsigned char> bytes;
};

class NavMeshData {
 public:
  NavMeshData();
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  /// Creates the empty tile grid: origin in Recast's frame, tile side in metres. False (logged)
  /// when the grid and the polygons per tile do not fit a 32-bit polygon reference.
  bool Init(const float* origin, float tileWorldSize, int tilesX, int tilesZ);
  /// Puts a tile's data into the mesh (replacing the tile at that cell); the bytes are copied.
  bool SetTile(int x, int z, const std::vector<unsigned char>& bytes);
  /// Takes the tile at a grid cell out of the mesh (no-op when there is none).
  void RemoveTile(int x, int z);

  dtNavMesh* mesh() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }

  const float* origin() const { return origin_; }
  float tileWorldSize() const { return tileWorldSize_; }
  int tilesX() const { return tilesX_; }
  int tilesZ() const { return tilesZ_; }
  int maxPolysPerTile() const { return maxPolysPerTile_; }
  int polyCount() const;

  NavMeshBuildSettings settings;        // what the tiles were built with (validated)
  uint64_t inputHash = 0;               // cache key of input + settings
  NavMeshInput input;                   // build input, kept for rebuilding carved tiles
  std::vector<NavMeshTileBlob> tiles;   // every non-empty tile as built or loaded

  /// The box of the mesh's vertices (NavMesh::CalculateBounds), kept until a tile goes in or out.
  struct BoundsCache {
    bool valid = false;
    bool empty = true;  // no vertex: no box
    Vector3 min, max;
  };
  BoundsCache& boundsCache() { return bounds_; }
  /// Changes whenever a tile goes in or out; unique across meshes (a new mesh never repeats an
  /// old one's value), so caches of query results can tell they are stale.
  uint64_t revision() const { return revision_; }

 private:
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  float origin_[3] = {0, 0, 0};
  float tileWorldSize_ = 0;
  int tilesX_ = 0;
  int tilesZ_ = 0;
  int maxPolysPerTile_ = 0;
  BoundsCache bounds_;
  uint64_t revision_;
};

}  // namespace engine
