// physics_floor: what the population costs the physics layer alone — the floor under the city
// frame. The generated city (its static colliders, and the navmesh sources for placement; every
// other component of the file is left out) and the same bodies as city_frame's kinds: the
// templates' own bodies, colliders and wheel colliders (every other component left out; the
// pedestrians' ragdoll bones are out of the simulation while they live, in the city too), placed
// as city_frame places them. `--boxes` uses the stand-ins instead (70 kg capsules, 1,500 kg boxes
// on four wheels). They move without gameplay: walkers get a velocity along a heading that
// changes every few seconds, cars the street-following throttle and steering of the stand-ins.
// Frames run through World::Frame at 30 per second, so the numbers compare with city_frame's
// frame percentiles; the physics sections of the frame profiler are printed apart.
//
// As in the city, bodies far from the hero are dormant: a walker beyond `dormantRadius` of the
// floor's hero (a detail focus walking city_frame's square from the hero start) turns kinematic
// and is moved along its heading at its walking speed (over the navmesh: each leg is clipped
// where the mesh ends and follows its height), a car beyond its `dormantRadius` is moved along
// its route at its cruising speed; within `wakeRadius` they are dynamic again with that velocity.
// The radii are the templates' (ThirdPersonCharacter for walkers, the car's component), else the
// types' defaults, else 50/45 m and 70/60 m. Cops and cop cars stay dynamic, as in the city (the
// cops are steered by rays, not a navmesh agent; the cop cars pursue). `--all-dynamic` simulates
// every body every step.
//
//   build-perf/bench/physics_floor/physics_floor --pedestrians 150 --cars 60 --cops 16 --copcars 4
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "BenchReport.h"
#include "CarPilot.h"
#include "CityBoot.h"
#include "Flags.h"
#include "Population.h"
#include "StandIns.h"
#include "StreetNetwork.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshHit.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

/// The generated scene with only the components the physics floor keeps: colliders and bodies,
/// and the navmesh sources that placement needs. Traffic lights, renderers and the rest go.
void KeepPhysicsOnly(Json& entities) {
  static const std::set<std::string> keep = {"BoxCollider", "CapsuleCollider", "SphereCollider", "MeshCollider",
                                             "Rigidbody",   "WheelCollider",   "NavMeshSource"};
  for (Json& e : entities) {
    if (e.contains("components")) {
      Json kept = Json::array();
      for (Json& c : e["components"])
        if (keep.count(c.value("type", ""))) kept.push_back(std::move(c));
      e["components"] = std::move(kept);
    }
    if (e.contains("children")) KeepPhysicsOnly(e["children"]);
  }
}

/// Dormancy radii of a kind: beyond `dormant` metres of every focus a body turns kinematic,
/// within `wake` it is dynamic again.
struct Radii {
  float dormant = 0, wake = 0;  // m
  std::string from;             // where they were read
};

/// Moves every body of the floor before each physics step: one hook call per step in all.
class FloorDriver : public Component {
 public:
  static constexpr float kWalkSpeed = 1.4f;  // m/s
  struct Walker {
    Ref<Rigidbody> body;
    float heading = 0;  // degrees
    float turnAt = 0;   // fixed time of the next change of heading
    bool alwaysAwake = false;  // a cop: the city's cops are steered by rays and never fall dormant
    bool dormant = false;
    // The leg a dormant walker walks: from `legFrom` to `legTo` over the navmesh, `legAt` metres done.
    Vector3 legFrom = Vector3::zero, legTo = Vector3::zero;
    float legAt = 0, legLength = 0;
    bool legValid = false;
  };
  struct Car {
    bench::CarPilot pilot;
    Ref<Rigidbody> body;
    bool alwaysAwake = false;  // a cop car: the city's cop cars pursue and never fall dormant
    bool dormant = false;
  };
  std::vector<Walker> walkers;
  std::vector<Car> cars;
  bool dormancy = false;  // off: every body dynamic (the floor before dormancy)
  Radii walkerRadii, carRadii;
  // The hero: walks city_frame's square (4 s legs north, east, south, west) from `heroStart`.
  Ref<Entity> hero;
  Vector3 heroStart;
  float heroSpeed = 0;  // m/s
  int switches = 0;     // dormant <-> awake switches in all
  int dormantWalkers = 0, dormantCars = 0;  // at the last step
  double dormantWalkerSteps = 0, dormantCarSteps = 0, steps = 0;

