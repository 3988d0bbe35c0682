#include "Population.h"

#include <algorithm>
#include <filesystem>

#include "StandIns.h"
#include "engine/core/Entity.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"

namespace bench {

using namespace engine;

const std::vector<PopulationKind>& PopulationKinds() {
  static const std::vector<PopulationKind> kinds = {
      {"pedestrians", {"Pedestrian_"}, false},
      {"cars", {"Car_"}, true},
      {"cops", {"Cop_", "Police_"}, false},
      {"copcars", {"CopCar_", "PoliceCar_"}, true},
  };
  return kinds;
}

Population::Population(const StreetNetwork& streets, Vector3 around, float radius)
    : streets_(streets), around_(around), radius_(radius) {}

std::vector<std::string> Population::TemplatesFor(const PopulationKind& kind) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ContentPath("templates"), ec)) {
    if (entry.path().extension() != ".json") continue;
    const std::string stem = entry.path().stem().string();
    // "Cop" or "Cop_Rookie" for the prefix "Cop_".
    for (const std::string& prefix : kind.prefixes)
      if (stem.rfind(prefix, 0) == 0 || stem == prefix.substr(0, prefix.size() - 1)) {
        names.push_back(stem);
        break;
      }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Population::Within(const Vector3& p) const {
  if (radius_ <= 0) return true;
  const Vector3 d{p.x - around_.x, 0, p.z - around_.z};
  return d.magnitude() <= radius_;
}

bool Population::FarFromOthers(const Vector3& p, float spacing, const std::vector<Vector3>& others) const {
  for (const Vector3& o : others)
    if ((o - p).sqrMagnitude() < spacing * spacing) return false;
  return true;
}

bool Population::PavementPoint(Vector3& out) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    Vector3 p;
    const bool ok = radius_ > 0 ? NavMesh::RandomPointInRadius(around_, radius_, p) : NavMesh::RandomPoint(p);
    if (!ok) return false;
    if (!Within(p) || !FarFromOthers(p, 0.8f, walkers_)) continue;
    walkers_.push_back(p);
    out = p;
    return true;
  }
  return false;
}

bool Population::StreetPoint(StreetSpot& out, bool atNode) {
  if (streets_.empty()) return false;
  for (int attempt = 0; attempt < 400; ++attempt) {
    StreetSpot s = streets_.RandomSpot();
    if (atNode) s.position = streets_.LanePoint(s.path, s.segment, s.forward);
    if (!Within(s.position) || !FarFromOthers(s.position, 8.0f, vehicles_)) continue;
    vehicles_.push_back(s.position);
    out = s;
    return true;
  }
  return false;
}

SpawnReport Population::Spawn(const PopulationKind& kind, int count, bool standIns, bool wander) {
  SpawnReport r;
  r.kind = kind.name;
  r.requested = count;
  if (count <= 0) return r;
  World& world = World::Current();
  r.templates = TemplatesFor(kind);
  std::vector<std::shared_ptr<const Template>> templates;
  for (const std::string& name : r.templates)
    if (auto t = TemplateLibrary::Get().Find(name)) templates.push_back(std::move(t));
  if (templates.empty()) {
    r.templates.clear();
    if (!standIns) {
      r.note = "no template (" + kind.prefixes.front() + "*) in content/templates: skipped";
      return r;
    }
    r.standIns = true;
    r.note = "no template (" + kind.prefixes.front() + "*): bench stand-ins";
  } else if (wander && !kind.vehicle) {
    r.note = "driven by the bench's wandering walker";
  }
  for (int i = 0; i < count; ++i) {
    if (kind.vehicle) {
      StreetSpot spot;
      if (!StreetPoint(spot, !r.standIns)) {
        r.note += (r.note.empty() ? "" : "; ") + std::string("no free street spot left");
        break;
      }
      const Vector3 at = spot.position + Vector3{0, 0.3f, 0};
      if (r.standIns) {
        Entity* car = MakeCarBody(world, at, spot.rotation, kind.name == "copcars" ? "StandInCopCar" : "StandInCar");
        auto* driver = car->AddComponent<StandInDriver>();
        driver->network = &streets_;
        driver->route = spot;
      } else {
        // The template with a PlaceOnWay naming the spot's node: the car starts on the way
        // network with its driver's current and next node set, as the traffic spawner does it.
        const Template& t = *templates[static_cast<size_t>(i) % templates.size()];
        Json root = t.root();
        root["components"].push_back({{"type", "PlaceOnWay"},
                                      {"fields",
                                       {{"node", streets_.NodeEntityPath(spot.path, spot.segment, spot.forward)},
                                        {"wayMove", spot.forward ? 2 : 3}}}});
        world.Instantiate(Template(t.name(), std::move(root), t.file()), at, spot.rotation);
      }
    } else {
      Vector3 at;
      if (!PavementPoint(at)) {
        r.note += (r.note.empty() ? "" : "; ") + std::string("no navmesh point left (is there a mesh?)");
        break;
      }
      const Quaternion yaw = Quaternion::Euler(0, static_cast<float>((i * 137) % 360), 0);
      if (r.standIns) {
        Entity* e = MakeWalkerBody(world, at, kind.name == "cops" ? "StandInCop" : "StandInPedestrian");
        e->transform().SetRotation(yaw);
        e->AddComponent<StandInWalker>();
      } else {
        Entity* e = world.Instantiate(*templates[static_cast<size_t>(i) % templates.size()], at, yaw);
        if (e && wander) e->AddComponent<StandInWalker>();
      }
    }
    ++r.spawned;
  }
  return r;
}

}  // namespace bench
