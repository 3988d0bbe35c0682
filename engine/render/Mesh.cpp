/*
 * Holds mesh data, makes meshes findable by id and gives them a file form. Every mesh comes from
 * Create, which registers it under its id; the destructor queues its GPU names for deletion and
 * removes the entry. Setters replace whole arrays and raise the version, which marks the uploaded
 * copy as out of date. The codec accepts a primitive name, the id of a live mesh or inline data.
 */
#include "engine/render/Mesh.h"

#include <unordered_map>

#include "engine/render/Primitives.h"

namespace engine {
namespace {

uint32_t g_nextMeshId = 1;

// Holds weak references, so being registered does not keep a mesh alive.
std::unordered_map<uint32_t, std::weak_ptr<Mesh>>& Registry() {
  // Never destroyed: shared meshes held in statics may die after any function-local static.
  static auto* r = new std::unordered_map<uint32_t, std::weak_ptr<Mesh>>();
  return *r;
}

}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

std::shared_ptr<Mesh> Mesh::Create(std::string meshName) {
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<Mesh> m(new Mesh());
  m->name = std::move(meshName);
  Registry()[m->id_] = m;
  return m;
}

Mesh::~Mesh() {
  detail::Release(gpu_);
  Registry().erase(id_);
}

std::shared_ptr<Mesh> Mesh::FindById(uint32_t meshId) {
  auto it = Registry().find(meshId);
  return it == Registry().end() ? nullptr : it->second.lock();
}

// Normals are not updated along with the positions; callers that need new ones call
// RecalculateNormals after setting both vertices and triangles.
void Mesh::SetVertices(std::vector<Vector3> v) {
  vertices_ = std::move(v);
  RecalculateBounds();
  Touch();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
  normals_ = std::move(n);
  Touch();
}
void Mesh::SetTangents(std::vector<Vector4> t) {
  tangents_ = std::move(t);
  Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_ = std::move(c);
  Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
  uv_ = std::move(uv);
  Touch();
}
void Mesh::SetTriangles(std::vector<int> t) {
  triangles_ = std::move(t);
  Touch();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = Bounds{};
  Touch();
}

// Adds up unnormalised cross products, whose length is twice the triangle's area, so larger faces
// pull harder on shared vertices. For (0,0,0), (0,2,0), (2,0,0) the product is (0,0,-4) and the
// area is 2.
void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero);
  const size_t count = vertices_.size();
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    const auto a = static_cast<size_t>(triangles_[i]), b = static_cast<size_t>(triangles_[i + 1]),
               c = static_cast<size_t>(triangles_[i + 2]);
    // A negative index becomes a huge value in the cast to size_t, so this one test catches both
    // ends of the range; the triangle is skipped.
    if (a >= count || b >= count || c >= count) continue;
    const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) v = v.normalized();
  normals_ = std::move(n);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds{};
    return;
  }
  Vector3 lo = vertices_[0], hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

// ---- file codec ----

Json Codec<std::shared_ptr<Mesh>>::Save(const std::shared_ptr<Mesh>& m, SaveContext& ctx) {
  if (!m) return nullptr;
  // The name alone is not enough: a custom mesh that happens to be called "Cube" must not be saved
  // as the primitive, so the lookup has to return this very object.
  if (!m->name.empty() && Primitives::Find(m->name) == m) return m->name;
  if (ctx.mode == SaveContext::Mode::Clone) return Json{{"meshId", m->id()}};
  // The name and counts only describe the mesh to a reader; Load goes by meshId and ignores them.
  return Json{{"meshId", m->id()}, {"name", m->name}, {"vertexCount", m->vertexCount()},
              {"triangleCount", m->triangles().size() / 3}};
}

void Codec<std::shared_ptr<Mesh>>::Load(std::shared_ptr<Mesh>& m, const Json& j, LoadContext& ctx) {
  if (j.is_null()) {
    m.reset();
    return;
  }
  if (j.is_string()) {
    auto p = Primitives::Find(j.get<std::string>());
    if (!p) {
      std::string names;
      for (auto n : Primitives::Names()) names += (names.empty() ? "" : ", ") + std::string(n);
      throw FieldError("unknown mesh '" + j.get<std::string>() + "' (built-in meshes: " + names + ")");
    }
    m = p;
    return;
  }
  if (!j.is_object()) throw FieldError("expected a mesh name or object, got " + detail::JsonTypeName(j));
  if (j.contains("meshId")) {
    // A negative, fractional or non-numeric id is treated like an unknown one and ends in the
    // error below.
    auto live = j["meshId"].is_number_unsigned() ? Mesh::FindById(j["meshId"].get<uint32_t>()) : nullptr;
    if (!live) throw FieldError("mesh id " + j["meshId"].dump() + " names no live mesh");
    m = live;
    return;
  }
  // Built in a local pointer, so an error in any array below discards the new mesh and leaves m
  // unchanged.
  auto mesh = Mesh::Create(j.value("name", std::string()));
  std::vector<Vector3> v;
  Codec<std::vector<Vector3>>::Load(v, j.value("vertices", Json::array()), ctx);
  std::vector<int> t;
  Codec<std::vector<int>>::Load(t, j.value("triangles", Json::array()), ctx);
  if (t.size() % 3 != 0) throw FieldError("mesh triangles: " + std::to_string(t.size()) + " indices is not a multiple of 3");
  // Checked before the arrays are handed over, because a bad index would keep the whole mesh from
  // being drawn.
  for (int i : t)
    if (i < 0 || i >= static_cast<int>(v.size()))
      throw FieldError("mesh triangles: index " + std::to_string(i) + " outside 0.." + std::to_string(v.size()) + "");
  mesh->SetVertices(std::move(v));
  mesh->SetTriangles(std::move(t));
  if (j.contains("colors")) {
    std::vector<Color> c;
    Codec<std::vector<Color>>::Load(c, j["colors"], ctx);
    mesh->SetColors(std::move(c));
  }
  if (j.contains("uv")) {
    std::vector<Vector2> uv;
    Codec<std::vector<Vector2>>::Load(uv, j["uv"], ctx);
    mesh->SetUVs(std::move(uv));
  }
  if (j.contains("normals")) {
    std::vector<Vector3> n;
    Codec<std::vector<Vector3>>::Load(n, j["normals"], ctx);
    mesh->SetNormals(std::move(n));
  } else {
    // Needs the vertices and triangles set above, so it cannot move ahead of them.
    mesh->RecalculateNormals();
  }
  m = mesh;
}

}  // namespace engine
