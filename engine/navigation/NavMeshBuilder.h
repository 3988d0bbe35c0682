#pragma once
// Builds the navigation mesh of the loaded scenes from their NavMeshSource components: a tiled
// Recast build (tiles in parallel), or the cached result of an earlier build of the same input.
// The NavigationSystem calls it when a scene has loaded; tests and tools call BuildNow().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/NavCarveVolume.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshInput.h"

namespace engine {

class NavMeshData;

/// What the last build did.
struct NavMeshBuildReport {
  bool ok = false;          // a mesh is in use (built or loaded)
  bool fromCache = false;   // loaded from the cache: no tile was built
  int tiles = 0;            // non-empty tiles
  int polygons = 0;         // polygons over all tiles
  int triangles = 0;        // input triangles
  int threads = 0;          // threads that built tiles (0 when loaded)
  double seconds = 0;       // s, wall time of the gather, build or load and install
  uint64_t inputHash = 0;   // cache key
  std::string cacheFile;    // the cache file read or written ("" when the cache was not used)
};

class NavMeshBuilder {
 public:
  /// World-space triangles of every enabled NavMeshSource on an active entity of the loaded scenes.
  static NavMeshInput GatherSources();
  /// Gathers the sources and builds (or loads from the cache) and installs the mesh in the
  /// world's NavigationSystem, with its `buildSettings`. Without sources the mesh is cleared.
  static NavMeshBuildReport BuildNow();
  static NavMeshBuildReport BuildNow(const NavMeshBuildSettings& settings, bool useCache = true);
  /// Same from a given input (the bench and tools build without entities).
  static NavMeshBuildReport BuildAndInstall(NavMeshInput input, const NavMeshBuildSettings& settings, bool useCache);

  /// Builds every tile; null (logged) on failure. Does not touch the world or the cache.
  static std::unique_ptr<NavMeshData> Build(NavMeshInput input, const NavMeshBuildSettings& settings,
                                            NavMeshBuildReport& report);
  /// Rebuilds one tile of a built mesh with some volumes carved out; `out` empty = no walkable area.
  static bool BuildTile(const NavMeshData& data, int tx, int tz, const std::vector<NavCarveVolume>& carves,
                        std::vector<unsigned char>& out);
  /// Indices (z * tilesX + x) of the tiles whose build area (tile plus border) meets a box given
  /// in Recast's frame.
  static void TilesTouching(const NavMeshData& data, const float* boundsMin, const float* boundsMax,
                            std::vector<int>& out);
};

}  // namespace engine
