#pragma once
// Small street scenes for the navigation tests, built in code: a ground slab, box buildings
// (area 0) and a private cache directory per test process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "support/SceneFixture.h"

namespace engine::test {

/// Points the navmesh cache at a fresh directory for the lifetime of the object.
class TempCacheDir {
 public:
  TempCacheDir() {
    char tmpl[] = "/tmp/skyreach-navtest-XXXXXX";
    path = mkdtemp(tmpl);
    setenv("SKYREACH_CACHE_DIR", path.c_str(), 1);
  }
  ~TempCacheDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    unsetenv("SKYREACH_CACHE_DIR");
  }
  std::string path;
};

class NavTest : public ::testing::Test {
 protected:
  TempCacheDir cache;
  SceneFixture f;

  /// A walkable slab whose top is at y = 0.
  NavMeshSource* Ground(Vector3 center, Vector3 size, int area = 1) {
    Entity* e = f.Create("Ground");
    e->transform().SetPosition(center - Vector3{0, size.y * 0.5f, 0});
    auto* s = e->AddComponent<NavMeshSource>();
    s->size = size;
    s->area = area;
    return s;
  }
  /// A box standing on the ground (area 0: blocks, roof not walkable).
  NavMeshSource* Building(Vector3 footprintCenter, Vector3 size, const std::string& name = "Building") {
    Entity* e = f.Create(name);
    e->transform().SetPosition(footprintCenter + Vector3{0, size.y * 0.5f, 0});
    auto* s = e->AddComponent<NavMeshSource>();
    s->size = size;
    s->area = 0;
    return s;
  }
  /// The standard street: 60 x 60 m ground, one 4 x 4 x 3 m building at the origin.
  void Street() {
    Ground({0, 0, 0}, {60, 1, 60});
    Building({0, 0, 0}, {4, 3, 4});
  }
  NavMeshBuildReport Build(bool useCache = true) {
    return NavMeshBuilder::BuildNow(f.world.GetOrAddSystem<NavigationSystem>().buildSettings, useCache);
  }
};

/// True when a point lies inside the axis-aligned footprint (x/z) of a box centred at c.
inline bool InsideFootprint(Vector3 p, Vector3 c, Vector3 size) {
  return std::fabs(p.x - c.x) < size.x * 0.5f && std::fabs(p.z - c.z) < size.z * 0.5f;
}

/// True when the polyline enters the footprint anywhere (sampled every 5 cm).
inline bool PathEnters(const std::vector<Vector3>& corners, Vector3 c, Vector3 size) {
  for (size_t i = 1; i < corners.size(); ++i) {
    const float len = (corners[i] - corners[i - 1]).magnitude();
    const int steps = std::max(1, static_cast<int>(len / 0.05f));
    for (int k = 0; k <= steps; ++k)
      if (InsideFootprint(Vector3::Lerp(corners[i - 1], corners[i], static_cast<float>(k) / steps), c, size)) return true;
  }
  return false;
}

}  // namespace engine::test
