#include "Population.h"

#include <algorithm>
#include <filesystem>

#include "StandIns.h"
#include "engine/core/Entity.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "game/npc/AIBehaviour.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/DestroyGameObject.h"

namespace bench {

using namespace engine;

// The civilian cars exclude Car_Cop by name because it also begins with their prefix Car_ and
// would otherwise drive as ordinary traffic.
const std::vector<PopulationKind>& PopulationKinds() {
  static const std::vector<PopulationKind> kinds = {
      {"pedestrians", {"Pedestrian_"}, {}, false},
      {"cars", {"Car_"}, {"Car_Cop"}, true},
      {"cops", {"Cop_", "Police_"}, {}, false},
      {"copcars", {"Car_Cop", "CopCar_", "PoliceCar_"}, {}, true},
  };
  return kinds;
}

Population::Population(const StreetNetwork& streets, Vector3 around, float radius)
    : streets_(streets), around_(around), radius_(radius) {}

std::vector<std::string> Population::TemplatesFor(const PopulationKind& kind) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code overload a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(ContentPath("templates"), ec)) {
    if (entry.path().extension() != ".json") continue;
    const std::string stem = entry.path().stem().string();
    if (std::find(kind.exclude.begin(), kind.exclude.end(), stem) != kind.exclude.end()) continue;
    // "Cop" or "Cop_Rookie" for the prefix "Cop_".
    for (const std::string& prefix : kind.prefixes)
      if (stem.rfind(prefix, 0) == 0 || stem == prefix.substr(0, prefix.size() - 1)) {
        names.push_back(stem);
        break;
      }
  }
  // Directory order is unspecified. Spawn deals templates out by index, so sorting keeps the same
  // mix from one machine to the next.
  std::sort(names.begin(), names.end());
  return names;
}

// Height is ignored, so the radius describes an upright cylinder; zero or less means no limit.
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

// Draws points until one is in range and at least 0.8 m from the others, then reserves it. Gives
// up after 200 tries, so a crowded area ends in false instead of an endless loop.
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
    // Moved onto the node before the checks, so that range and the 8 m spacing are tested on the
    // place the car really gets.
    if (atNode) s.position = streets_.LanePoint(s.path, s.segment, s.forward);
    if (!Within(s.position) || !FarFromOthers(s.position, 8.0f, vehicles_)) continue;
    vehicles_.push_back(s.position);
    out = s;
    return true;
  }
  return false;
}

bool Population::CountIn(Entity& e, bool human) {
  game::AIContoller* m = game::AIContoller::Manager();
  if (!m) return false;
  // As the spawner's MarkCounted: the car templates serve parked cars too and carry no despawn.
  auto* d = e.GetComponent<game::DestroyGameObject>();
  // An existing component keeps its own human and vehicle settings; they are filled in only on one
  // added here.
  if (!d) {
    d = e.AddComponent<game::DestroyGameObject>();
    d->human = human;
    d->vehicle = !human;
  }
  d->counted = true;
  if (human) m->currentHumans += 1;
  else m->currentVehicles += 1;
  return true;
}

