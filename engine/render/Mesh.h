#pragma once
// Triangle mesh data on the CPU: positions, normals, tangents, colours (with alpha), texture
// coordinates and triangle indices. The GL backend uploads it when it is drawn and again after
// every change (each setter bumps `version()`), so a mesh can be rebuilt every frame (skid marks).
//
// Winding: front faces are clockwise as seen from the front in the engine's left-handed frame,
// i.e. Cross(b − a, c − a) points out of the face.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/core/Bounds.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Vector4.h"

namespace engine {

class Mesh : public std::enable_shared_from_this<Mesh> {
 public:
  /// Meshes are shared: create them through Create (also makes them findable for cloning).
  static std::shared_ptr<Mesh> Create(std::string name = "");
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<int>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  /// Replaces the positions and recomputes the bounds.
  void SetVertices(std::vector<Vector3> v);
  /// Per-vertex arrays must be empty or as long as the vertices when the mesh is drawn;
  /// otherwise they are ignored (logged once).
  void SetNormals(std::vector<Vector3> n);
  void SetTangents(std::vector<Vector4> t);
  void SetColors(std::vector<Color> c);
  void SetUVs(std::vector<Vector2> uv);
  /// Three indices per triangle. Indices are checked against the vertices when the mesh is drawn;
  /// a mesh with a bad index is not drawn (logged once per change).
  void SetTriangles(std::vector<int> t);
  /// Empties every array.
  void Clear();
  /// Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  /// Hint that the mesh changes often (uploaded with a streaming usage).
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }

  /// Grows by one on every change.
  uint64_t version() const { return version_; }
  /// Unique per process, never reused.
  uint32_t id() const { return id_; }
  /// The live mesh with this id, or null (used when cloning entities that share a mesh).
  static std::shared_ptr<Mesh> FindById(uint32_t id);

  /// Backend bookkeeping (no GL call here).
  detail::GpuMesh& gpu() const { return gpu_; }

 private:
  Mesh();
  void Touch() { ++version_; }

  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<int> triangles_;
  Bounds bounds_;
  bool dynamic_ = false;
  uint64_t version_ = 1;
  uint32_t id_ = 0;
  mutable detail::GpuMesh gpu_;
};

/// Mesh fields in files: a primitive name ("Cube", "Sphere", "Capsule", "Cylinder", "Plane",
/// "Quad", "Wheel"), an inline object {"vertices": [[x,y,z]...], "triangles": [...],
/// "normals"?, "colors"?, "uv"?}, or null. Unnamed meshes built in code are written as
/// {"meshId": n} (a copy of a live entity shares the mesh) and cannot be read from a file.
template <> struct Codec<std::shared_ptr<Mesh>> {
  static std::string Name() { return "Mesh"; }
  static Json Save(const std::shared_ptr<Mesh>& m, SaveContext& ctx);
  static void Load(std::shared_ptr<Mesh>& m, const Json& j, LoadContext& ctx);
};

}  // namespace engine
