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
//   build-perf/bench/physics_floor/physics_floor --pedestrians 150 --cars 60 --cops 16 --copcars 4
#include <cstdint>
#include <cstdio>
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
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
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

/// Moves every body of the floor before each physics step: one hook call per step in all.
class FloorDriver : public Component {
 public:
  struct Walker {
    Ref<Rigidbody> body;
    float heading = 0;  // degrees
    float turnAt = 0;   // fixed time of the next change of heading
  };
  std::vector<Walker> walkers;
  std::vector<bench::CarPilot> cars;

 protected:
  void FixedUpdate() override {
    const float now = static_cast<float>(Time::fixedTime());
    for (Walker& w : walkers) {
      if (!w.body) continue;
      if (now >= w.turnAt) {
        w.heading = Random::Range(0.0f, 360.0f);
        w.turnAt = now + Random::Range(2.0f, 6.0f);
      }
      const Vector3 dir = Quaternion::Euler(0, w.heading, 0) * Vector3::forward;
      const Vector3 v = w.body->velocity();
      w.body->SetVelocity({dir.x * 1.4f, v.y, dir.z * 1.4f});
    }
    for (bench::CarPilot& c : cars) c.Step();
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
        driver->walkers.push_back({rb, 0, 0});
        ++placedWalkers;
      } else {
        bench::StreetSpot spot;
        if (!placement.StreetPoint(spot, t != nullptr)) break;
        const Vector3 at = spot.position + Vector3{0, 0.3f, 0};
        Entity* car = t ? world.Instantiate(*t, at, spot.rotation) : bench::MakeCarBody(world, at, spot.rotation, "FloorCar");
        auto* rb = car->GetComponent<Rigidbody>();
        if (!rb) continue;
        driver->cars.emplace_back();
        driver->cars.back().Attach(*rb, streets, spot);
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
    bench::PrintFrameStats("frame cost (physics floor)", stats);
    bench::PrintShares("top sections", sections, 10);
  }
  double physicsMs = 0;
  for (const bench::Share& c : categories)
    if (c.name == "physics step" || c.name == "wheels") physicsMs += c.msPerFrame;
  std::printf("SUMMARY physics_floor bodies=%d p50=%.3f p95=%.3f p99=%.3f max=%.3f ms physics=%.3f ms/frame\n",
              placedWalkers + placedCars, stats.p50, stats.p95, stats.p99, stats.max, physicsMs);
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
    std::ofstream f(jsonPath);
    f << out.dump(1) << "\n";
    if (!f) {
      std::fprintf(stderr, "physics_floor: cannot write %s\n", jsonPath.c_str());
      return 2;
    }
  }
  return 0;
}
