// Navigation costs on a city block layout: 400 x 400 m of ground with 100 box buildings (30 x 30 m
// blocks on a 40 m grid, 10 m streets). Builds (one tile, tiles on one thread, tiles on every
// core), a cached load, path and nearest-point queries, and a crowd of 200 agents.
//
//   build-*/bench/navigation/bench_navigation --benchmark_out=nav.csv --benchmark_out_format=csv

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshInput.h"
#include "engine/navigation/NavigationSystem.h"

namespace {

using namespace engine;

// The ground box is 1 m thick and centred at -0.5, which puts its top at y = 0. Block centres run
// from -180 to 180 m, so the first block ends at -165 and the next starts at -155. Heights vary
// from 10 to 40 m: i = 1, j = 0 gives 7 % 4 = 3, hence 40 m.
NavMeshInput CityInput() {
  NavMeshInput in;
  in.AddBox({0, -0.5f, 0}, {400, 1, 400}, NavMesh::Walkable);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const float h = 10.0f + static_cast<float>((i * 7 + j * 3) % 4) * 10.0f;
      in.AddBox({-180.0f + 40.0f * static_cast<float>(i), h * 0.5f, -180.0f + 40.0f * static_cast<float>(j)}, {30, h, 30},
                NavMesh::NotWalkable);
    }
  return in;
}

/// One world per benchmark, with a private cache directory.
struct BenchWorld {
  // mkdtemp writes the final name into its argument, which is why the template is a local array
  // and not a string literal. The environment variable is process-wide, and each new BenchWorld
  // overwrites it.
  BenchWorld() {
    char tmpl[] = "/tmp/skyreach-navbench-XXXXXX";
    cacheDir = mkdtemp(tmpl);
    setenv("SKYREACH_CACHE_DIR", cacheDir.c_str(), 1);
    Log::SetEchoLevel(LogLevel::Error);
    world = std::make_unique<World>();
    world->scenes().NewEmptyScene("Bench");
  }
  // The world goes first, so its teardown still finds the directory. The error_code overload
  // reports a failed removal without throwing, which matters in a destructor.
  ~BenchWorld() {
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(cacheDir, ec);
  }
  std::string cacheDir;
  std::unique_ptr<World> world;
};

// CityInput() is called inside the timed loop, so assembling the boxes is part of the measured
// time. The final `false` keeps the cache out, otherwise later iterations could load instead of
// build. The counters describe the last iteration's report.
void Build(benchmark::State& state, int tileSize, int threads) {
  BenchWorld w;
  NavMeshBuildSettings s;
  s.tileSize = tileSize;
  s.buildThreads = threads;
  NavMeshBuildReport r;
  for (auto _ : state) r = NavMeshBuilder::BuildAndInstall(CityInput(), s, false);
  state.counters["tiles"] = r.tiles;
  state.counters["polys"] = r.polygons;
  state.counters["threads"] = r.threads;
}
void BM_BuildCitySolo(benchmark::State& state) { Build(state, 0, 1); }
void BM_BuildCityTiled(benchmark::State& state) { Build(state, static_cast<int>(state.range(0)), 1); }
// Zero threads asks for every core, and the "threads" counter shows how many were used.
void BM_BuildCityTiledParallel(benchmark::State& state) { Build(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_BuildCitySolo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildCityTiled)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildCityTiledParallel)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadCityFromCache(benchmark::State& state) {
  BenchWorld w;
  NavMeshBuildSettings s;
  // Untimed first call that fills the cache; the timed calls pass the same input and settings, so
  // they can find its entry.
  NavMeshBuilder::BuildAndInstall(CityInput(), s, true);
  NavMeshBuildReport r;
  for (auto _ : state) {
    r = NavMeshBuilder::BuildAndInstall(CityInput(), s, true);
    // Marks the run as failed, so that a rebuild is not reported as a load time.
    if (!r.fromCache) state.SkipWithError("cache missed");
  }
  state.counters["polys"] = r.polygons;
}
BENCHMARK(BM_LoadCityFromCache)->Unit(benchmark::kMillisecond);

