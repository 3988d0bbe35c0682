// city_frame: the cost of a populated city frame, headless, through the whole engine and game.
//
//   build-perf/bench/city_frame/city_frame --pedestrians 150 --cars 60 --cops 16 --copcars 4 --seed 1
//
// Loads the City scene of the build list (the generated city plus the gameplay layer) as the
// skyreach program does, spawns the population from the templates that exist (docs/performance.md),
// lets the hero walk a fixed loop, runs a warm-up, then `--seconds` of game time at 30 frames per
// second and prints frame-time percentiles, the share of each subsystem (from the engine's frame
// profiler), peak RSS and the entity count; the same numbers go to a JSON file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "BenchReport.h"
#include "CityBoot.h"
#include "Flags.h"
#include "HeroLoop.h"
#include "Population.h"
#include "StreetNetwork.h"
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/npc/AICharacterControl.h"
#include "game/player/PlayerHealthManager.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"

using namespace engine;

namespace {
// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two calls mean anything.
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int main(int argc, char** argv) {
  bench::Flags flags;
  // Each flag read further down has to be declared here, since looking up an undeclared name
  // throws. A default that is a number also makes Parse insist on a number, while scene and json
  // accept any text.
  flags.Value("pedestrians", "0", "pedestrians to spawn (templates Pedestrian_*)")
      .Value("cars", "0", "traffic cars to spawn (templates Car_*)")
      .Value("cops", "0", "cops on foot (templates Cop_*, Police_*)")
      .Value("copcars", "0", "cop cars (templates CopCar_*, PoliceCar_*)")
      .Value("seed", "1", "random seed (placement and gameplay)")
      .Value("seconds", "60", "measured game time, seconds")
      .Value("warmup", "5", "game time run before measuring, seconds")
      .Value("radius", "140", "place the population within this many metres of the hero (0: the whole city; the "
                              "population manager removes what is beyond 150 m)")
      .Value("scene", "City", "scene of the build list to load")
      .Value("json", "city_frame.json", "machine-readable results ('' for none)")
      .Switch("stand-ins", "spawn the bench's own bodies for kinds without a template")
      .Switch("wander", "template walkers get the bench's wandering driver besides their own AI (the old runs)")
      .Switch("calm-cops", "cops wander like pedestrians instead of attacking the hero")
      .Switch("no-top-up", "do not replace what dies or is despawned (the population manager alone refills)")
      .Switch("no-profile", "leave the frame profiler off (pure frame times, no subsystem shares)")
      .Switch("quiet", "print only the summary line");
  std::string error;
  // --help comes through here as well: Parse returns false with the usage text as the error.
  // Failures of flags, boot, scene load and JSON output all end with exit code 2.
  if (!flags.Parse(argc, argv, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Log::SetEchoLevel(LogLevel::Error);
  // Every frame advances the game by this fixed step however long it takes to compute, so a slow
  // machine simulates the same number of frames as a fast one.
  const float frameTime = 1.0f / 30.0f;
  const bool profile = !flags.On("no-profile");

  const double bootStart = Seconds();
  // Declared before everything that refers to the world, so it is destroyed after those locals.
  bench::CityBoot boot;
  if (!boot.Boot(static_cast<uint32_t>(flags.Int("seed")), error)) {
    std::fprintf(stderr, "city_frame: %s\n", error.c_str());
    return 2;
  }
  World& world = boot.world();
  const double rssBeforeLoad = bench::CurrentRssMiB();
  // The load is timed in two parts, the scene load up to `loaded` and the first frame up to
  // `firstFrame`. The reported load to first frame is their sum.
  const double loadStart = Seconds();
  if (!boot.LoadScene(flags.Get("scene"), error)) {
    std::fprintf(stderr, "city_frame: %s\n", error.c_str());
    return 2;
  }
  const double loaded = Seconds();
  // Cops shoot at the hero: the run must not end in a death and a restart of the scene.
  Entity* hero = world.FindWithTag("Player");
  if (hero)
    if (auto* health = hero->GetComponent<game::PlayerHealthManager>()) health->maxHealth = 1e9f;
  // The population manager spawns nothing until the bench has counted its own population in.
  game::AIContoller* manager = game::AIContoller::Manager();
  if (manager) manager->maxCars = manager->maxPeople = 0;
  world.Frame(frameTime);
  const double firstFrame = Seconds();
  bool navFromCache = false;
  double navSeconds = 0;
  // Read after the first frame; without a navigation system the report keeps the defaults, built
  // in 0 s.
  if (auto* nav = world.GetSystem<NavigationSystem>()) {
    navFromCache = nav->lastBuild().fromCache;
    navSeconds = nav->lastBuild().seconds;
  }
  // Taken before the population is spawned, so the report can set the scene's own entities against
  // the total at the end.
  const size_t sceneEntities = world.AllEntities().size();

  // Population.
  const Vector3 heroStart = hero ? hero->transform().position() : Vector3::zero;
  bench::StreetNetwork streets;
  // A failed load is reported but does not end the run. With an empty network no street spot is
  // found, so vehicles are missing while walkers, placed on the navmesh, still appear.
  if (!streets.Load(ContentPath("generated/city-graph.json"), error)) std::fprintf(stderr, "city_frame: %s\n", error.c_str());
  bench::Population population(streets, heroStart, static_cast<float>(flags.Number("radius")));
  std::vector<bench::SpawnReport> spawned;
  const double spawnStart = Seconds();
  // The same options go to TopUp later, so replacements are set up just like the first spawn.
  bench::SpawnOptions options;
  options.standIns = flags.On("stand-ins");
  options.wander = flags.On("wander");
  options.calmCops = flags.On("calm-cops");
  // The kind's name doubles as the name of its count flag, so a new kind needs a flag declared
  // above. The reports are pushed in the order of PopulationKinds(), and the top-up below pairs
  // the two lists by index.
  for (const bench::PopulationKind& kind : bench::PopulationKinds())
    spawned.push_back(population.Spawn(kind, flags.Int(kind.name), options));
  const double spawnSeconds = Seconds() - spawnStart;
  // The manager keeps the civilians at the size spawned (the scene's own walkers included):
  // what dies or is despawned is replaced by its spawner, as in play.
  if (manager) {
    manager->maxPeople = manager->currentHumans;
    manager->maxCars = manager->currentVehicles;
  }

  // Warm-up, then the measured run.
  bench::HeroLoop loop;
  double gameTime = 0;
  // Adding 0.5 before the cast rounds to the nearest frame, so a quotient just under a whole
  // number loses none: 5 s give 150 frames and 60 s give 1800.
  const int warmupFrames = static_cast<int>(flags.Number("warmup") / frameTime + 0.5);
  const int frames = static_cast<int>(flags.Number("seconds") / frameTime + 0.5);
  for (int i = 0; i < warmupFrames; ++i, gameTime += frameTime) {
    loop.Apply(gameTime);
    world.Frame(frameTime);
  }
  // Cleared and switched on only after the warm-up, so the shares cover the same frames as
  // totalMs.
  FrameProfiler::Reset();
  FrameProfiler::SetEnabled(profile);
  // Distance covered during the warm-up must not count towards the moving figures.
  for (auto& s : spawned) bench::Population::ResetPaths(s);
  // The manager's live counts, once a second.
  int humansMin = manager ? manager->currentHumans : 0, vehiclesMin = manager ? manager->currentVehicles : 0;
  double humansSum = 0, vehiclesSum = 0;
  int managerSamples = 0;
  std::vector<double> frameMs;
  // Reserved up front so that growing the list does not reallocate during the run.
  frameMs.reserve(static_cast<size_t>(frames));
  double totalMs = 0;
  // The hero has walked during the warm-up, so the path is measured from here and not from
  // heroStart.
  const Vector3 heroMeasureStart = hero ? hero->transform().position() : Vector3::zero;
  float heroPath = 0;
  Vector3 heroLast = heroMeasureStart;
  Json heroTrack = Json::array();  // one sample per second of the measured run
  // gameTime carries on from the warm-up, so the hero keeps walking where he was: after 5 s with
  // legs of 4 s he is a quarter into the second leg.
  for (int i = 0; i < frames; ++i, gameTime += frameTime) {
    loop.Apply(gameTime);
    // Only world.Frame lies between the two clock readings. Input, sampling and top-up stay
    // outside the frame time. Now counts nanoseconds, hence the factor 1e-6 for milliseconds.
    const int64_t t0 = FrameProfiler::Now();
    world.Frame(frameTime);
    const double ms = static_cast<double>(FrameProfiler::Now() - t0) * 1e-6;
    frameMs.push_back(ms);
    totalMs += ms;
    // A hero that is no longer alive adds nothing more, and the path keeps the length reached so
    // far.
    if (hero && hero->alive()) {
      const Vector3 p = hero->transform().position();
      heroPath += Vector3::Distance(p, heroLast);
      heroLast = p;
      // Sampled at the start of each second (frames 0, 30, 60), whereas the population is sampled
      // at its end (frames 29, 59, 89).
      if (i % 30 == 0) heroTrack.push_back({p.x, p.y, p.z});
    }
    if (i % 30 == 29) {
      // Sampling comes before the top-up, so everyone alive is credited with the past second first
      // and replacements start from their own spawn points with a path of 0.
      for (auto& s : spawned) bench::Population::Sample(s);
      // Wanderers leave the 150 m disc faster than the spawner (one pedestrian every 2 s, none
      // within 25 m of another) brings new ones: the bench keeps each kind at its size.
      if (!flags.On("no-top-up"))
        for (size_t k = 0; k < spawned.size(); ++k)
          if (bench::PopulationKinds()[k].name != "copcars") population.TopUp(spawned[k], bench::PopulationKinds()[k], options);
      if (manager) {
        humansMin = std::min(humansMin, manager->currentHumans);
        vehiclesMin = std::min(vehiclesMin, manager->currentVehicles);
        humansSum += manager->currentHumans;
        vehiclesSum += manager->currentVehicles;
        ++managerSamples;
      }
    }
  }
  FrameProfiler::SetEnabled(false);
  loop.Stop();

  const bench::FrameStats stats = bench::Summarize(frameMs);
  std::vector<bench::Share> categories, sections;
  // Needs the total of the measured frame times to turn section times into shares. Without
  // profiling both lists stay empty and are neither printed nor written.
  if (profile) bench::ProfilerShares(frames, totalMs, categories, sections);
  const size_t entities = world.AllEntities().size();
  // Bodies: every component, those in the simulation (ragdoll bones are out of it while their
  // figure lives) and those asleep at the end.
  int bodies = 0, simulated = 0, asleep = 0;
  for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>()) {
    if (!rb) continue;
    ++bodies;
    // Asleep is counted only among simulated bodies, so the three figures nest: asleep within
    // simulated within all bodies.
    if (!rb->registered() || !rb->enabled()) continue;
    ++simulated;
    asleep += rb->IsSleeping() ? 1 : 0;
  }
  const double peakRss = bench::PeakRssMiB();
  // Counts the first spawn only. Replacements are added to `replaced`, so topping up does not
  // inflate the number of agents.
  int agents = 0;
  for (const auto& s : spawned) agents += s.spawned;
  // Everything alive at the end, the population manager's replacements included.
  int walkersNow = 0, carsNow = 0;
  // These totals search the whole world, so they include the scene's own walkers and cars, whereas
  // `alive` below covers only entities held in the spawn reports.
  for (auto* c : world.FindObjectsOfType<game::AICharacterControl>()) walkersNow += c && !c->dead() ? 1 : 0;
  for (auto* v : world.FindObjectsOfType<game::AIVehicle>()) carsNow += v ? 1 : 0;
  int moving = 0, alive = 0;
  std::vector<bench::Liveness> liveness;
  for (const auto& s : spawned) {
    // Kept parallel to `spawned`; the printout and the JSON both read the two lists with the same
    // index.
    liveness.push_back(bench::Population::LivenessOf(s));
    moving += liveness.back().moving;
    alive += liveness.back().alive;
  }

  // Quiet drops only this detailed block; the summary line and the JSON file are still written.
  if (!flags.On("quiet")) {
    std::printf("city_frame: scene %s, seed %d, %d warm-up + %d measured frames of %.4f s\n", flags.Get("scene").c_str(),
                flags.Int("seed"), warmupFrames, frames, frameTime);
    std::printf("load to first frame %.3f s (scene load %.3f s, first frame %.3f s; navmesh %s in %.3f s); boot before it %.3f s; "
                "spawning the population %.3f s\n",
                firstFrame - loadStart, loaded - loadStart, firstFrame - loaded, navFromCache ? "from cache" : "built",
                navSeconds, loadStart - bootStart, spawnSeconds);
    std::printf("population:\n");
    for (size_t k = 0; k < spawned.size(); ++k) {
      const auto& s = spawned[k];
      std::printf("  %-12s %4d of %4d", s.kind.c_str(), s.spawned, s.requested);
      if (s.spawned > 0)
        std::printf("  replaced %4d, alive at the end %4d, moving (>= %.0f m) %4d, mean path %6.1f m", s.replaced,
                    liveness[k].alive, bench::Liveness::kMovingMetres, liveness[k].moving, liveness[k].meanPath);
      if (!s.templates.empty()) {
        std::printf("  templates:");
        for (const auto& t : s.templates) std::printf(" %s", t.c_str());
      }
      if (!s.note.empty()) std::printf("  (%s)", s.note.c_str());
      std::printf("\n");
    }
    // The means divide by the number of once-a-second samples and fall back to 0 when the run was
    // too short to take one.
    if (manager)
      std::printf("population manager: humans %d/%d at the end (mean %.0f, min %d), vehicles %d/%d (mean %.0f, min %d); "
                  "live pedestrian AIs %d, AI drivers %d at the end\n",
                  manager->currentHumans, manager->maxHumans, managerSamples ? humansSum / managerSamples : 0.0, humansMin,
                  manager->currentVehicles, manager->maxVehicles, managerSamples ? vehiclesSum / managerSamples : 0.0,
                  vehiclesMin, walkersNow, carsNow);
    std::printf("hero: %s, walked %.1f m in the measured run\n", hero ? "found" : "missing (no entity tagged Player)", heroPath);
    std::printf("entities %zu (scene %zu), rigid bodies %d (%d simulated, %d of them asleep at the end), peak RSS %.1f MiB "
                "(%.1f MiB before the load)\n",
                entities, sceneEntities, bodies, simulated, asleep, peakRss, rssBeforeLoad);
    bench::PrintFrameStats("frame cost", stats);
    if (profile) {
      bench::PrintShares("share by subsystem", categories);
      bench::PrintShares("top sections", sections, 20);
    }
  }
  // The load figure here runs to the end of the first frame, so it is larger than the scene load
  // alone.
  std::printf("SUMMARY city_frame agents=%d alive=%d moving=%d p50=%.3f p95=%.3f p99=%.3f max=%.3f ms entities=%zu "
              "peakRSS=%.1fMiB load=%.3fs\n",
              agents, alive, moving, stats.p50, stats.p95, stats.p99, stats.max, entities, peakRss, firstFrame - loadStart);

  const std::string jsonPath = flags.Get("json");
  if (!jsonPath.empty()) {
    Json out;
    out["benchmark"] = "city_frame";
    out["scene"] = flags.Get("scene");
    out["seed"] = flags.Int("seed");
    out["frameTime"] = frameTime;
    out["warmupFrames"] = warmupFrames;
    out["profiled"] = profile;
    out["frame"] = bench::ToJson(stats);
    // The raw time of each measured frame, in order, so other percentiles or spikes can be worked
    // out later without another run.
    out["frameMs"] = frameMs;
    // Readers of the file must allow for absent keys: subsystems and sections exist only in
    // profiled runs, manager only if the scene has one.
    if (profile) {
      out["subsystems"] = bench::ToJson(categories);
      out["sections"] = bench::ToJson(sections);
    }
    Json pop = Json::array();
    for (size_t k = 0; k < spawned.size(); ++k) {
      const auto& s = spawned[k];
      pop.push_back({{"kind", s.kind}, {"requested", s.requested}, {"spawned", s.spawned}, {"templates", s.templates},
                     {"standIns", s.standIns}, {"counted", s.counted}, {"replaced", s.replaced}, {"note", s.note}, {"alive", liveness[k].alive},
                     {"moving", liveness[k].moving}, {"meanPathMetres", liveness[k].meanPath}});
    }
    out["population"] = pop;
    out["agents"] = agents;
    out["aliveAgents"] = alive;
    out["movingAgents"] = moving;
    out["livePedestrianAIs"] = walkersNow;
    out["liveAIDrivers"] = carsNow;
    if (manager)
      out["manager"] = {{"currentHumans", manager->currentHumans},
                        {"maxHumans", manager->maxHumans},
                        {"currentVehicles", manager->currentVehicles},
                        {"maxVehicles", manager->maxVehicles},
                        {"meanHumans", managerSamples ? humansSum / managerSamples : 0.0},
                        {"minHumans", humansMin},
                        {"meanVehicles", managerSamples ? vehiclesSum / managerSamples : 0.0},
                        {"minVehicles", vehiclesMin}};
    out["entities"] = entities;
    out["sceneEntities"] = sceneEntities;
    out["rigidbodies"] = bodies;
    out["simulatedBodies"] = simulated;
    out["asleepAtEnd"] = asleep;
    out["peakRssMiB"] = peakRss;
    out["loadToFirstFrameSeconds"] = firstFrame - loadStart;
    out["sceneLoadSeconds"] = loaded - loadStart;
    out["navmeshFromCache"] = navFromCache;
    out["navmeshSeconds"] = navSeconds;
    out["bootSeconds"] = loadStart - bootStart;
    out["spawnSeconds"] = spawnSeconds;
    out["heroWalkedMetres"] = heroPath;
    out["heroTrack"] = heroTrack;
    std::ofstream f(jsonPath);
    f << out.dump(1) << "\n";
    if (!f) {
      std::fprintf(stderr, "city_frame: cannot write %s\n", jsonPath.c_str());
      return 2;
    }
  }
  return 0;
}