 protected:
  void FixedUpdate() override {
    const float now = static_cast<float>(Time::fixedTime());
    const float dt = Time::fixedDeltaTime();
    if (hero) hero->transform().SetPosition(HeroAt(now));
    dormantWalkers = dormantCars = 0;
    for (Walker& w : walkers) {
      if (!w.body) continue;
      if (now >= w.turnAt) {
        w.heading = Random::Range(0.0f, 360.0f);
        w.turnAt = now + Random::Range(2.0f, 6.0f);
        w.legValid = false;
      }
      const Vector3 dir = Quaternion::Euler(0, w.heading, 0) * Vector3::forward;
      if (dormancy && !w.alwaysAwake) Settle(w, dir);
      if (w.dormant) {
        ++dormantWalkers;
        Glide(w, dir, now, dt);
        continue;
      }
      const Vector3 v = w.body->velocity();
      w.body->SetVelocity({dir.x * kWalkSpeed, v.y, dir.z * kWalkSpeed});
    }
    for (Car& c : cars) {
      if (!c.body) continue;
      if (dormancy && !c.alwaysAwake) {
        const float d2 = DetailFocus::NearestSqr(c.body->position());
        if (!c.dormant && d2 > carRadii.dormant * carRadii.dormant) {
          c.dormant = true;
          c.body->isKinematic = true;
          ++switches;
        } else if (c.dormant && d2 < carRadii.wake * carRadii.wake) {
          c.dormant = false;
          c.body->isKinematic = false;
          c.body->SetVelocity(c.body->rotation() * Vector3::forward * c.pilot.glideSpeed());
          c.body->SetAngularVelocity(Vector3::zero);
          ++switches;
        }
      }
      if (c.dormant) {
        ++dormantCars;
        c.pilot.Glide(dt);
      } else {
        c.pilot.Step();
      }
    }
    dormantWalkerSteps += dormantWalkers;
    dormantCarSteps += dormantCars;
    steps += 1;
  }

