#include "game/vehicles/MapIcon.h"

#include <cmath>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace game {

using namespace engine;

void MapIcon::Reflect(TypeBuilder<MapIcon>& t) {
  t.field("shape", &MapIcon::shape)
      .field("size", &MapIcon::size)
      .field("fillColor", &MapIcon::fillColor)
      .field("outlineColor", &MapIcon::outlineColor)
      .field("outline", &MapIcon::outline);
}

namespace {

// The outline of the shape as a fan around its first point, unit size, pointing along +Y, running
// clockwise as seen from the front (−Z).
std::vector<Vector2> Outline(MapIconShape shape) {
  if (shape == MapIconShape::Arrow) return {{0, -0.18f}, {-0.42f, -0.5f}, {0, 0.5f}, {0.42f, -0.5f}};
  std::vector<Vector2> ring{{0, 0}};
  constexpr int kSegments = 24;
  for (int i = 0; i <= kSegments; ++i) {
    const float a = 2.0f * Mathf::PI * static_cast<float>(i) / kSegments;
    ring.push_back({0.5f * std::sin(a), 0.5f * std::cos(a)});
  }
  return ring;
}

// Adds the fan of `pts` scaled about `centre` at depth z in one colour.
void AddFan(const std::vector<Vector2>& pts, Vector2 centre, float scale, float z, Color c, std::vector<Vector3>& v,
            std::vector<Color>& col, std::vector<int>& tri) {
  const int base = static_cast<int>(v.size());
  for (Vector2 p : pts) {
    v.push_back({centre.x + (p.x - centre.x) * scale, centre.y + (p.y - centre.y) * scale, z});
    col.push_back(c);
  }
  const int n = static_cast<int>(pts.size());
  for (int i = 1; i + 1 < n; ++i) tri.insert(tri.end(), {base, base + i, base + i + 1});
}

}  // namespace

void MapIcon::Build() {
  MeshFilter* filter = entity().GetComponent<MeshFilter>();
  if (!filter) return;
  const std::vector<Vector2> pts = Outline(shape);
  // The rim is the same shape grown about the shape's middle, a little behind the fill.
  const Vector2 centre = shape == MapIconShape::Arrow ? Vector2{0, -0.05f} : Vector2{0, 0};
  std::vector<Vector3> v;
  std::vector<Color> col;
  std::vector<int> tri;
  AddFan(pts, centre, 1 + 2 * outline, 0.02f, outlineColor, v, col, tri);
  AddFan(pts, centre, 1, 0, fillColor, v, col, tri);
  for (Vector3& p : v) p = Vector3{p.x * size, p.y * size, p.z * size};
  auto mesh = Mesh::Create(shape == MapIconShape::Arrow ? "MapArrow" : "MapDisc");
  mesh->SetVertices(std::move(v));
  mesh->SetColors(std::move(col));
  mesh->SetTriangles(std::move(tri));
  mesh->RecalculateNormals();
  filter->mesh = mesh;
}

}  // namespace game
