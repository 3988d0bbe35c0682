#pragma once
// The on-disk cache of built navigation meshes. One file per input: <dir>/<hash>.navmesh, where the
// hash covers the input triangles, their areas and the build settings. The directory is
// $SKYREACH_CACHE_DIR/navmesh, else $XDG_CACHE_HOME/skyreach/navmesh, else ~/.cache/skyreach/navmesh;
// with none of these set there is no cache (Directory and PathFor are empty, the builder builds
// every time and says so once).
//
// File layout (little-endian, this machine's float format):
//   "SKYNAVMS" · u32 format version · u32 Detour data version · u64 input hash ·
//   f32 origin[3] · f32 tile side · i32 tiles x · i32 tiles z · u32 tile count ·
//   per tile: i32 x · i32 z · u32 size · bytes · and last a u64 checksum of everything before it.
// A file that fails any check is ignored (the caller rebuilds and overwrites it).

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class NavMeshData;

class NavMeshCache {
 public:
  /// The cache folder; empty when there is none (no SKYREACH_CACHE_DIR, XDG_CACHE_HOME or HOME).
  static std::string Directory();
  /// The file for an input hash; empty when there is no cache folder.
  static std::string PathFor(uint64_t inputHash);
  /// Writes the mesh's tiles atomically (temporary file, then rename). False (logged) on failure.
  static bool Save(const NavMeshData& data, const std::string& path);
  /// Reads a cached mesh into `data` (tiles, grid, mesh). Returns false with `why` set when the
  /// file is missing (`why` empty) or unusable (`why` says what was wrong).
  static bool Load(const std::string& path, uint64_t expectedHash, NavMeshData& data, std::string& why);
};

}  // namespace engine