 private:
  Vector3 HeroAt(float t) const {
    constexpr float kLeg = 4.0f;  // s
    static const Vector3 kDirs[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    const float lap = std::fmod(t, 4 * kLeg);
    Vector3 p = heroStart;
    for (int leg = 0; leg < 4; ++leg) {
      const float walked = Mathf::Clamp(lap - static_cast<float>(leg) * kLeg, 0.0f, kLeg);
      p += kDirs[leg] * (walked * heroSpeed);
    }
    return p;
  }

  void Settle(Walker& w, const Vector3& dir) {
    const float d2 = DetailFocus::NearestSqr(w.body->position());
    if (!w.dormant && d2 > walkerRadii.dormant * walkerRadii.dormant) {
      w.dormant = true;
      w.legValid = false;
      w.body->isKinematic = true;
      ++switches;
    } else if (w.dormant && d2 < walkerRadii.wake * walkerRadii.wake) {
      w.dormant = false;
      w.body->isKinematic = false;
      // Walking on where it was heading, unless its leg had ended against the mesh's edge.
      const bool walking = w.legValid && w.legAt < w.legLength;
      w.body->SetVelocity(walking ? dir * kWalkSpeed : Vector3::zero);
      ++switches;
    }
  }

  // One step of a dormant walker along its leg: the leg starts at a change of heading (or when it
  // fell dormant) and ends where the navmesh does (the edge, less the capsule's room) or after
  // the walk to the next change; the height follows the mesh from one end to the other.
  void Glide(Walker& w, const Vector3& dir, float now, float dt) {
    const Vector3 at = w.body->position();
    if (!w.legValid) {
      constexpr float kRoom = 0.4f;  // m kept from the mesh's edge
      const float wanted = kWalkSpeed * Mathf::Max(w.turnAt - now, 0.0f);
      NavMeshHit start, end;
      const bool onMesh = NavMesh::SamplePosition(at, start, 2.0f, NavMesh::AllAreas);
      const float lift = onMesh ? at.y - start.position.y : 0.0f;  // the body's origin above the mesh
      w.legFrom = at;
      w.legLength = 0;
      if (onMesh) {
        const bool blocked = NavMesh::Raycast(start.position, start.position + dir * wanted, end, NavMesh::AllAreas);
        const float reach = blocked ? Mathf::Max(end.distance - kRoom, 0.0f) : wanted;
        w.legLength = reach;
        w.legTo = end.position + Vector3::up * lift;
        if (blocked && end.distance > 0) w.legTo = Vector3::Lerp(w.legFrom, w.legTo, reach / end.distance);
      }
      w.legAt = 0;
      w.legValid = true;
    }
    if (w.legAt >= w.legLength) return;  // standing at the end of its leg
    w.legAt = Mathf::Min(w.legAt + kWalkSpeed * dt, w.legLength);
    w.body->MovePosition(Vector3::Lerp(w.legFrom, w.legTo, w.legAt / w.legLength));
  }
};

/// The physics parts of a template (see KeepPhysicsOnly), or null when there is none of the kind.
std::vector<std::shared_ptr<const Template>> PhysicsTemplates(const bench::PopulationKind& kind) {
  std::vector<std::shared_ptr<const Template>> out;
  for (const std::string& name : bench::Population::TemplatesFor(kind)) {
    const auto t = TemplateLibrary::Get().Find(name);
    if (!t) continue;
    Json root = Json::array({t->root()});
    KeepPhysicsOnly(root);
    out.push_back(std::make_shared<const Template>(t->name(), std::move(root[0]), t->file()));
  }
  return out;
}

/// The dormancy radii on a kind's templates: the fields `dormantRadius` and `wakeRadius` of the
/// first component of one of `types` found on a template (its root or a child), as the template
/// sets them or else as the type's defaults; `fallback` when no template has such a component.
Radii RadiiOf(const bench::PopulationKind& kind, const std::vector<std::string>& types, Radii fallback) {
  std::function<const Json*(const Json&)> find = [&](const Json& e) -> const Json* {
    if (e.contains("components"))
      for (const std::string& type : types)
        for (const Json& c : e["components"])
          if (c.value("type", "") == type) return &c;
    if (e.contains("children"))
      for (const Json& child : e["children"])
        if (const Json* c = find(child)) return c;
    return nullptr;
  };
  for (const std::string& name : bench::Population::TemplatesFor(kind)) {
    const auto t = TemplateLibrary::Get().Find(name);
    if (!t) continue;
    const Json* c = find(t->root());
    if (!c) continue;
    const std::string type = c->value("type", "");
    const TypeInfo* info = TypeRegistry::Get().Find(type);
    const Json fields = c->value("fields", Json::object());
    auto read = [&](const char* field, float& out) {
      if (fields.contains(field) && fields[field].is_number()) {
        out = fields[field].get<float>();
        return true;
      }
      if (info && info->Defaults().contains(field) && info->Defaults()[field].is_number()) {
        out = info->Defaults()[field].get<float>();
        return true;
      }
      return false;
    };
    Radii r = fallback;
    const bool d = read("dormantRadius", r.dormant), w = read("wakeRadius", r.wake);
    if (!d && !w) continue;
    r.from = name + "'s " + type;
    return r;
  }
  fallback.from = "the agreed defaults (no template component has dormantRadius)";
  return fallback;
}

const bench::PopulationKind& KindNamed(const std::string& name) {
  for (const auto& k : bench::PopulationKinds())
    if (k.name == name) return k;
  return bench::PopulationKinds().front();
}

}  // namespace