// May deliver fewer than asked for: the report then holds both numbers and usually a note with the
// reason. A count of zero or less returns before any template is looked up.
SpawnReport Population::Spawn(const PopulationKind& kind, int count, const SpawnOptions& options) {
  SpawnReport r;
  r.kind = kind.name;
  r.requested = count;
  if (count <= 0) return r;
  World& world = World::Current();
  r.templates = TemplatesFor(kind);
  std::vector<std::shared_ptr<const Template>> templates;
  for (const std::string& name : r.templates)
    if (auto t = TemplateLibrary::Get().Find(name)) templates.push_back(std::move(t));
  const bool cops = kind.name == "cops" || kind.name == "copcars";
  if (templates.empty()) {
    r.templates.clear();
    if (!options.standIns) {
      r.note = "no template (" + kind.prefixes.front() + "*) in content/templates: skipped";
      return r;
    }
    r.standIns = true;
    r.note = "no template (" + kind.prefixes.front() + "*): bench stand-ins";
  } else if (options.wander && !kind.vehicle) {
    r.note = "driven by the bench's wandering walker";
  } else if (kind.name == "cops") {
    r.note = options.calmCops ? "calm: wander until provoked" : "attacking the hero (Insane), as the wanted level's cops";
  } else if (kind.name == "copcars") {
    r.note = "routed to the hero by their CopVehicleAI";
  }
  // Civilians are the population manager's: counted in, so its spawner keeps their number.
  r.counted = !r.standIns && !cops && game::AIContoller::Manager() != nullptr;
  for (int i = 0; i < count; ++i) {
    Entity* spawned = nullptr;
    if (kind.vehicle) {
      StreetSpot spot;
      if (!StreetPoint(spot, !r.standIns)) {
        r.note += (r.note.empty() ? "" : "; ") + std::string("no free street spot left");
        // Stops the whole loop, since the search has just used up its tries and the next car would
        // hardly fare better.
        break;
      }
      const Vector3 at = spot.position + Vector3{0, 0.3f, 0};
      if (r.standIns) {
        Entity* car = MakeCarBody(world, at, spot.rotation, kind.name == "copcars" ? "StandInCopCar" : "StandInCar");
        auto* driver = car->AddComponent<StandInDriver>();
        driver->network = &streets_;
        driver->route = spot;
        spawned = car;
      } else if (cops) {
        // The police car finds its own route to the hero and starts at its far end.
        spawned = world.Instantiate(*templates[static_cast<size_t>(i) % templates.size()], at, spot.rotation);
      } else {
        // The template with a PlaceOnWay naming the spot's node: the car starts on the way
        // network with its driver's current and next node set, as the traffic spawner does it.
        const Template& t = *templates[static_cast<size_t>(i) % templates.size()];
        // Works on a copy of the JSON: the template is shared, and an added component would
        // otherwise show up in later cars made from it.
        Json root = t.root();
        root["components"].push_back({{"type", "PlaceOnWay"},
                                      {"fields",
                                       {{"node", streets_.NodeEntityPath(spot.path, spot.segment, spot.forward)},
                                        {"wayMove", spot.forward ? 2 : 3}}}});
        spawned = world.Instantiate(Template(t.name(), std::move(root), t.file()), at, spot.rotation);
      }
    } else {
      Vector3 at;
      if (!PavementPoint(at)) {
        r.note += (r.note.empty() ? "" : "; ") + std::string("no navmesh point left (is there a mesh?)");
        break;
      }
      // Spreads the headings without drawing a random number: 0, 137, 274, then 411 % 360 = 51. As
      // 137 and 360 share no factor, headings repeat only after 360 walkers.
      const Quaternion yaw = Quaternion::Euler(0, static_cast<float>((i * 137) % 360), 0);
      if (r.standIns) {
        Entity* e = MakeWalkerBody(world, at, kind.name == "cops" ? "StandInCop" : "StandInPedestrian");
        e->transform().SetRotation(yaw);
        e->AddComponent<StandInWalker>();
        spawned = e;
      } else {
        spawned = world.Instantiate(*templates[static_cast<size_t>(i) % templates.size()], at, yaw);
        if (spawned && options.wander) spawned->AddComponent<StandInWalker>();
        // The wanted level's cops come in attacking: the state the police spawner writes.
        if (spawned && kind.name == "cops" && !options.calmCops)
          if (auto* b = spawned->GetComponent<game::AIBehaviour>()) b->agentCurrentState = game::AgentState::Insane;
      }
    }
    if (!spawned) continue;
    if (r.counted) CountIn(*spawned, !kind.vehicle);
    r.entities.emplace_back(spawned);
    ++r.spawned;
  }
  // Also sizes last and path to match entities, which TopUp relies on when it appends them.
  ResetPaths(r);
  return r;
}

// Refills a kind to the number requested: with 150 asked for and 147 alive it spawns 3. Slots of
// dead entities stay in the lists, and a kind that spawned nothing at first is left alone.
void Population::TopUp(SpawnReport& r, const PopulationKind& kind, const SpawnOptions& options) {
  int alive = 0;
  for (const auto& e : r.entities) alive += e ? 1 : 0;
  if (r.spawned == 0 || alive >= r.requested) return;
  // Spacing against where the kind's live entities are now, not where every spawn once was.
  std::vector<Vector3>& spots = kind.vehicle ? vehicles_ : walkers_;
  spots.clear();
  for (const auto& e : r.entities)
    if (e) spots.push_back(e->transform().position());
  SpawnReport more = Spawn(kind, r.requested - alive, options);
  // The newcomers' start positions come along, so their first sample measures from where they
  // appeared.
  for (size_t i = 0; i < more.entities.size(); ++i) {
    r.entities.push_back(more.entities[i]);
    r.last.push_back(more.last[i]);
    r.path.push_back(0.0);
  }
  r.replaced += more.spawned;
}

void Population::ResetPaths(SpawnReport& r) {
  r.last.assign(r.entities.size(), Vector3::zero);
  r.path.assign(r.entities.size(), 0.0);
  // Entries without a live entity keep a zero position, which is never used because Sample skips
  // them.
  for (size_t i = 0; i < r.entities.size(); ++i)
    if (Entity* e = r.entities[i].get()) r.last[i] = e->transform().position();
}

void Population::Sample(SpawnReport& r) {
  for (size_t i = 0; i < r.entities.size(); ++i) {
    Entity* e = r.entities[i].get();
    if (!e) continue;
    const Vector3 p = e->transform().position();
    // Adds the straight line between two samples, so a detour within one interval is counted
    // short.
    r.path[i] += Vector3::Distance(p, r.last[i]);
    r.last[i] = p;
  }
}

Liveness Population::LivenessOf(const SpawnReport& r) {
  Liveness l;
  double total = 0;
  for (size_t i = 0; i < r.entities.size(); ++i) {
    // The dead are left out of both the sum and the count, so meanPath describes survivors only,
    // recent replacements with short paths included.
    if (!r.entities[i]) continue;
    ++l.alive;
    total += r.path[i];
    if (r.path[i] >= Liveness::kMovingMetres) ++l.moving;
  }
  l.meanPath = l.alive > 0 ? total / l.alive : 0;
  return l;
}

}  // namespace bench
