#pragma once
// Triangle mesh collider for static geometry (the city). Triangles are two-sided for contacts and
// ray tests; a ray reports the normal of the side it came from. With `convex`, the convex hull
// of the vertices is used instead, which also works on dynamic bodies.

#include <vector>

#include "engine/physics/Collider.h"

class btTriangleIndexVertexArray;

namespace engine {

class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;

  std::vector<Vector3> vertices;  // metres, entity-local
  std::vector<int> triangles;     // three vertex indices per triangle
  bool convex = false;            // use the convex hull (dynamic bodies) instead of the triangles

  static void Reflect(TypeBuilder<MeshCollider>& t);

  /// Replaces the mesh; the shape is rebuilt before the next step.
  void SetMesh(std::vector<Vector3> meshVertices, std::vector<int> meshTriangles);
  /// Marks the vertex or triangle lists as edited in place.
  void MarkMeshChanged() { ++meshVersion_; }

  /// Nearest point on the triangles (or the hull's vertices' bounds when convex).
  Vector3 ClosestPoint(const Vector3& position) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
  ShapeSignature Signature() const override;
  float Volume(const Vector3& scale) const override;

 private:
  int meshVersion_ = 0;
  // Bullet keeps pointers into these while the shape lives.
  mutable std::vector<float> bakedVertices_;
  mutable std::vector<int> bakedIndices_;
  mutable std::unique_ptr<btTriangleIndexVertexArray> meshData_;
  mutable size_t seenVertexCount_ = 0, seenTriangleCount_ = 0;
};

}  // namespace engine
