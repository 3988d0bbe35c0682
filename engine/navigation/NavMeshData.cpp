/*
 * Owns the Detour mesh and its query, and puts tiles in or takes them out by grid cell. Init must
 * succeed before any other method that touches the mesh. Each tile change drops the cached bounds
 * and takes a new revision from a counter shared by all meshes.
 */
#include "engine/navigation/NavMeshData.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
// dtPolyRef is 32 bits here: salt (at least 10 bits) + tile bits + polygon bits.
constexpr int kTileAndPolyBits = 22;
constexpr int kQueryNodes = 8192;  // A* node pool: long enough for paths across a city

// Smallest number of bits with 2^bits >= v: 100 gives 7, 128 gives 7, 1 gives 0.
int CeilLog2(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}
}  // namespace

namespace {
uint64_t g_lastRevision = 0;
}

NavMeshData::NavMeshData() : revision_(++g_lastRevision) {}

// The query goes first because it refers to the mesh; both calls accept null, as when Init never
// ran.
NavMeshData::~NavMeshData() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

bool NavMeshData::Init(const float* origin, float tileWorldSize, int tilesX, int tilesZ) {
  // 10 x 10 tiles need 7 bits, which leaves 15, or 32768 polygons per tile. The minimum of 8
  // polygon bits allows up to 14 tile bits, so 16384 tiles.
  const int tileBits = CeilLog2(static_cast<unsigned>(tilesX * tilesZ));
  const int polyBits = kTileAndPolyBits - tileBits;
  if (polyBits < 8) {
    Log::Error("navmesh: " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
               " tiles leave too few polygon bits; raise tileSize");
    return false;
  }
  std::memcpy(origin_, origin, sizeof(origin_));
  tileWorldSize_ = tileWorldSize;
  tilesX_ = tilesX;
  tilesZ_ = tilesZ;
  maxPolysPerTile_ = 1 << polyBits;

  dtNavMeshParams params{};
  std::memcpy(params.orig, origin, sizeof(params.orig));
  params.tileWidth = tileWorldSize;
  params.tileHeight = tileWorldSize;
  params.maxTiles = tilesX * tilesZ;
  params.maxPolys = maxPolysPerTile_;
  mesh_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  if (!mesh_ || !query_ || dtStatusFailed(mesh_->init(&params))) {
    Log::Error("navmesh: could not create the tile mesh");
    return false;
  }
  if (dtStatusFailed(query_->init(mesh_, kQueryNodes))) {
    Log::Error("navmesh: could not create the mesh query");
    return false;
  }
  return true;
}

// The old tile is removed first, so it is gone even when the new data is refused. Empty bytes just
// leave the cell without a tile and count as success.
bool NavMeshData::SetTile(int x, int z, const std::vector<unsigned char>& bytes) {
  RemoveTile(x, z);
  bounds_.valid = false;
  revision_ = ++g_lastRevision;
  if (bytes.empty()) return true;
  // DT_TILE_FREE_DATA makes the mesh free this block with Detour's allocator, so it must come from
  // dtAlloc. When addTile fails, ownership stays here.
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
  std::memcpy(copy, bytes.data(), bytes.size());
  const dtStatus st = mesh_->addTile(copy, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA, 0, nullptr);
  if (dtStatusFailed(st)) {
    dtFree(copy);
    Log::Error("navmesh: tile (" + std::to_string(x) + ", " + std::to_string(z) + ") was refused by the mesh");
    return false;
  }
  return true;
}

void NavMeshData::RemoveTile(int x, int z) {
  bounds_.valid = false;
  revision_ = ++g_lastRevision;
  const dtTileRef ref = mesh_->getTileRefAt(x, z, 0);
  if (ref) mesh_->removeTile(ref, nullptr, nullptr);
}

int NavMeshData::polyCount() const {
  int n = 0;
  const dtNavMesh* m = mesh_;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    // Unused tile slots have no header.
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

}  // namespace engine
