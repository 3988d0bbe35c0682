/*
 * Turns vertex and index lists into a Bullet shape, either a convex hull or a triangle mesh, with
 * the scale baked into the points. For the triangle mesh, BuildShape fills member buffers that the
 * shape reads in place, so they have to outlast it. Signature exposes edits through a version
 * counter and the list sizes. ClosestPoint searches the source lists rather than the built shape.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {
namespace {
// Closest point to p on triangle abc (Ericson, Real-Time Collision Detection 5.1.5).
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
  // Dot products decide which corner, edge or face region p lies in. With a (0,0,0), b (1,0,0), c
  // (0,1,0) and p (0.5,−1,0), d1 is 0.5, d3 is −0.5 and vc is −1, so edge ab wins and the result
  // is (0.5,0,0).
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Here p projects inside the triangle, and va, vb and vc are the unnormalised weights of a, b
  // and c.
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}
}  // namespace

MeshCollider::MeshCollider() = default;
// Defined here because unique_ptr needs the full btTriangleIndexVertexArray type, which the header
// only declares.
MeshCollider::~MeshCollider() = default;

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  t.base<Collider>()
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .field("convex", &MeshCollider::convex);
}

void MeshCollider::SetMesh(std::vector<Vector3> meshVertices, std::vector<int> meshTriangles) {
  vertices = std::move(meshVertices);
  triangles = std::move(meshTriangles);
  // Changes the signature even when the new lists have the same sizes as the old ones.
  ++meshVersion_;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale) const {
  seenVertexCount_ = vertices.size();
  seenTriangleCount_ = triangles.size();
  if (vertices.empty()) return nullptr;
  if (convex) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which then runs once for all points below.
    for (const Vector3& v : vertices) hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
    hull->recalcLocalAabb();
    return hull;
  }
  const size_t count = triangles.size() / 3;
  // Bullet reads vertices through these indices, so a single bad one rejects the whole mesh. Seven
  // indices already fail on the remainder.
  bool valid = triangles.size() % 3 == 0 && count > 0;
  for (size_t i = 0; valid && i < triangles.size(); ++i)
    valid = triangles[i] >= 0 && static_cast<size_t>(triangles[i]) < vertices.size();
  if (!valid) {
    Log::Error("MeshCollider on '" + entity().name + "': triangles must be index triples into vertices (" +
               std::to_string(triangles.size()) + " indices, " + std::to_string(vertices.size()) +
               " vertices); the collider has no shape");
    return nullptr;
  }
  bakedVertices_.resize(vertices.size() * 3);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 v = Vector3::Scale(vertices[i], scale);
    bakedVertices_[i * 3] = v.x;
    bakedVertices_[i * 3 + 1] = v.y;
    bakedVertices_[i * 3 + 2] = v.z;
  }
  // A copy, so that editing the public list cannot move memory the shape still reads.
  bakedIndices_ = triangles;
  meshData_ = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(count), bakedIndices_.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(vertices.size()), bakedVertices_.data(), static_cast<int>(3 * sizeof(float)));
  return std::make_unique<btBvhTriangleMeshShape>(meshData_.get(), true);
}

Collider::ShapeSignature MeshCollider::Signature() const {
  return {static_cast<float>(meshVersion_), static_cast<float>(vertices.size()),
          static_cast<float>(triangles.size()), convex ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// The volume of the scaled bounding box, not of the solid. Each side counts as at least 1 mm, so a
// flat 10 by 10 m mesh gives 0.1 m³ instead of zero.
float MeshCollider::Volume(const Vector3& scale) const {
  if (vertices.empty()) return 0.0f;
  Vector3 lo = Vector3::Scale(vertices[0], scale), hi = lo;
  for (const Vector3& v : vertices) {
    lo = Vector3::Min(lo, Vector3::Scale(v, scale));
    hi = Vector3::Max(hi, Vector3::Scale(v, scale));
  }
  const Vector3 s = hi - lo;
  return Mathf::Max(s.x, 1e-3f) * Mathf::Max(s.y, 1e-3f) * Mathf::Max(s.z, 1e-3f);
}

Vector3 MeshCollider::ClosestPoint(const Vector3& position) const {
  if (convex || triangles.size() < 3) return Collider::ClosestPoint(position);
  const Transform& t = transform();
  const Vector3 local = t.InverseTransformPoint(position);
  Vector3 best = position;
  float bestDist = Mathf::Infinity;
  const Vector3 scale = t.lossyScale();
  // Work in scaled local space so that distances are metres.
  const Vector3 p = Vector3::Scale(local, scale);
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const int ia = triangles[i], ib = triangles[i + 1], ic = triangles[i + 2];
    // The lists are public and may have changed since BuildShape checked them, so bad triangles
    // are skipped here.
    if (ia < 0 || ib < 0 || ic < 0) continue;
    const size_t n = vertices.size();
    if (static_cast<size_t>(ia) >= n || static_cast<size_t>(ib) >= n || static_cast<size_t>(ic) >= n) continue;
    const Vector3 q = ClosestOnTriangle(p, Vector3::Scale(vertices[static_cast<size_t>(ia)], scale),
                                        Vector3::Scale(vertices[static_cast<size_t>(ib)], scale),
                                        Vector3::Scale(vertices[static_cast<size_t>(ic)], scale));
    const float d = (q - p).sqrMagnitude();
    if (d < bestDist) {
      bestDist = d;
      best = q;
    }
  }
  if (bestDist == Mathf::Infinity) return position;
  // Undoes the scale before going back to world space. An axis scaled by zero has flattened every
  // point to 0, so 0 is used and the division avoided.
  const Vector3 unscaled{scale.x != 0 ? best.x / scale.x : 0.0f, scale.y != 0 ? best.y / scale.y : 0.0f,
                         scale.z != 0 ? best.z / scale.z : 0.0f};
  return t.TransformPoint(unscaled);
}

}  // namespace engine
