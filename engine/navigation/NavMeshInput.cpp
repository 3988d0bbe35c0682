#include "engine/navigation/NavMeshInput.h"

#include <algorithm>
#include <cstring>

#include "engine/navigation/RecastFrame.h"

namespace engine {

namespace {
constexpr int kMaxArea = 16;  // NavMesh::MaxArea
// FNV-1a, 64 bit: stable across runs and builds, which the cache key needs.
struct Fnv64 {
  uint64_t h = 14695981039346656037ull;
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof(T));
  }
};
}  // namespace

void NavMeshInput::AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area) {
  const int base = static_cast<int>(verts_.size() / 3);
  verts_.resize(verts_.size() + 9);
  float* out = verts_.data() + static_cast<size_t>(base) * 3;
  navframe::ToRecast(a, out);
  navframe::ToRecast(b, out + 3);
  navframe::ToRecast(c, out + 6);
  // The mirror of z turns the winding over: (a, c, b) restores it.
  tris_.push_back(base);
  tris_.push_back(base + 2);
  tris_.push_back(base + 1);
  // Areas beyond the last one have no mask bit: they block like area 0.
  areas_.push_back(static_cast<unsigned char>(area >= 0 && area <= kMaxArea ? area : 0));
}

void NavMeshInput::AddBox(Vector3 center, Vector3 size, int area) {
  const Vector3 h = size * 0.5f;
  Vector3 p[8];
  for (int i = 0; i < 8; ++i)
    p[i] = center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
  // Faces as quads (a, b, c, d) with Cross(b - a, c - a) pointing out of the box.
  static const int faces[6][4] = {
      {2, 6, 7, 3},  // +y
      {0, 1, 5, 4},  // -y
      {1, 3, 7, 5},  // +x
      {0, 4, 6, 2},  // -x
      {4, 5, 7, 6},  // +z
      {0, 2, 3, 1},  // -z
  };
  for (const auto& f : faces) {
    AddTriangle(p[f[0]], p[f[1]], p[f[2]], area);
    AddTriangle(p[f[0]], p[f[2]], p[f[3]], area);
  }
  AddSolid(p);
}

void NavMeshInput::AddSolid(const Vector3 (&corners)[8]) {
  // Footprint: the convex hull of the corners seen from above (monotone chain), in Recast's frame.
  struct P {
    float x, z;
  };
  P pts[8];
  NavCarveVolume v;
  v.keepTop = true;
  v.minY = v.maxY = corners[0].y;
  for (int i = 0; i < 8; ++i) {
    float r[3];
    navframe::ToRecast(corners[i], r);
    pts[i] = {r[0], r[2]};
    v.minY = std::min(v.minY, r[1]);
    v.maxY = std::max(v.maxY, r[1]);
  }
  std::sort(pts, pts + 8, [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
  P hull[16];
  int k = 0;
  for (int i = 0; i < 8; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (int i = 6, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  const int n = std::min(k - 1, 8);
  if (n < 3) return;  // a flat footprint holds no floor
  v.kind = NavCarveVolume::Kind::Prism;
  v.vertCount = n;
  v.boundsMin[0] = v.boundsMax[0] = hull[0].x;
  v.boundsMin[2] = v.boundsMax[2] = hull[0].z;
  for (int i = 0; i < n; ++i) {
    v.verts[i * 3] = hull[i].x;
    v.verts[i * 3 + 1] = 0;
    v.verts[i * 3 + 2] = hull[i].z;
    v.boundsMin[0] = std::min(v.boundsMin[0], hull[i].x);
    v.boundsMax[0] = std::max(v.boundsMax[0], hull[i].x);
    v.boundsMin[2] = std::min(v.boundsMin[2], hull[i].z);
    v.boundsMax[2] = std::max(v.boundsMax[2], hull[i].z);
  }
  v.boundsMin[1] = v.minY;
  v.boundsMax[1] = v.maxY;
  solids_.push_back(v);
}

void NavMeshInput::Clear() {
  verts_.clear();
  tris_.clear();
  areas_.clear();
  solids_.clear();
}

void NavMeshInput::RecastBounds(float* bmin, float* bmax) const {
  if (verts_.empty()) {
    for (int i = 0; i < 3; ++i) bmin[i] = bmax[i] = 0;
    return;
  }
  for (int i = 0; i < 3; ++i) bmin[i] = bmax[i] = verts_[static_cast<size_t>(i)];
  for (size_t v = 0; v < verts_.size(); v += 3)
    for (size_t i = 0; i < 3; ++i) {
      bmin[i] = std::min(bmin[i], verts_[v + i]);
      bmax[i] = std::max(bmax[i], verts_[v + i]);
    }
}

uint64_t NavMeshInput::Hash(const NavMeshBuildSettings& s) const {
  Fnv64 f;
  static constexpr uint32_t kKeyVersion = 2;  // bump when the build pipeline changes its output
  f.Value(kKeyVersion);
  f.Value(s.cellSize);
  f.Value(s.cellHeight);
  f.Value(s.agentRadius);
  f.Value(s.agentHeight);
  f.Value(s.agentMaxClimb);
  f.Value(s.agentMaxSlope);
  f.Value(s.tileSize);
  f.Value(s.minRegionArea);
  f.Value(s.mergeRegionArea);
  f.Value(s.maxEdgeLength);
  f.Value(s.maxSimplificationError);
  f.Value(s.detailSampleDistance);
  f.Value(s.detailSampleMaxError);
  const uint64_t counts[3] = {verts_.size(), tris_.size(), areas_.size()};
  f.Bytes(counts, sizeof(counts));
  f.Bytes(verts_.data(), verts_.size() * sizeof(float));
  f.Bytes(tris_.data(), tris_.size() * sizeof(int));
  f.Bytes(areas_.data(), areas_.size());
  for (const NavCarveVolume& v : solids_) {
    f.Value(v.vertCount);
    f.Bytes(v.verts, sizeof(float) * 3 * static_cast<size_t>(v.vertCount));
    f.Value(v.minY);
    f.Value(v.maxY);
  }
  return f.h;
}

}  // namespace engine
