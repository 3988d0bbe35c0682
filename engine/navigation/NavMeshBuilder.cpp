/*
 * Turns the scene's navigation sources into a tiled Detour mesh and hands it to the navigation
 * system. A full build gathers the input, hashes it together with the validated settings, tries
 * the cache under that hash and otherwise bins the triangles by tile and runs the Recast pipeline
 * on worker threads. The finished tiles are then added on the calling thread, the mesh is saved if
 * caching is on, and it is installed. A single tile can also be rebuilt with extra carve volumes,
 * from the input and settings kept in the mesh data. Both routes share the same tile pipeline and
 * border width, which must agree for neighbouring tiles to fit together.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

namespace {

constexpr int kMaxVertsPerPoly = 6;

/// Recast reports through a context; this one keeps the first error for our log line.
class TileContext : public rcContext {
 public:
  TileContext() : rcContext(true) {}
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    // The message is copied by its length, and later errors are dropped because the first is the
    // nearest to the cause.
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<size_t>(len));
  }
};

/// The walkable area of a triangle: its source area when it faces up no steeper than the slope limit.
unsigned char WalkableArea(const float* verts, const int* tri, unsigned char sourceArea, float cosSlope) {
  if (sourceArea == RC_NULL_AREA) return RC_NULL_AREA;
  const float* a = verts + tri[0] * 3;
  const float* b = verts + tri[1] * 3;
  const float* c = verts + tri[2] * 3;
  const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // The cross product of two edges gives the normal, so the winding decides which side is up. The
  // sign of y is kept: a triangle facing down has a negative y and is not walkable.
  const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A triangle without area has no normal, and dividing by its length would give NaN.
  if (len <= 0) return RC_NULL_AREA;
  // Compares cosines, so a larger value means flatter ground. With a 45 degree limit cosSlope is
  // about 0.707: level ground gives 1 and passes, a 60 degree slope gives 0.5 and does not.
  return n[1] / len > cosSlope ? sourceArea : RC_NULL_AREA;
}

struct TileGeometry {
  std::vector<int> tris;             // 3 vertex indices per triangle
  std::vector<unsigned char> areas;  // walkable area per triangle
};

// Converts the settings from metres to whole cells and places the tile's box in the world. Height
// and radius round up and climb rounds down, so rounding never lets an agent through where it
// would not fit. With the defaults, 1.8 m of height is 9 cells, 0.4 m of climb is 2 and 0.4 m of
// radius is 2 (1.33 rounded up).
rcConfig TileConfig(const NavMeshData& data, int tx, int tz, const float* boundsMin, const float* boundsMax) {
  const NavMeshBuildSettings& s = data.settings;
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxSimplificationError;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.tileSize = static_cast<int>(std::lround(data.tileWorldSize() / s.cellSize));
  // The border lets erosion and region building see the geometry beyond the tile's edge, so that
  // neighbours agree along it. With a radius of 2 cells it is 5, and a tile of 64 cells is
  // voxelised 74 wide. BorderWorld repeats this sum in metres, so change both together.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance;
  cfg.detailSampleMaxError = s.detailSampleMaxError;
  const float tw = data.tileWorldSize();
  const float border = static_cast<float>(cfg.borderSize) * s.cellSize;
  cfg.bmin[0] = data.origin()[0] + static_cast<float>(tx) * tw - border;
  // On a multiple of the cell height, so that surfaces at such heights (the ground at 0) fall on
  // cell boundaries and come out exactly after the one-cell correction below.
  cfg.bmin[1] = std::floor(boundsMin[1] / s.cellHeight) * s.cellHeight - s.cellHeight;
  cfg.bmin[2] = data.origin()[2] + static_cast<float>(tz) * tw - border;
  cfg.bmax[0] = data.origin()[0] + static_cast<float>(tx + 1) * tw + border;
  cfg.bmax[1] = boundsMax[1];
  cfg.bmax[2] = data.origin()[2] + static_cast<float>(tz + 1) * tw + border;
  return cfg;
}

/// The Recast pipeline for one tile. Returns false (with `error`) on a library failure; an empty
/// `out` with true means the tile has no walkable area.
bool BuildTileData(const NavMeshData& data, int tx, int tz, const TileGeometry& geom,
                   const std::vector<NavCarveVolume>& carves, std::vector<unsigned char>& out, std::string& error) {
  // Cleared first, so after a failure or an early return the caller finds no bytes from an earlier
  // build.
  out.clear();
  if (geom.areas.empty()) return true;
  float bmin[3], bmax[3];
  data.input.RecastBounds(bmin, bmax);
  const rcConfig cfg = TileConfig(data, tx, tz, bmin, bmax);
  TileContext ctx;
  const std::vector<float>& verts = data.input.recastVertices();
  const int nverts = static_cast<int>(verts.size() / 3);

  // Frees whatever has been allocated so far on every way out of the function, including the early
  // returns; pointers still null are harmless to the Recast free functions.
  struct Owned {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Owned() {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
    }
  } o;
  // Returns false so that a step can report and leave in one statement. The error reads as the
  // step's name, followed by Recast's first message if there was one.
  auto fail = [&](const char* step) {
    error = std::string(step) + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
    return false;
  };

  o.solid = rcAllocHeightfield();
  if (!o.solid || !rcCreateHeightfield(&ctx, *o.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, geom.tris.data(), geom.areas.data(),
                            static_cast<int>(geom.areas.size()), *o.solid, cfg.walkableClimb))
    return fail("rasterise");
  // The order matters: the first filter makes low obstacles walkable again, and the next two take
  // walkability away at ledges and under low ceilings, so they have the last word.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *o.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *o.solid);

  o.chf = rcAllocCompactHeightfield();
  if (!o.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.solid, *o.chf))
    return fail("compact heightfield");
  // The voxel columns are no longer needed once compacted, so their memory goes back early. The
  // pointer must be cleared or the destructor would free it a second time.
  rcFreeHeightField(o.solid);
  o.solid = nullptr;
  // Solid insides and carved holes, before erosion so that agents keep their radius from them too.
  auto mark = [&](const NavCarveVolume& v) {
    // Compared with the tile's box including its border: a volume just outside the tile still has
    // to erode the ground inside it.
    if (v.boundsMax[0] < cfg.bmin[0] || v.boundsMin[0] > cfg.bmax[0] || v.boundsMax[2] < cfg.bmin[2] ||
        v.boundsMin[2] > cfg.bmax[2])
      return;
    // With keepTop the marking ends one and a half cells below the top, so the surface on top
    // stays walkable. For a top at 2.0 m and cells of 0.2 m it ends at 1.7 m.
    const float top = v.keepTop ? v.maxY - 1.5f * cfg.ch : v.maxY;
    // A volume thinner than that margin has nothing left to mark: from 0 to 0.2 m with cells of
    // 0.2 m, top would be -0.1.
    if (top < v.minY) return;
    if (v.kind == NavCarveVolume::Kind::Prism)
      rcMarkConvexPolyArea(&ctx, v.verts, v.vertCount, v.minY, top, RC_NULL_AREA, *o.chf);
    else
      rcMarkCylinderArea(&ctx, v.center, v.radius, top - v.minY, RC_NULL_AREA, *o.chf);
  };
  // Marking only ever clears cells, so the order of solids and carves does not change the result.
  for (const NavCarveVolume& v : data.input.solids()) mark(v);
  for (const NavCarveVolume& v : carves) mark(v);
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *o.chf)) return fail("erode");
  // The regions are grown from this distance field, so it has to be built after the last change to
  // the walkable cells and before rcBuildRegions.
  if (!rcBuildDistanceField(&ctx, *o.chf)) return fail("distance field");
  if (!rcBuildRegions(&ctx, *o.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

  o.cset = rcAllocContourSet();
  if (!o.cset || !rcBuildContours(&ctx, *o.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *o.cset))
    return fail("contours");
  // Nothing walkable survived the carving and erosion. That is a valid empty tile, not an error.
  if (o.cset->nconts == 0) return true;
  o.pmesh = rcAllocPolyMesh();
  if (!o.pmesh || !rcBuildPolyMesh(&ctx, *o.cset, cfg.maxVertsPerPoly, *o.pmesh)) return fail("polygon mesh");
  o.dmesh = rcAllocPolyMeshDetail();
  if (!o.dmesh || !rcBuildPolyMeshDetail(&ctx, *o.pmesh, *o.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *o.dmesh))
    return fail("detail mesh");
  if (o.pmesh->npolys == 0) return true;
  // A surface lying on a cell boundary is voxelised one cell high (a span is at least one cell
  // tall), so the mesh comes out one cell above it; the detail mesh adds one more cell. Put both
  // back: the mesh then lies on such surfaces and at most one cell below others.
  for (int i = 0; i < o.pmesh->nverts; ++i)
    if (o.pmesh->verts[i * 3 + 1] > 0) o.pmesh->verts[i * 3 + 1] -= 1;
  // Polygon heights are unsigned whole cells, so the loop above takes off 1 and leaves 0 alone,
  // which would wrap to 65535. Detail heights are floats in metres, hence cfg.ch here.
  for (int i = 0; i < o.dmesh->nverts; ++i) o.dmesh->verts[i * 3 + 1] -= 2 * cfg.ch;
  if (o.pmesh->nverts >= 0xffff) return fail("too many vertices in one tile (lower tileSize)");
  if (o.pmesh->npolys > data.maxPolysPerTile()) return fail("too many polygons in one tile (lower tileSize)");

  // Flags carry the area as a mask bit (area a -> bit a - 1) so that queries filter by area mask.
  for (int i = 0; i < o.pmesh->npolys; ++i) {
    const unsigned char a = o.pmesh->areas[i];
    // Area 1 gives flag 1 and area 3 gives flag 4. The flags hold 16 bits, so only areas 1 to 16
    // have a bit of their own; a polygon with flags 0 is passed over by Detour's standard filter.
    o.pmesh->flags[i] = a == RC_NULL_AREA ? 0 : static_cast<unsigned short>(1u << (a - 1));
  }
  const NavMeshBuildSettings& s = data.settings;
  dtNavMeshCreateParams p{};
  p.verts = o.pmesh->verts;
  p.vertCount = o.pmesh->nverts;
  p.polys = o.pmesh->polys;
  p.polyAreas = o.pmesh->areas;
  p.polyFlags = o.pmesh->flags;
  p.polyCount = o.pmesh->npolys;
  p.nvp = o.pmesh->nvp;
  p.detailMeshes = o.dmesh->meshes;
  p.detailVerts = o.dmesh->verts;
  p.detailVertsCount = o.dmesh->nverts;
  p.detailTris = o.dmesh->tris;
  p.detailTriCount = o.dmesh->ntris;
  // Detour takes the agent's sizes in metres, so these are the settings themselves and not the
  // rounded cell counts in cfg.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tx;
  // Detour calls the second grid axis y; here it runs along world z.
  p.tileY = tz;
  p.tileLayer = 0;
  // Taken from the polygon mesh because Recast has already removed the border from its bounds.
  // Those in cfg still include it and would shift the tile.
  rcVcopy(p.bmin, o.pmesh->bmin);
  rcVcopy(p.bmax, o.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navSize = 0;
  if (!dtCreateNavMeshData(&p, &navData, &navSize)) return fail("Detour tile data");
  // Detour allocated the buffer, so it has to go back through dtFree; the caller gets a copy of
  // its own.
  out.assign(navData, navData + navSize);
  dtFree(navData);
  return true;
}

/// Tile range [lo, hi] touched by an x/z interval, clamped to the grid.
void TileRange(const NavMeshData& data, float lo, float hi, int axis, float border, int& first, int& last) {
  const float tw = data.tileWorldSize();
  const int count = axis == 0 ? data.tilesX() : data.tilesZ();
  // With tiles of 19.2 m, a border of 1.5 m and the origin at 0, the interval 18 to 20 becomes
  // 16.5 to 21.5 and touches tiles 0 and 1. An interval wholly outside the grid ends with first
  // above last, so the callers' loops do not run.
  first = std::max(0, static_cast<int>(std::floor((lo - border - data.origin()[axis]) / tw)));
  last = std::min(count - 1, static_cast<int>(std::floor((hi + border - data.origin()[axis]) / tw)));
}

float BorderWorld(const NavMeshBuildSettings& s) {
  // Must match cfg.borderSize in TileConfig. Were it smaller, triangles inside a tile's border
  // would be missed and its edge would be built from incomplete geometry. The defaults give 5
  // cells, or 1.5 m.
  return static_cast<float>(static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3) * s.cellSize;
}

/// Every triangle of the input, binned into the tiles its bounds (grown by the tile border) touch.
std::vector<TileGeometry> BinTriangles(const NavMeshData& data) {
  // One bin per tile, row by row: tile (x, z) is at z * tilesX + x, the numbering that Build and
  // TilesTouching use as well.
  std::vector<TileGeometry> bins(static_cast<size_t>(data.tilesX() * data.tilesZ()));
  const std::vector<float>& v = data.input.recastVertices();
  const std::vector<int>& tris = data.input.recastTriangles();
  const std::vector<unsigned char>& areas = data.input.areas();
  const float cosSlope = std::cos(data.settings.agentMaxSlope * 3.14159265f / 180.0f);
  const float border = BorderWorld(data.settings);
  for (size_t t = 0; t < areas.size(); ++t) {
    const int* tri = &tris[t * 3];
    float mn[3], mx[3];
    for (int k = 0; k < 3; ++k) mn[k] = mx[k] = v[static_cast<size_t>(tri[0] * 3 + k)];
    for (int c = 1; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(mn[k], v[static_cast<size_t>(tri[c] * 3 + k)]);
        mx[k] = std::max(mx[k], v[static_cast<size_t>(tri[c] * 3 + k)]);
      }
    int x0, x1, z0, z1;
    TileRange(data, mn[0], mx[0], 0, border, x0, x1);
    TileRange(data, mn[2], mx[2], 2, border, z0, z1);
    // Triangles that are too steep or not walkable are binned too, with the null area: they still
    // become solid voxels that block the way and limit the headroom.
    const unsigned char area = WalkableArea(v.data(), tri, areas[t], cosSlope);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        // A triangle near an edge goes into several bins, since each tile is built without looking
        // at its neighbours.
        TileGeometry& g = bins[static_cast<size_t>(z * data.tilesX() + x)];
        g.tris.insert(g.tris.end(), tri, tri + 3);
        g.areas.push_back(area);
      }
  }
  return bins;
}

}  // namespace

// Collects the geometry of the enabled sources. Without a world the input stays empty, which makes
// BuildAndInstall clear the mesh.
NavMeshInput NavMeshBuilder::GatherSources() {
  NavMeshInput input;
  World* world = World::TryCurrent();
  if (!world) return input;
  for (NavMeshSource* s : world->FindObjectsOfType<NavMeshSource>())
    if (s->enabled()) s->AppendTo(input);
  return input;
}

// Builds every tile from scratch without installing or caching the result. Returns null only if
// the mesh cannot be initialised; a tile that fails is logged and left out, and the rest of the
// mesh is still returned.
std::unique_ptr<NavMeshData> NavMeshBuilder::Build(NavMeshInput input, const NavMeshBuildSettings& requested,
                                                   NavMeshBuildReport& report) {
  auto data = std::make_unique<NavMeshData>();
  data->settings = requested.Validated();
  // Hashed before the input is moved away on the next line.
  data->inputHash = input.Hash(data->settings);
  data->input = std::move(input);
  const NavMeshBuildSettings& s = data->settings;
  report.triangles = data->input.triangleCount();
  report.inputHash = data->inputHash;

  float bmin[3], bmax[3];
  data->input.RecastBounds(bmin, bmax);
  const float spanX = std::max(bmax[0] - bmin[0], s.cellSize);
  const float spanZ = std::max(bmax[2] - bmin[2], s.cellSize);
  // A tile size of 0 makes one tile that covers the longer side. For 30 m by 12 m and cells of 0.3
  // m that is 100 cells plus 1, or 30.3 m; the spare cell keeps rounding from calling for a second
  // tile.
  const int tileCells = s.tileSize > 0 ? s.tileSize
                                       : std::max(16, static_cast<int>(std::ceil(std::max(spanX, spanZ) / s.cellSize)) + 1);
  const float tileWorld = static_cast<float>(tileCells) * s.cellSize;
  // Rounded up so that the last tile covers the remainder: 50 m in tiles of 19.2 m needs 3.
  const int tilesX = std::max(1, static_cast<int>(std::ceil(spanX / tileWorld)));
  const int tilesZ = std::max(1, static_cast<int>(std::ceil(spanZ / tileWorld)));
  // Has to come before the binning, which reads the grid's origin and tile size from data.
  if (!data->Init(bmin, tileWorld, tilesX, tilesZ)) return nullptr;

  const std::vector<TileGeometry> bins = BinTriangles(*data);
  const int tileCount = tilesX * tilesZ;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower limit of 1. The
  // clamp below keeps threads from outnumbering tiles.
  int threads = s.buildThreads > 0 ? s.buildThreads
                                   : static_cast<int>(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
  threads = std::clamp(threads, 1, tileCount);
  report.threads = threads;

  // Tiles are independent: workers take the next tile index until none is left.
  std::vector<std::vector<unsigned char>> built(static_cast<size_t>(tileCount));
  std::vector<std::string> errors(static_cast<size_t>(tileCount));
  // The atomic increment gives each index to exactly one worker, which writes only to that index
  // of built and errors. Both vectors have their full size beforehand and the mesh data is only
  // read, so no lock is needed.
  std::atomic<int> next{0};
  auto work = [&] {
    const std::vector<NavCarveVolume> none;
    for (int i = next++; i < tileCount; i = next++) {
      // The loop after the join takes an empty error for success, so a failure without a message
      // is given one here.
      if (!BuildTileData(*data, i % tilesX, i / tilesX, bins[static_cast<size_t>(i)], none, built[static_cast<size_t>(i)],
                         errors[static_cast<size_t>(i)]) &&
          errors[static_cast<size_t>(i)].empty())
        errors[static_cast<size_t>(i)] = "failed";
    }
  };
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    // The results may only be read once every worker has finished.
    for (std::thread& t : pool) t.join();
  }

  // Tiles are added on this thread in index order, so the tile list has the same order however
  // many threads built it.
  for (int i = 0; i < tileCount; ++i) {
    if (!errors[static_cast<size_t>(i)].empty()) {
      Log::Error("navmesh build: tile (" + std::to_string(i % tilesX) + ", " + std::to_string(i / tilesX) +
                 ") failed at " + errors[static_cast<size_t>(i)]);
      continue;
    }
    if (built[static_cast<size_t>(i)].empty()) continue;
    NavMeshTileBlob blob;
    blob.x = i % tilesX;
    blob.z = i / tilesX;
    blob.bytes = std::move(built[static_cast<size_t>(i)]);
    // The bytes are handed to the mesh before the blob is moved into the list, and a tile that the
    // mesh refuses is not listed, so it is not counted in the report either.
    if (data->SetTile(blob.x, blob.z, blob.bytes)) data->tiles.push_back(std::move(blob));
  }
  report.tiles = static_cast<int>(data->tiles.size());
  report.polygons = data->polyCount();
  return data;
}

// Rebuilds one tile's bytes with the given carve volumes and leaves the mesh itself untouched;
// putting the bytes in is up to the caller. True with an empty out means that nothing walkable is
// left in the tile. The triangles come from data.input, so the mesh must still hold the input it
// was built from.
bool NavMeshBuilder::BuildTile(const NavMeshData& data, int tx, int tz, const std::vector<NavCarveVolume>& carves,
                               std::vector<unsigned char>& out) {
  // Only the triangles near this tile.
  TileGeometry geom;
  const std::vector<float>& v = data.input.recastVertices();
  const std::vector<int>& tris = data.input.recastTriangles();
  const std::vector<unsigned char>& areas = data.input.areas();
  const float cosSlope = std::cos(data.settings.agentMaxSlope * 3.14159265f / 180.0f);
  const float border = BorderWorld(data.settings);
  const float tw = data.tileWorldSize();
  // The tile grown by the border on both sides: with the defaults and the origin at 0, tile 1
  // spans 17.7 to 39.9 m.
  const float x0 = data.origin()[0] + static_cast<float>(tx) * tw - border, x1 = x0 + tw + 2 * border;
  const float z0 = data.origin()[2] + static_cast<float>(tz) * tw - border, z1 = z0 + tw + 2 * border;
  for (size_t t = 0; t < areas.size(); ++t) {
    const int* tri = &tris[t * 3];
    float mnx = v[static_cast<size_t>(tri[0] * 3)], mxx = mnx, mnz = v[static_cast<size_t>(tri[0] * 3 + 2)], mxz = mnz;
    for (int c = 1; c < 3; ++c) {
      mnx = std::min(mnx, v[static_cast<size_t>(tri[c] * 3)]);
      mxx = std::max(mxx, v[static_cast<size_t>(tri[c] * 3)]);
      mnz = std::min(mnz, v[static_cast<size_t>(tri[c] * 3 + 2)]);
      mxz = std::max(mxz, v[static_cast<size_t>(tri[c] * 3 + 2)]);
    }
    if (mxx < x0 || mnx > x1 || mxz < z0 || mnz > z1) continue;
    geom.tris.insert(geom.tris.end(), tri, tri + 3);
    geom.areas.push_back(WalkableArea(v.data(), tri, areas[t], cosSlope));
  }
  std::string error;
  if (!BuildTileData(data, tx, tz, geom, carves, out, error)) {
    Log::Error("navmesh: rebuilding tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") failed at " + error);
    return false;
  }
  return true;
}

// Appends the indices of the tiles that a change within these bounds can affect, including
// neighbours whose border reaches into them. The list is not cleared, so several bounds can be
// collected in one, and a tile may then appear more than once.
void NavMeshBuilder::TilesTouching(const NavMeshData& data, const float* boundsMin, const float* boundsMax,
                                  std::vector<int>& out) {
  const float border = BorderWorld(data.settings);
  int x0, x1, z0, z1;
  TileRange(data, boundsMin[0], boundsMax[0], 0, border, x0, x1);
  TileRange(data, boundsMin[2], boundsMax[2], 2, border, z0, z1);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) out.push_back(z * data.tilesX() + x);
}

NavMeshBuildReport NavMeshBuilder::BuildNow() {
  NavigationSystem& sys = World::Current().GetOrAddSystem<NavigationSystem>();
  return BuildNow(sys.buildSettings, true);
}

NavMeshBuildReport NavMeshBuilder::BuildNow(const NavMeshBuildSettings& settings, bool useCache) {
  return BuildAndInstall(GatherSources(), settings, useCache);
}

NavMeshBuildReport NavMeshBuilder::BuildAndInstall(NavMeshInput input, const NavMeshBuildSettings& requested,
                                                   bool useCache) {
  const auto start = std::chrono::steady_clock::now();
  NavigationSystem& sys = World::Current().GetOrAddSystem<NavigationSystem>();
  NavMeshBuildReport report;
  // With no geometry the old mesh is removed instead of being left behind, and the report is still
  // recorded.
  if (input.empty()) {
    sys.ClearMesh();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sys.SetLastBuild(report);
    return report;
  }
  // Validated before hashing, so that an out-of-range value and its corrected form lead to the
  // same cache file.
  const NavMeshBuildSettings settings = requested.Validated();
  const uint64_t hash = input.Hash(settings);
  report.inputHash = hash;
  report.triangles = input.triangleCount();
  std::unique_ptr<NavMeshData> data;
  if (useCache) {
    report.cacheFile = NavMeshCache::PathFor(hash);
    if (report.cacheFile.empty()) {
      // Turns off both the loading and the saving below.
      useCache = false;
      static bool told = false;  // once per process: every scene load would repeat it
      if (!told) Log::Info("navmesh cache: neither SKYREACH_CACHE_DIR, XDG_CACHE_HOME nor HOME is set; built meshes are not cached");
      told = true;
    }
  }
  if (useCache) {
    auto cached = std::make_unique<NavMeshData>();
    std::string why;
    if (NavMeshCache::Load(report.cacheFile, hash, *cached, why)) {
      // Tile rebuilds read the settings and the input from the mesh data, so both are attached
      // here. The input is moved only after a successful load; otherwise Build still needs it.
      cached->settings = settings;
      cached->input = std::move(input);
      report.fromCache = true;
      report.tiles = static_cast<int>(cached->tiles.size());
      report.polygons = cached->polyCount();
      data = std::move(cached);
    } else if (!why.empty()) {
      Log::Warning("navmesh cache: ignoring " + report.cacheFile + " (" + why + "); rebuilding");
    }
  }
  if (!data) {
    data = Build(std::move(input), settings, report);
    // Saved before the install below, which gives the mesh away.
    if (data && useCache) NavMeshCache::Save(*data, report.cacheFile);
  }
  // Read before data is moved from, after which it would be null.
  report.ok = data != nullptr;
  if (data) sys.InstallMesh(std::move(data));
  else sys.ClearMesh();
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sys.SetLastBuild(report);
  return report;
}

}  // namespace engine
