#pragma once
// Shared helpers of the city generator tests: the real description, and the generated scene
// read back as plain boxes and markers (what a consumer of the file sees).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ProjectSettings.h"
#include "tools/citygen/CityDescription.h"
#include "tools/citygen/CityOutput.h"

namespace citygen::test {

inline CityDescription RealDescription() { return LoadCityDescription(engine::ContentPath("city/city.json")); }

/// An entity of the scene file with its world position (groups have no transform of their own).
struct SceneEntity {
  std::string name, tag, group;
  std::string path;  // names from the root joined by '/', as World::Find takes them
  int layer = 0;
  double px = 0, py = 0, pz = 0;  // position
  double sx = 0, sy = 0, sz = 0;  // scale (the extent of a box); 0 for markers
  bool box = false;
  double top() const { return py + sy / 2; }
  bool CoversXZ(double x, double z, double margin = 0) const {
    return x >= px - sx / 2 - margin && x <= px + sx / 2 + margin && z >= pz - sz / 2 - margin && z <= pz + sz / 2 + margin;
  }
  bool OverlapsXZ(const SceneEntity& o, double tolerance) const {
    return px - sx / 2 < o.px + o.sx / 2 - tolerance && o.px - o.sx / 2 < px + sx / 2 - tolerance &&
           pz - sz / 2 < o.pz + o.sz / 2 - tolerance && o.pz - o.sz / 2 < pz + sz / 2 - tolerance;
  }
};

inline void Flatten(const nlohmann::json& list, const std::string& group, const std::string& parentPath,
                    std::vector<SceneEntity>& out) {
  for (const auto& e : list) {
    SceneEntity s;
    s.name = e.value("name", "");
    s.path = parentPath.empty() ? s.name : parentPath + "/" + s.name;
    s.tag = e.value("tag", "");
    s.group = group;
    if (e.contains("layer")) s.layer = e["layer"].is_string() ? engine::LayerMask::NameToLayer(e["layer"].get<std::string>()) : e["layer"].get<int>();
    if (e.contains("transform")) {
      const auto& t = e["transform"];
      if (t.contains("position")) {
        s.px = t["position"][0];
        s.py = t["position"][1];
        s.pz = t["position"][2];
      }
      if (t.contains("scale")) {
        s.sx = t["scale"][0];
        s.sy = t["scale"][1];
        s.sz = t["scale"][2];
        s.box = true;
      }
      out.push_back(s);
    }
    if (e.contains("children")) Flatten(e["children"], s.name, s.path, out);
  }
}

inline std::vector<SceneEntity> SceneEntities(const std::string& sceneText) {
  std::vector<SceneEntity> out;
  Flatten(nlohmann::json::parse(sceneText)["entities"], "", "", out);
  return out;
}

}  // namespace citygen::test
