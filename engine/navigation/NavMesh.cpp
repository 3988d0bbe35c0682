/*
 * Answers navigation queries against the Detour mesh that the current world's NavigationSystem
 * holds. A typical query fetches that mesh, rejects non-finite input, builds a filter from the
 * area mask, converts positions to Recast's frame, asks Detour and converts the answer back.
 * NavMesh keeps no state of its own: the Detour query object and the bounds cache are reached
 * through NavMeshData. SamplePosition and RandomPointInRadius search a sphere of the caller's
 * size, while paths and raycasts snap their points within a small fixed box. Triangulation and
 * bounds bypass the query object and walk the tiles through ForEachGroundTriangle.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/RecastFrame.h"

namespace engine {

namespace {

// Detour cuts off a corridor with more polygons than this, and CalculatePath then reports the path
// as partial.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
const float kEndpointExtents[3] = {1.0f, 2.0f, 1.0f};  // m, how far path endpoints may be from the mesh

NavigationSystem* System() {
  World* w = World::TryCurrent();
  return w ? w->GetSystem<NavigationSystem>() : nullptr;
}

// Null when there is no world, no navigation system or no mesh. A non-null result also means
// System() is non-null, which is why the queries call System()->FillFilter without a check of
// their own.
NavMeshData* Mesh() {
  NavigationSystem* s = System();
  return s ? s->mesh() : nullptr;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float RandomUnit() {
  // Detour expects [0, 1); the engine generator includes 1.
  const float v = Random::value();
  // 0.99999994 is the largest float below 1.
  return v < 1.0f ? v : 0.99999994f;
}

int MaskOfPoly(const dtNavMesh& mesh, dtPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return 0;
  return NavMesh::AreaMask(poly->getArea());
}

/// Nearest point of every polygon in a box, by true 3-D distance.
class NearestInSphere : public dtPolyQuery {
 public:
  // The search limit doubles as the first best distance, so nothing beyond maxDistance can win,
  // while a point exactly at it still counts. Only the pointer to the centre is kept, so the
  // caller's array must outlive the search.
  NearestInSphere(const dtNavMeshQuery& q, const float* center, float maxDistance)
      : q_(q), center_(center), bestSq_(maxDistance * maxDistance) {}
  void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      if (dtStatusFailed(q_.closestPointOnPoly(refs[i], center_, closest, nullptr))) continue;
      const float d = dtVdistSqr(closest, center_);
      if (d <= bestSq_) {
        bestSq_ = d;
        best = refs[i];
        dtVcopy(point, closest);
      }
    }
  }
  dtPolyRef best = 0;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery& q_;
  const float* center_;
  float bestSq_;
};

bool NearestPoint(NavMeshData& m, const float* center, float maxDistance, const dtQueryFilter& f, dtPolyRef& ref,
                  float* point) {
  NearestInSphere nearest(*m.query(), center, maxDistance);
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  // The box only preselects, as its corners reach past the sphere. With maxDistance 2, a point 1.5
  // m away in both x and z lies in the box, but its squared distance of 4.5 exceeds 4 and process
  // rejects it.
  m.query()->queryPolygons(center, ext, &f, &nearest);
  if (!nearest.best) return false;
  ref = nearest.best;
  dtVcopy(point, nearest.point);
  return true;
}

// Calls fn(poly, v) for every detail triangle of every ground polygon of the mesh, with v the
// triangle's three vertices (Recast frame).
template <class Fn>
void ForEachGroundTriangle(const dtNavMesh& mesh, Fn&& fn) {
  for (int ti = 0; ti < mesh.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = mesh.getTile(ti);
    if (!tile || !tile->header) continue;
    for (int pi = 0; pi < tile->header->polyCount; ++pi) {
      const dtPoly& poly = tile->polys[pi];
      // Off-mesh connections have no entry in detailMeshes, so indexing it with them would read
      // past the ground polygons.
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = tile->detailMeshes[pi];
      for (int j = 0; j < pd.triCount; ++j) {
        const unsigned char* t = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
        // Indices below vertCount name the polygon's own corners, and higher ones continue into
        // the extra detail vertices: for a quad, 2 is corner 2 and 5 is detail vertex vertBase +
        // 1.
        const float* v[3];
        for (int k = 0; k < 3; ++k)
          v[k] = t[k] < poly.vertCount ? &tile->verts[poly.verts[t[k]] * 3]
                                       : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
        fn(poly, v);
      }
    }
  }
}

}  // namespace

// Area 3 gives 1 << 2 = 4 and area 16 gives 32768, while 0 and 17 give 0.
int NavMesh::AreaMask(int area) { return area >= 1 && area <= MaxArea ? static_cast<int>(1u << (area - 1)) : 0; }

bool NavMesh::HasMesh() { return Mesh() != nullptr; }

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  NavMeshData* m = Mesh();
  // Written as !(maxDistance >= 0) so that NaN is refused along with negative distances.
  if (!m || !Finite(sourcePosition) || !(maxDistance >= 0)) return false;
  if (std::isinf(maxDistance)) maxDistance = 1e6f;
  dtQueryFilter f;
  System()->FillFilter(areaMask, f);
  float c[3], p[3];
  navframe::ToRecast(sourcePosition, c);
  dtPolyRef ref = 0;
  if (!NearestPoint(*m, c, maxDistance, f, ref, p)) return false;
  hit.position = navframe::FromRecast(p);
  hit.normal = Vector3::up;
  hit.distance = (hit.position - sourcePosition).magnitude();
  hit.mask = MaskOfPoly(*m->mesh(), ref);
  hit.hit = true;
  return true;
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  NavMeshData* m = Mesh();
  if (!m || !Finite(sourcePosition) || !Finite(targetPosition)) return false;
  dtQueryFilter f;
  System()->FillFilter(areaMask, f);
  dtNavMeshQuery& q = *m->query();
  float s[3], t[3], sp[3], tp[3];
  navframe::ToRecast(sourcePosition, s);
  navframe::ToRecast(targetPosition, t);
  dtPolyRef startRef = 0, endRef = 0;
  q.findNearestPoly(s, kEndpointExtents, &f, &startRef, sp);
  q.findNearestPoly(t, kEndpointExtents, &f, &endRef, tp);
  if (!startRef || !endRef) return false;

  static thread_local dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  q.findPath(startRef, endRef, sp, tp, &f, polys, &npolys, kMaxPathPolys);
  if (npolys == 0) return false;
  // When the target cannot be reached, Detour returns the corridor that gets closest to it, so a
  // last polygon other than endRef marks a partial path. The end then moves to that polygon's
  // point nearest the target, which keeps the straight path inside the corridor.
  const bool partial = polys[npolys - 1] != endRef;
  float endPos[3];
  dtVcopy(endPos, tp);
  if (partial) q.closestPointOnPoly(polys[npolys - 1], tp, endPos, nullptr);

  float straight[kMaxCorners * 3];
  int ncorners = 0;
  q.findStraightPath(sp, endPos, polys, npolys, straight, nullptr, nullptr, &ncorners, kMaxCorners, 0);
  if (ncorners == 0) return false;
  path.corners.reserve(static_cast<size_t>(ncorners));
  for (int i = 0; i < ncorners; ++i) path.corners.push_back(navframe::FromRecast(straight + i * 3));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

bool NavMesh::Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  NavMeshData* m = Mesh();
  if (!m || !Finite(sourcePosition) || !Finite(targetPosition)) return false;
  dtQueryFilter f;
  System()->FillFilter(areaMask, f);
  dtNavMeshQuery& q = *m->query();
  float s[3], e[3], sp[3];
  navframe::ToRecast(sourcePosition, s);
  navframe::ToRecast(targetPosition, e);
  dtPolyRef startRef = 0;
  q.findNearestPoly(s, kEndpointExtents, &f, &startRef, sp);
  if (!startRef) {
    hit.position = sourcePosition;
    hit.distance = 0;
    hit.hit = true;
    return true;
  }
  float tHit = 0, normal[3] = {0, 0, 0};
  dtPolyRef visited[256];
  int nvisited = 0;
  q.raycast(startRef, sp, e, &f, &tHit, normal, visited, &nvisited, 256);
  // Detour sets tHit to FLT_MAX when the ray reaches its end, and otherwise to the fraction
  // travelled: going from x = 0 to x = 10, a value of 0.3 puts the stop at x = 3.
  const bool blocked = tHit != FLT_MAX;
  float p[3];
  if (blocked) dtVlerp(p, sp, e, tHit);
  else dtVcopy(p, e);
  const dtPolyRef last = nvisited > 0 ? visited[nvisited - 1] : startRef;
  float h = p[1];
  // The height so far comes from the straight line or the target, not from the ground, so it is
  // replaced by the surface height. If the lookup fails, the earlier height stays.
  if (dtStatusSucceed(q.getPolyHeight(last, p, &h))) p[1] = h;
  hit.position = navframe::FromRecast(p);
  hit.normal = blocked ? navframe::DirectionFromRecast(normal) : Vector3::zero;
  // Measured from the start as placed on the mesh, not from sourcePosition.
  hit.distance = (hit.position - navframe::FromRecast(sp)).magnitude();
  hit.mask = MaskOfPoly(*m->mesh(), last);
  hit.hit = blocked;
  return blocked;
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  NavMeshData* m = Mesh();
  if (!m) return out;
  const dtNavMesh& mesh = *m->mesh();
  // Vertices are matched by the exact bits of their floats, without a tolerance: identical corners
  // of neighbouring triangles merge, while points differing in the last bit stay separate.
  struct Key {
    uint32_t x, y, z;
    bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return (k.x * 73856093u) ^ (k.y * 19349663u) ^ (k.z * 83492791u); }
  };
  std::unordered_map<Key, int, KeyHash> weld;
  auto vertex = [&](const float* p) {
    Key k;
    std::memcpy(&k.x, &p[0], 4);
    std::memcpy(&k.y, &p[1], 4);
    std::memcpy(&k.z, &p[2], 4);
    auto [it, added] = weld.try_emplace(k, static_cast<int>(out.vertices.size()));
    if (added) out.vertices.push_back(navframe::FromRecast(p));
    return it->second;
  };
  ForEachGroundTriangle(mesh, [&](const dtPoly& poly, const float* const (&v)[3]) {
    int idx[3];
    // All three vertices are added before the references below are taken, since growing
    // out.vertices could move its storage.
    for (int k = 0; k < 3; ++k) idx[k] = vertex(v[k]);
    // Wind each triangle so that Cross(b - a, c - a) points up in our frame.
    const Vector3& a = out.vertices[static_cast<size_t>(idx[0])];
    const Vector3& b = out.vertices[static_cast<size_t>(idx[1])];
    const Vector3& c = out.vertices[static_cast<size_t>(idx[2])];
    // For example a (0, 0, 0), b (1, 0, 0), c (0, 0, 1) give a cross product with y = -1, so b and
    // c swap places.
    if (Vector3::Cross(b - a, c - a).y < 0) std::swap(idx[1], idx[2]);
    out.indices.insert(out.indices.end(), idx, idx + 3);
    out.areas.push_back(poly.getArea());
  });
  return out;
}

bool NavMesh::CalculateBounds(Vector3& min, Vector3& max) {
  NavMeshData* m = Mesh();
  if (!m) return false;
  NavMeshData::BoundsCache& cache = m->boundsCache();
  // Validity and emptiness are separate flags, so a mesh without ground triangles is remembered
  // too and not walked again on the next call.
  if (!cache.valid) {
    // The vertices CalculateTriangulation would weld: those of the detail triangles of every
    // ground polygon, in our frame.
    cache.empty = true;
    cache.min = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    cache.max = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    ForEachGroundTriangle(*m->mesh(), [&](const dtPoly&, const float* const (&v)[3]) {
      for (const float* q : v) {
        const Vector3 p = navframe::FromRecast(q);
        cache.min = Vector3::Min(cache.min, p);
        cache.max = Vector3::Max(cache.max, p);
        cache.empty = false;
      }
    });
    cache.valid = true;
  }
  if (cache.empty) return false;
  min = cache.min;
  max = cache.max;
  return true;
}

bool NavMesh::RandomPoint(Vector3& result, int areaMask) {
  NavMeshData* m = Mesh();
  if (!m) return false;
  dtQueryFilter f;
  System()->FillFilter(areaMask, f);
  dtPolyRef ref = 0;
  float p[3];
  if (dtStatusFailed(m->query()->findRandomPoint(&f, RandomUnit, &ref, p)) || !ref) return false;
  result = navframe::FromRecast(p);
  return true;
}

bool NavMesh::RandomPointInRadius(Vector3 center, float radius, Vector3& result, int areaMask) {
  NavMeshData* m = Mesh();
  // An infinite radius is refused here, whereas SamplePosition replaces it with a large finite
  // one.
  if (!m || !Finite(center) || !(radius >= 0) || std::isinf(radius)) return false;
  dtQueryFilter f;
  System()->FillFilter(areaMask, f);
  float c[3], start[3];
  navframe::ToRecast(center, c);
  dtPolyRef startRef = 0;
  if (!NearestPoint(*m, c, radius, f, startRef, start)) return false;
  // Detour picks a polygon touching the circle and a point inside it, which may lie outside the
  // circle: draw again until the point is inside.
  for (int attempt = 0; attempt < 32; ++attempt) {
    dtPolyRef ref = 0;
    float p[3];
    if (dtStatusFailed(m->query()->findRandomPointAroundCircle(startRef, start, radius, &f, RandomUnit, &ref, p)) || !ref)
      break;
    if (dtVdist2DSqr(p, start) <= radius * radius) {
      result = navframe::FromRecast(p);
      return true;
    }
  }
  // Reached after 32 misses or when Detour finds nothing. The start is the circle's own centre and
  // lies on the mesh, so it is a valid answer for any radius, including 0.
  result = navframe::FromRecast(start);
  return true;
}

void NavMesh::SetAreaCost(int area, float cost) {
  // Adds the system when the world has none, so costs can be set before there is a mesh.
  World::Current().GetOrAddSystem<NavigationSystem>().SetAreaCost(area, cost);
}

float NavMesh::GetAreaCost(int area) {
  NavigationSystem* s = System();
  // Reading does not create the system; without one, the default cost of 1 applies.
  return s ? s->GetAreaCost(area) : 1.0f;
}

}  // namespace engine
