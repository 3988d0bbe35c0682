/*
 * Builds the vertex and triangle lists of boxes, flat faces, surfaces of revolution and cylinders,
 * and keeps the finished meshes in function-local caches. The shape functions add vertices with
 * outward normals to a Builder, then name triangles by index; the Builder derives the winding from
 * those normals, so callers need not care about it. Get and Round build a mesh on first request
 * and return the same object afterwards, so a change made through one pointer reaches every
 * holder. Find goes through the name table to Get.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "engine/core/Mathf.h"

namespace engine {
namespace {

// v, n and uv run in parallel, one entry per vertex, and t holds three indices per triangle.
// Corners that share a position but differ in normal or texture coordinate need separate vertices.
struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> t;

  int Add(Vector3 p, Vector3 normal, Vector2 texcoord = {}) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(texcoord);
    return static_cast<int>(v.size()) - 1;
  }
  /// Adds a triangle wound so that its face normal agrees with its vertex normals.
  void Tri(int a, int b, int c) {
    const Vector3 face = Vector3::Cross(v[static_cast<size_t>(b)] - v[static_cast<size_t>(a)],
                                        v[static_cast<size_t>(c)] - v[static_cast<size_t>(a)]);
    // Only the sign of the dot product below counts, so the sum is not normalised. The first
    // triangle of the cube's top has face (0, -1, 0) and hint (0, 3, 0); the dot is -3, so b and c
    // swap.
    const Vector3 hint = n[static_cast<size_t>(a)] + n[static_cast<size_t>(b)] + n[static_cast<size_t>(c)];
    if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (poles)
    if (Vector3::Dot(face, hint) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // The corners must follow the outline in order, as the split runs along the a-c diagonal; either
  // direction round will do.
  void Quad(int a, int b, int c, int d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Moves the lists out, so a Builder yields one mesh and is then spent.
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = Mesh::Create(name);
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

// u and w are half edges measured from the centre, so the face is twice as long as each: {5, 0, 0}
// spans x from -5 to 5. Each face has its own four vertices, which keeps the cube's edges hard.
void Face(Builder& b, Vector3 normal, Vector3 u, Vector3 w, Vector3 centre) {
  const int a = b.Add(centre - u - w, normal, {0, 0});
  const int c = b.Add(centre + u - w, normal, {1, 0});
  const int d = b.Add(centre + u + w, normal, {1, 1});
  const int e = b.Add(centre - u + w, normal, {0, 1});
  b.Quad(a, c, d, e);
}

std::shared_ptr<Mesh> MakeCube() {
  Builder b;
  const float h = 0.5f;
  Face(b, Vector3::right, {0, 0, h}, {0, h, 0}, {h, 0, 0});
  Face(b, Vector3::left, {0, 0, h}, {0, h, 0}, {-h, 0, 0});
  Face(b, Vector3::up, {h, 0, 0}, {0, 0, h}, {0, h, 0});
  Face(b, Vector3::down, {h, 0, 0}, {0, 0, h}, {0, -h, 0});
  Face(b, Vector3::forward, {h, 0, 0}, {0, h, 0}, {0, 0, h});
  Face(b, Vector3::back, {h, 0, 0}, {0, h, 0}, {0, 0, -h});
  return b.Build("Cube");
}

/// A sphere-like surface of revolution about Y: rings from bottom (−π/2) to top (+π/2), with the
/// body split at y = 0 and stretched by `halfBody` (0 for a sphere, 0.5 for the unit capsule).
std::shared_ptr<Mesh> MakeRound(const char* name, float radius, float halfBody, int segments, int rings) {
  Builder b;
  std::vector<std::vector<int>> grid;
  auto ringAt = [&](float lat, float yShift) {
    std::vector<int> row;
    // Runs one step past the last segment: the first and last columns share a position but have u
    // = 0 and u = 1, so a texture wraps without running backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      const float lon = Mathf::PI * 2.0f * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3 dir{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
      row.push_back(b.Add(dir * radius + Vector3{0, yShift, 0}, dir,
                          {static_cast<float>(s) / static_cast<float>(segments), 0.5f + 0.5f * std::sin(lat)}));
    }
    grid.push_back(std::move(row));
  };
  const int half = rings / 2;
  // Both loops add a row at the equator, which makes rings + 2 rows in all. With halfBody 0 the
  // two rows coincide and Tri drops the band between them; with 0.5 they lie at y = -0.5 and 0.5,
  // and that band becomes the capsule's straight body.
  for (int r = 0; r <= half; ++r) ringAt(-Mathf::PI * 0.5f + Mathf::PI * 0.5f * static_cast<float>(r) / static_cast<float>(half), -halfBody);
  for (int r = 0; r <= half; ++r) ringAt(Mathf::PI * 0.5f * static_cast<float>(r) / static_cast<float>(half), halfBody);
  for (size_t r = 0; r + 1 < grid.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      const auto i = static_cast<size_t>(s);
      // In the bottom and top bands one edge of the quad shrinks to a point, so one of its two
      // triangles is dropped and the other remains.
      b.Quad(grid[r][i], grid[r][i + 1], grid[r + 1][i + 1], grid[r + 1][i]);
    }
  return b.Build(name);
}

/// A cylinder about the Y axis (or the X axis for wheels) with flat caps.
std::shared_ptr<Mesh> MakeCylinder(const char* name, float radius, float halfHeight, int segments, bool alongX) {
  Builder b;
  // Turns the Y axis onto X by a quarter turn about Z: (0, 1, 0) becomes (1, 0, 0). Positions and
  // normals must both pass through it, or lighting and winding would disagree with the shape.
  auto P = [&](float x, float y, float z) { return alongX ? Vector3{y, -x, z} : Vector3{x, y, z}; };
  std::vector<int> lo, hi;
  for (int s = 0; s <= segments; ++s) {
    const float a = Mathf::PI * 2.0f * static_cast<float>(s) / static_cast<float>(segments);
    const float x = std::sin(a) * radius, z = std::cos(a) * radius;
    const Vector3 n = P(std::sin(a), 0, std::cos(a));
    const float u = static_cast<float>(s) / static_cast<float>(segments);
    lo.push_back(b.Add(P(x, -halfHeight, z), n, {u, 0}));
    hi.push_back(b.Add(P(x, halfHeight, z), n, {u, 1}));
  }
  for (int s = 0; s < segments; ++s) {
    const auto i = static_cast<size_t>(s);
    b.Quad(lo[i], lo[i + 1], hi[i + 1], hi[i]);
  }
  // The caps repeat the rim positions with axial normals, because sharing the side's radial ones
  // would shade the edge as if it were rounded.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? halfHeight : -halfHeight;
    const Vector3 n = P(0, cap ? 1.0f : -1.0f, 0);
    const int centre = b.Add(P(0, y, 0), n, {0.5f, 0.5f});
    std::vector<int> rim;
    for (int s = 0; s <= segments; ++s) {
      const float a = Mathf::PI * 2.0f * static_cast<float>(s) / static_cast<float>(segments);
      rim.push_back(b.Add(P(std::sin(a) * radius, y, std::cos(a) * radius), n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
    }
    for (int s = 0; s < segments; ++s) b.Tri(centre, rim[static_cast<size_t>(s)], rim[static_cast<size_t>(s) + 1]);
  }
  return b.Build(name);
}

std::shared_ptr<Mesh> MakePlane() {
  Builder b;
  Face(b, Vector3::up, {5, 0, 0}, {0, 0, 5}, Vector3::zero);
  return b.Build("Plane");
}

std::shared_ptr<Mesh> MakeQuad() {
  Builder b;
  Face(b, Vector3::back, {0.5f, 0, 0}, {0, 0.5f, 0}, Vector3::zero);
  return b.Build("Quad");
}

// Indexed by the enum's value in Name and Find, so the order must match PrimitiveType.
constexpr std::array<const char*, 7> kNames = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad", "Wheel"};

}  // namespace

std::shared_ptr<Mesh> Primitives::Get(PrimitiveType type) {
  static std::array<std::shared_ptr<Mesh>, 7> cache;
  // The type indexes the array unchecked, so it must be one of the enumerators.
  auto& slot = cache[static_cast<size_t>(type)];
  if (slot) return slot;
  switch (type) {
    case PrimitiveType::Sphere: slot = MakeRound("Sphere", 0.5f, 0.0f, 20, 14); break;
    case PrimitiveType::Capsule: slot = MakeRound("Capsule", 0.5f, 0.5f, 16, 12); break;
    case PrimitiveType::Cylinder: slot = MakeCylinder("Cylinder", 0.5f, 1.0f, 20, false); break;
    case PrimitiveType::Cube: slot = MakeCube(); break;
    case PrimitiveType::Plane: slot = MakePlane(); break;
    case PrimitiveType::Quad: slot = MakeQuad(); break;
    case PrimitiveType::Wheel: slot = MakeCylinder("Wheel", 0.5f, 0.5f, 20, true); break;
  }
  return slot;
}

// Matches exactly, including case; meshes made by Round are not found here.
std::shared_ptr<Mesh> Primitives::Find(std::string_view name) {
  if (name == "Box") return Get(PrimitiveType::Cube);
  for (size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return Get(static_cast<PrimitiveType>(i));
  return nullptr;
}

std::shared_ptr<Mesh> Primitives::Round(bool capsule, int segments, int rings) {
  segments = std::max(3, segments);
  // Rings are made even because MakeRound halves them: 5 becomes 6, and 0 becomes 2. Clamping
  // before the lookup lets requests that end up equal share one mesh.
  rings = std::max(2, rings + (rings % 2));
  static std::map<std::tuple<bool, int, int>, std::shared_ptr<Mesh>> cache;
  // This cache is separate from Get's, so Round(false, 20, 14) has the shape of the built-in
  // sphere but is another object. Entries are kept until the program ends.
  auto& slot = cache[{capsule, segments, rings}];
  if (!slot) {
    const std::string name = std::string(capsule ? "Capsule" : "Sphere") + "_" + std::to_string(segments) + "x" + std::to_string(rings);
    slot = MakeRound(name.c_str(), 0.5f, capsule ? 0.5f : 0.0f, segments, rings);
  }
  return slot;
}

const char* Primitives::Name(PrimitiveType type) { return kNames[static_cast<size_t>(type)]; }

std::vector<std::string_view> Primitives::Names() { return {kNames.begin(), kNames.end()}; }

}  // namespace engine
