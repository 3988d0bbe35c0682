#include "game/vehicles/Skidmarks.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"
#include "game/vehicles/WheelSkidmarks.h"

using namespace engine;

namespace game {

void Skidmarks::Reflect(TypeBuilder<Skidmarks>& t) {
  t.field("maxMarks", &Skidmarks::maxMarks)
      .field("markWidth", &Skidmarks::markWidth)
      .field("groundOffset", &Skidmarks::groundOffset)
      .field("minDistance", &Skidmarks::minDistance)
      .field("skidmake", &Skidmarks::skidmake)
      .field("numMarks", &Skidmarks::numMarks)
      .method("LogCount", &Skidmarks::LogCount);
}

void Skidmarks::LogCount() { Log::Info("Skidmarks: " + std::to_string(numMarks) + " sections"); }

void Skidmarks::Awake() {
  // A buffer of no slots would make every slot lookup a division by zero.
  if (maxMarks < 1) {
    Log::Warning("Skidmarks: maxMarks " + std::to_string(maxMarks) + " is below 1; using 1");
    maxMarks = 1;
  }
  skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
  MeshFilter* filter = GetComponent<MeshFilter>();
  if (!filter) filter = entity().AddComponent<MeshFilter>();
  if (!filter->mesh) filter->mesh = Mesh::Create("Skidmarks");
  filter->mesh->MarkDynamic();
}

void Skidmarks::Start() {
  // The mesh holds world coordinates, so the entity itself must not move them.
  Transform& t = transform();
  if (t.position() != Vector3::zero) t.SetPosition(Vector3::zero);
  t.SetRotation(Quaternion::identity);
}

const markSection& Skidmarks::Section(int64_t index) const { return skidmarks[static_cast<size_t>(Slot(index))]; }

int64_t Skidmarks::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity, int64_t lastIndex) {
  if (intensity > 1.0f) intensity = 1.0f;
  if (!(intensity >= 0.0f)) return -1;  // negative (or NaN)
  if (skidmarks.empty()) return -1;     // before Awake
  markSection& c = skidmarks[static_cast<size_t>(Slot(numMarks))];
  c.pos = pos + normal * groundOffset;
  c.normal = normal;
  c.intensity = intensity;
  c.lastIndex = lastIndex;
  if (lastIndex != -1) {
    markSection& l = skidmarks[static_cast<size_t>(Slot(lastIndex))];
    // Two sections at the same spot (or one straight above the other) have no side direction:
    // the safe normalise gives zero and the quad has no width instead of NaN corners.
    const Vector3 side = Vector3::Cross(c.pos - l.pos, normal).normalized();
    const Vector3 half = side * (markWidth * 0.5f);
    c.posl = c.pos + half;
    c.posr = c.pos - half;
    c.tangent = Vector4(side, 1.0f);
    if (l.lastIndex == -1) {
      // The strip's first section takes the second's edge points: the first quad has no length.
      l.tangent = c.tangent;
      l.posl = c.posl;
      l.posr = c.posr;
    }
  }
  updated = true;
  return numMarks++;
}

void Skidmarks::AttachWheels() {
  if (skidmake) return;
  // Wheels whose template already carries a mark maker keep theirs.
  for (WheelCollider* w : World::Current().FindObjectsOfType<WheelCollider>())
    if (!w->GetComponent<WheelSkidmarks>()) w->entity().AddComponent<WheelSkidmarks>();
  skidmake = true;
}

void Skidmarks::LateUpdate() {
  // Only the first frame adds mark makers, so the scene search is not repeated after it.
  AttachWheels();
  RebuildIfUpdated();
}

void Skidmarks::RebuildIfUpdated() {
  if (!updated) return;
  updated = false;
  RebuildMesh();
}

void Skidmarks::RebuildMesh() {
  MeshFilter* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->mesh) return;
  const int64_t capacity = static_cast<int64_t>(skidmarks.size());
  const int64_t live = std::min(numMarks, capacity);
  // A predecessor is still in the ring when its total index is one of the last `capacity` ones.
  const int64_t oldestKept = numMarks - capacity;
  auto drawable = [&](const markSection& s) { return s.lastIndex != -1 && s.lastIndex >= oldestKept; };

  size_t n = 0;
  for (int64_t i = 0; i < live; ++i)
    if (drawable(skidmarks[static_cast<size_t>(i)])) ++n;

  std::vector<Vector3> vertices(4 * n), normals(4 * n);
  std::vector<Vector4> tangents(4 * n);
  std::vector<Color> colors(4 * n);
  std::vector<Vector2> uvs(4 * n);
  std::vector<int> triangles(6 * n);
  size_t k = 0;
  for (int64_t i = 0; i < live; ++i) {
    const markSection& c = skidmarks[static_cast<size_t>(i)];
    if (!drawable(c)) continue;
    const markSection& l = skidmarks[static_cast<size_t>(Slot(c.lastIndex))];
    const size_t v = 4 * k;
    vertices[v] = l.posl;
    vertices[v + 1] = l.posr;
    vertices[v + 2] = c.posl;
    vertices[v + 3] = c.posr;
    normals[v] = normals[v + 1] = l.normal;
    normals[v + 2] = normals[v + 3] = c.normal;
    tangents[v] = tangents[v + 1] = l.tangent;
    tangents[v + 2] = tangents[v + 3] = c.tangent;
    colors[v] = colors[v + 1] = Color(0, 0, 0, l.intensity);
    colors[v + 2] = colors[v + 3] = Color(0, 0, 0, c.intensity);
    uvs[v] = Vector2(0, 0);
    uvs[v + 1] = Vector2(1, 0);
    uvs[v + 2] = Vector2(0, 1);
    uvs[v + 3] = Vector2(1, 1);
    const int b = static_cast<int>(v);
    const size_t tri = 6 * k;
    triangles[tri] = b;
    triangles[tri + 1] = b + 2;
    triangles[tri + 2] = b + 1;
    triangles[tri + 3] = b + 2;
    triangles[tri + 4] = b + 3;
    triangles[tri + 5] = b + 1;
    ++k;
  }
  Mesh& mesh = *filter->mesh;
  // Triangles first go empty so no index ever points past the new, possibly shorter arrays.
  mesh.SetTriangles({});
  mesh.SetVertices(std::move(vertices));
  mesh.SetNormals(std::move(normals));
  mesh.SetTangents(std::move(tangents));
  mesh.SetColors(std::move(colors));
  mesh.SetUVs(std::move(uvs));
  mesh.SetTriangles(std::move(triangles));
}

}  // namespace game