int main(int argc, char** argv) {
  bench::Flags flags;
  flags.Value("pedestrians", "0", "walking capsules (people)")
      .Value("cars", "0", "cars on wheel colliders")
      .Value("cops", "0", "more walking capsules")
      .Value("copcars", "0", "more cars")
      .Value("seed", "1", "random seed (placement)")
      .Value("seconds", "60", "measured game time, seconds")
      .Value("warmup", "5", "game time run before measuring, seconds")
      .Value("radius", "140", "place the bodies within this many metres of the hero's start (as city_frame; 0: the "
                              "whole city)")
      .Value("json", "physics_floor.json", "machine-readable results ('' for none)")
      .Value("hero-speed", "4.1", "m/s of the floor's hero along city_frame's square (its hero walks 4.1 on average)")
      .Switch("all-dynamic", "every body dynamic every step (no dormancy far from the hero)")
      .Switch("boxes", "the stand-in bodies (capsules, boxes on wheels) instead of the templates' physics parts")
      .Switch("quiet", "print only the summary line");
  std::string error;
  if (!flags.Parse(argc, argv, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Log::SetEchoLevel(LogLevel::Error);
  const float frameTime = 1.0f / 30.0f;
  bench::CityBoot boot;
  if (!boot.Boot(static_cast<uint32_t>(flags.Int("seed")), error)) {
    std::fprintf(stderr, "physics_floor: %s\n", error.c_str());
    return 2;
  }
  World& world = boot.world();
  const std::string sceneFile = ContentPath("generated/scenes/City.json");
  {
    std::ifstream in(sceneFile);
    if (!in) {
      std::fprintf(stderr, "physics_floor: cannot read %s (build the tree first)\n", sceneFile.c_str());
      return 2;
    }
    try {
      Json doc = Json::parse(in);
      KeepPhysicsOnly(doc.at("entities"));
      world.scenes().LoadSceneFromJson(doc, "CityStatic", -1, sceneFile);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "physics_floor: %s: %s\n", sceneFile.c_str(), e.what());
      return 2;
    }
  }
  world.Frame(frameTime);  // installs the navmesh (placement only) and the static colliders

  bench::StreetNetwork streets;
  if (!streets.Load(ContentPath("generated/city-graph.json"), error)) {
    std::fprintf(stderr, "physics_floor: %s\n", error.c_str());
    return 2;
  }
  Entity* hero = world.Find("Spawn/HeroStart");
  bench::Population placement(streets, hero ? hero->transform().position() : Vector3::zero,
                              static_cast<float>(flags.Number("radius")));
  auto* driver = world.CreateEntity("FloorDriver")->AddComponent<FloorDriver>();
  const bool boxes = flags.On("boxes");
  driver->dormancy = !flags.On("all-dynamic");
  if (driver->dormancy) {
    // The hero as the city has it for every distance decision: a detail focus.
    Entity* focus = world.CreateEntity("FloorHero");
    focus->transform().SetPosition(hero ? hero->transform().position() : Vector3::zero);
    focus->AddComponent<DetailFocus>();
    driver->hero = focus;
    driver->heroStart = focus->transform().position();
    driver->heroSpeed = static_cast<float>(flags.Number("hero-speed"));
    driver->walkerRadii = RadiiOf(KindNamed("pedestrians"), {"ThirdPersonCharacter"}, {50, 45, ""});
    driver->carRadii = RadiiOf(KindNamed("cars"), {"VehicleControl", "AIVehicle", "CarController"}, {70, 60, ""});
  }
  int walkers = 0, cars = 0, placedWalkers = 0, placedCars = 0;
  std::vector<std::string> used;
  // The kinds in city_frame's order, so a seed places the bodies where city_frame places them.
  for (const bench::PopulationKind& kind : bench::PopulationKinds()) {
    const int count = flags.Int(kind.name);
    const auto templates = boxes ? std::vector<std::shared_ptr<const Template>>{} : PhysicsTemplates(KindNamed(kind.name));
    for (const auto& t : templates) used.push_back(t->name());
    (kind.vehicle ? cars : walkers) += count;
    for (int i = 0; i < count; ++i) {
      const Template* t = templates.empty() ? nullptr : templates[static_cast<size_t>(i) % templates.size()].get();
      if (!kind.vehicle) {
        Vector3 at;
        if (!placement.PavementPoint(at)) break;
        Entity* e = t ? world.Instantiate(*t, at, Quaternion::identity) : bench::MakeWalkerBody(world, at, "FloorWalker");
        auto* rb = e->GetComponent<Rigidbody>();
        if (!rb) continue;
        rb->constraints = RigidbodyConstraints::FreezeRotation;  // the character motor's setting
        FloorDriver::Walker walker;
        walker.body = rb;
        walker.alwaysAwake = kind.name == "cops";
        driver->walkers.push_back(walker);
        ++placedWalkers;
      } else {
        bench::StreetSpot spot;
        if (!placement.StreetPoint(spot, t != nullptr)) break;
        const Vector3 at = spot.position + Vector3{0, 0.3f, 0};
        Entity* car = t ? world.Instantiate(*t, at, spot.rotation) : bench::MakeCarBody(world, at, spot.rotation, "FloorCar");
        auto* rb = car->GetComponent<Rigidbody>();
        if (!rb) continue;
        driver->cars.emplace_back();
        driver->cars.back().body = rb;
        driver->cars.back().alwaysAwake = kind.name == "copcars";
        driver->cars.back().pilot.Attach(*rb, streets, spot);
        ++placedCars;
      }
    }
  }

  const int warmupFrames = static_cast<int>(flags.Number("warmup") / frameTime + 0.5);
  const int frames = static_cast<int>(flags.Number("seconds") / frameTime + 0.5);
  for (int i = 0; i < warmupFrames; ++i) world.Frame(frameTime);
  FrameProfiler::Reset();
  FrameProfiler::SetEnabled(true);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(frames));
  double totalMs = 0;
  for (int i = 0; i < frames; ++i) {
    const int64_t t0 = FrameProfiler::Now();
    world.Frame(frameTime);
    const double ms = static_cast<double>(FrameProfiler::Now() - t0) * 1e-6;
    frameMs.push_back(ms);
    totalMs += ms;
  }
  FrameProfiler::SetEnabled(false);
  const bench::FrameStats stats = bench::Summarize(frameMs);
  std::vector<bench::Share> categories, sections;
  bench::ProfilerShares(frames, totalMs, categories, sections);
  int sleeping = 0, bodies = 0;
  // The bodies' final poses, bit for bit (FNV-1a): equal fingerprints of two builds say that a
  // change kept the simulation exactly.
  uint64_t fingerprint = 1469598103934665603ull;
  auto mix = [&fingerprint](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) fingerprint = (fingerprint ^ ((bits >> (8 * b)) & 0xFFu)) * 1099511628211ull;
  };
  for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>()) {
    ++bodies;
    sleeping += rb->IsSleeping() ? 1 : 0;
    const Vector3 p = rb->position();
    const Quaternion q = rb->rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
  }
  const double peakRss = bench::PeakRssMiB();
  if (!flags.On("quiet")) {
    std::printf("physics_floor: generated city, seed %d, %d warm-up + %d measured frames of %.4f s\n", flags.Int("seed"),
                warmupFrames, frames, frameTime);
    std::printf("bodies: %d walkers of %d, %d cars of %d; %d rigid bodies, %d asleep at the end; peak RSS %.1f MiB\n",
                placedWalkers, walkers, placedCars, cars, bodies, sleeping, peakRss);
    std::printf("bodies from: %s", boxes || used.empty() ? "the stand-ins (capsules, boxes on wheels)" : "templates");
    for (const std::string& n : used) std::printf(" %s", n.c_str());
    std::printf("\n");
    std::printf("end state fingerprint %016llx (the bodies' final poses; equal when a change keeps the simulation)\n",
                static_cast<unsigned long long>(fingerprint));
    if (driver->dormancy) {
      const double n = driver->steps > 0 ? driver->steps : 1;
      std::printf("floor: dormancy - far bodies kinematic, hero walking the square at %.1f m/s\n", driver->heroSpeed);
      std::printf("  walkers dormant beyond %.0f m, awake within %.0f m (%s)\n", driver->walkerRadii.dormant,
                  driver->walkerRadii.wake, driver->walkerRadii.from.c_str());
      std::printf("  cars dormant beyond %.0f m, awake within %.0f m (%s)\n", driver->carRadii.dormant,
                  driver->carRadii.wake, driver->carRadii.from.c_str());
      std::printf("  dormant on average: %.1f walkers, %.1f cars; at the end %d and %d; %d switches\n",
                  driver->dormantWalkerSteps / n, driver->dormantCarSteps / n, driver->dormantWalkers,
                  driver->dormantCars, driver->switches);
    } else {
      std::printf("floor: all dynamic (--all-dynamic) - every body simulated every step\n");
    }
    bench::PrintFrameStats("frame cost (physics floor)", stats);
    bench::PrintShares("top sections", sections, 10);
  }
  double physicsMs = 0;
  for (const bench::Share& c : categories)
    if (c.name == "physics step" || c.name == "wheels") physicsMs += c.msPerFrame;
  std::printf("SUMMARY physics_floor mode=%s bodies=%d p50=%.3f p95=%.3f p99=%.3f max=%.3f ms physics=%.3f ms/frame\n",
              driver->dormancy ? "dormancy" : "all-dynamic", placedWalkers + placedCars, stats.p50, stats.p95, stats.p99,
              stats.max, physicsMs);
  const std::string jsonPath = flags.Get("json");
  if (!jsonPath.empty()) {
    Json out;
    out["benchmark"] = "physics_floor";
    out["seed"] = flags.Int("seed");
    out["frameTime"] = frameTime;
    out["frame"] = bench::ToJson(stats);
    out["frameMs"] = frameMs;
    out["physicsMsPerFrame"] = physicsMs;
    out["subsystems"] = bench::ToJson(categories);
    out["sections"] = bench::ToJson(sections);
    out["walkers"] = placedWalkers;
    out["templates"] = used;
    out["cars"] = placedCars;
    out["rigidbodies"] = bodies;
    out["asleepAtEnd"] = sleeping;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fingerprint));
    out["fingerprint"] = hex;
    out["peakRssMiB"] = peakRss;
    out["mode"] = driver->dormancy ? "dormancy" : "all-dynamic";
    if (driver->dormancy) {
      const double n = driver->steps > 0 ? driver->steps : 1;
      out["dormancy"] = {{"walkerDormantRadius", driver->walkerRadii.dormant},
                         {"walkerWakeRadius", driver->walkerRadii.wake},
                         {"carDormantRadius", driver->carRadii.dormant},
                         {"carWakeRadius", driver->carRadii.wake},
                         {"meanDormantWalkers", driver->dormantWalkerSteps / n},
                         {"meanDormantCars", driver->dormantCarSteps / n},
                         {"switches", driver->switches}};
    }
    std::ofstream f(jsonPath);
    f << out.dump(1) << "\n";
    if (!f) {
      std::fprintf(stderr, "physics_floor: cannot write %s\n", jsonPath.c_str());
      return 2;
    }
  }
  return 0;
}
