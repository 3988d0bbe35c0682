/*
 * Turns a box or an indexed mesh into world-space triangles for the navigation-mesh input.
 * Enabling the component only makes sure that the NavigationSystem exists; the geometry is read
 * when AppendTo is called, from the fields and the transform as they are at that moment. A box
 * also goes in as a solid, a mesh as triangles alone.
 */
#include "engine/navigation/NavMeshSource.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshInput.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshSource::Reflect(TypeBuilder<NavMeshSource>& t) {
  t.field("area", &NavMeshSource::area)
      .field("shape", &NavMeshSource::shape)
      .field("center", &NavMeshSource::center)
      .field("size", &NavMeshSource::size)
      .field("vertices", &NavMeshSource::vertices)
      .field("indices", &NavMeshSource::indices);
}

void NavMeshSource::OnEnable() {
  // The system must exist by the time the scene's load is announced, so that it builds the mesh.
  World::Current().GetOrAddSystem<NavigationSystem>();
}

void NavMeshSource::AppendTo(NavMeshInput& input) const {
  int a = area;
  // The whole source is dropped here, because AddTriangle would silently turn an unknown area into
  // a blocking one.
  if (a < 0 || a > NavMesh::MaxArea) {
    Log::Error("NavMeshSource on '" + entity().name + "': area " + std::to_string(a) + " is out of range 0.." +
               std::to_string(NavMesh::MaxArea) + "; the source is skipped");
    return;
  }
  const Transform& t = transform();
  const Vector3 s = t.lossyScale();
  // A mirroring scale turns the winding over; swap two corners to keep the faces' sides.
  const bool mirrored = s.x * s.y * s.z < 0;
  // Scale (-1, 1, 1) gives a product of -1 and swaps p1 with p2; (-1, 1, -1) gives +1, a plain
  // half turn, and keeps the order.
  auto add = [&](Vector3 p0, Vector3 p1, Vector3 p2) {
    if (mirrored) input.AddTriangle(t.TransformPoint(p0), t.TransformPoint(p2), t.TransformPoint(p1), a);
    else input.AddTriangle(t.TransformPoint(p0), t.TransformPoint(p1), t.TransformPoint(p2), a);
  };
  if (shape == NavMeshSourceShape::Box) {
    // The same corners and faces as NavMeshInput::AddBox, transformed to world space.
    const Vector3 h = size * 0.5f;
    Vector3 p[8];
    for (int i = 0; i < 8; ++i)
      p[i] = center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    static const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {1, 3, 7, 5}, {0, 4, 6, 2}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : faces) {
      add(p[f[0]], p[f[1]], p[f[2]]);
      add(p[f[0]], p[f[2]], p[f[3]]);
    }
    Vector3 world[8];
    for (int i = 0; i < 8; ++i) world[i] = t.TransformPoint(p[i]);
    // AddSolid takes the corners in any order, so mirroring needs no swap here.
    input.AddSolid(world);
    return;
  }
  if (indices.size() % 3 != 0)
    Log::Error("NavMeshSource on '" + entity().name + "': " + std::to_string(indices.size()) +
               " indices is not a multiple of 3; the last triangle is skipped");
  bool reported = false;
  const int n = static_cast<int>(vertices.size());
  // Stopping at i + 2 leaves out an incomplete tail: with 7 indices, triangles start at 0 and 3
  // only.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const int i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
    // Checked before the casts to size_t below, which would turn a negative index into a huge one.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
      if (!reported)
        Log::Error("NavMeshSource on '" + entity().name + "': triangle " + std::to_string(i / 3) +
                   " has an index outside 0.." + std::to_string(n - 1) + "; such triangles are skipped");
      reported = true;
      continue;
    }
    add(vertices[static_cast<size_t>(i0)], vertices[static_cast<size_t>(i1)], vertices[static_cast<size_t>(i2)]);
  }
}

}  // namespace engine