void BM_1000PathQueries(benchmark::State& state) {
  BenchWorld w;
  NavMeshBuildSettings s;
  s.tileSize = static_cast<int>(state.range(0));
  NavMeshBuilder::BuildAndInstall(CityInput(), s, false);
  // Seeded before the points are drawn, so a rerun on the same mesh queries the same pairs.
  Random::InitState(1);
  std::vector<Vector3> points(2000);
  for (Vector3& p : points) NavMesh::RandomPoint(p);
  NavMeshPath path;
  int complete = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter tells how many of the 1,000 paths were complete in
    // one pass and not the sum over all passes. Partial paths are left out.
    complete = 0;
    for (size_t i = 0; i < 1000; ++i)
      if (NavMesh::CalculatePath(points[2 * i], points[2 * i + 1], NavMesh::AllAreas, path) &&
          path.status == NavMeshPathStatus::PathComplete)
        ++complete;
  }
  state.counters["complete"] = complete;
}
BENCHMARK(BM_1000PathQueries)->Arg(0)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_SamplePosition(benchmark::State& state) {
  BenchWorld w;
  NavMeshBuilder::BuildAndInstall(CityInput(), NavMeshBuildSettings{}, false);
  const float radius = static_cast<float>(state.range(0));
  Random::InitState(2);
  NavMeshHit hit;
  for (auto _ : state) {
    // Heights reach 40 m, so many points lie far above the streets or inside blocks. A 6 m search
    // can come up empty there, while 200 m has to look through a large area. The three draws are
    // part of the measured time.
    const Vector3 p{Random::Range(-200.0f, 200.0f), Random::Range(0.0f, 40.0f), Random::Range(-200.0f, 200.0f)};
    benchmark::DoNotOptimize(NavMesh::SamplePosition(p, hit, radius, NavMesh::AllAreas));
  }
}
BENCHMARK(BM_SamplePosition)->Arg(6)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Crowd200Agents500Steps(benchmark::State& state) {
  BenchWorld w;
  NavMeshBuilder::BuildAndInstall(CityInput(), NavMeshBuildSettings{}, false);
  Random::InitState(3);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 200; ++i) {
    Vector3 p;
    // The origin is a street crossing, as the nearest blocks begin 5 m away on both axes.
    NavMesh::RandomPointInRadius({0, 0, 0}, 60, p);
    Entity* e = w.world->CreateEntity("Agent");
    e->transform().SetPosition(p);
    auto* a = e->AddComponent<NavMeshAgent>();
    a->obstacleAvoidanceType = static_cast<ObstacleAvoidanceType>(state.range(0));
    agents.push_back(a);
  }
  double updateSeconds = 0;
  for (auto _ : state) {
    // New destinations are handed out before the manual clock starts, so "ms_per_update" covers
    // just the frames, whereas the benchmark's own time includes this loop too.
    for (NavMeshAgent* a : agents) {
      Vector3 d;
      NavMesh::RandomPointInRadius(a->transform().position(), 40, d);
      a->SetDestination(d);
    }
    const auto start = std::chrono::steady_clock::now();
    // 500 frames of 0.02 s make 10 simulated seconds per iteration.
    for (int step = 0; step < 500; ++step) w.world->Frame(1.0f / 50.0f);
    updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Mean milliseconds per frame: 3 s measured over 2 iterations is 3,000 ms / 1,000 frames = 3 ms.
  state.counters["ms_per_update"] = updateSeconds * 1e3 / (500.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Crowd200Agents500Steps)
    ->Arg(static_cast<int>(ObstacleAvoidanceType::NoObstacleAvoidance))
    ->Arg(static_cast<int>(ObstacleAvoidanceType::GoodQualityObstacleAvoidance))
    ->Arg(static_cast<int>(ObstacleAvoidanceType::HighQualityObstacleAvoidance))
    ->Unit(benchmark::kMillisecond);

}  // namespace
