// Frame cost of a city-sized scene of boxes at 960 x 540 in an offscreen window (Mesa llvmpipe
// when there is no GPU): the whole frame loop, render included. Time per iteration = one frame.
//
//   SDL_VIDEODRIVER=offscreen build/bench/render/bench_render
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/RenderSystem.h"

namespace {

using namespace engine;

// Measures what one World frame costs for a generated city, seen from street level or from above
// one corner, with or without a window. Each benchmark at the end passes its switches to Frames,
// which makes a fresh World, opens the window if asked, has BuildCity fill the scene and times
// nothing but the frame loop. The window has to exist before the city is built and the warm-up
// frames run, as those frames upload its resources. Counters are read once the loop is over.
enum class View { Street, Overhead };

/// `boxes` buildings on a square grid of blocks, a ground plane, a few lamps and a smoke effect.
void BuildCity(World& world, int boxes, View view) {
  // The fixed seed gives the same city on each run, so timings compare. The palette draws its 24
  // numbers first and each building then takes two, so an extra draw anywhere shifts all that
  // follow.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<std::shared_ptr<Material>> palette;
  for (int i = 0; i < 8; ++i) palette.push_back(Material::Create(Color{0.4f + 0.5f * u(rng), 0.4f + 0.5f * u(rng), 0.4f + 0.5f * u(rng), 1}));
  // Rounded up so the grid holds every box: 2000 gives side 45 and half 270, with 20 buildings in
  // the last row. 5000 gives side 71 and half 426. Both sides are odd, which puts a column of
  // centres at x = 0 and leaves x = 6 midway between two columns, where the street camera stands.
  // An even side would put a centre at x = 6.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes))));
  const float spacing = 12;  // m between building centres
  const float half = side * spacing * 0.5f;
  auto cube = Primitives::Get(PrimitiveType::Cube);
  for (int i = 0; i < boxes; ++i) {
    Entity* e = world.CreateEntity("Building");
    // The product of two draws favours low buildings: heights run from 6 to 46 m and average about
    // 16.
    const float h = 6 + 40 * u(rng) * u(rng);
    e->transform().SetPosition({(static_cast<float>(i % side) + 0.5f) * spacing - half, h * 0.5f,
                                (static_cast<float>(i / side) + 0.5f) * spacing - half});
    e->transform().SetLocalScale({8, h, 8});
    e->AddComponent<MeshFilter>()->mesh = cube;
    e->AddComponent<MeshRenderer>()->sharedMaterial = palette[static_cast<size_t>(i) % palette.size()];
  }
  Entity* ground = world.CreateEntity("Ground");
  ground->transform().SetLocalScale({half / 4, 1, half / 4});
  ground->AddComponent<MeshFilter>()->mesh = Primitives::Get(PrimitiveType::Plane);
  ground->AddComponent<MeshRenderer>()->sharedMaterial = Material::Create(Color{0.35f, 0.36f, 0.38f, 1});
  for (int i = 0; i < 6; ++i) {
    Entity* lamp = world.CreateEntity("Lamp");
    lamp->transform().SetPosition({-30.0f + 12.0f * static_cast<float>(i), 4, 20});
    auto* l = lamp->AddComponent<Light>();
    l->color = Color{1, 0.85f, 0.6f, 1};
    l->range = 15;
  }
  Entity* smoke = world.CreateEntity("Smoke");
  smoke->transform().SetPosition({0, 1, 30});
  auto* ps = smoke->AddComponent<ParticleSystem>();
  ps->emission.rateOverTime = 60;
  // At 60 particles a second living 3 s, the effect levels off near 180 alive, after about 90
  // frames.
  ps->main.startLifetime = 3;
  ps->main.startSpeed = 2;
  ps->main.startColor = Color{0.6f, 0.6f, 0.6f, 0.5f};

  Entity* env = world.CreateEntity("Environment");
  auto* re = env->AddComponent<RenderEnvironment>();
  re->settings.fog = true;
  re->settings.fogStartDistance = 150;
  re->settings.fogEndDistance = 600;

  Entity* camEntity = world.CreateEntity("Main Camera");
  camEntity->tag = "MainCamera";
  auto* cam = camEntity->AddComponent<Camera>();
  cam->farClipPlane = 1000;
  if (view == View::Street) {
    camEntity->transform().SetPosition({6, 2, -half * 0.3f});
    camEntity->transform().SetEulerAngles({5, 20, 0});
  } else {
    // High above one corner, looking across the whole city (every building in view, no fog).
    camEntity->transform().SetPosition({-half * 1.1f, half * 0.8f, -half * 1.1f});
    camEntity->transform().SetEulerAngles({35, 45, 0});
    // The far corner lies about 3.1 times `half` away, some 1310 m for 5000 boxes, which is past
    // both the 1000 m far plane and the end of the fog set above.
    cam->farClipPlane = half * 6;
    re->settings.fog = false;
  }
}

void Frames(benchmark::State& state, View view, bool window, bool imgui = true) {
  // The final 0 keeps a driver already set in the environment. This has to come before the window
  // opens, when SDL picks its driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetEchoLevel(LogLevel::Error);
  World world;
  world.scenes().NewEmptyScene("Bench");
  auto& rs = world.GetOrAddSystem<RenderSystem>();
  if (window) {
    WindowOptions o;
    o.hidden = true;
    if (!rs.OpenWindow(o)) {
      state.SkipWithError("no OpenGL window (set SDL_VIDEODRIVER=offscreen)");
      return;
    }
  }
  rs.SetImGuiEnabled(imgui);
  BuildCity(world, static_cast<int>(state.range(0)), view);
  for (int i = 0; i < 3; ++i) world.Frame(1.0f / 30.0f);  // uploads and warm-up
  for (auto _ : state) world.Frame(1.0f / 30.0f);
  // SKYREACH_BENCH_SCREENSHOT=dir/ keeps a picture of each scene for a look.
  if (const char* dir = std::getenv("SKYREACH_BENCH_SCREENSHOT"); dir && window)
    rs.SaveScreenshot(std::string(dir) + (view == View::Street ? "street_" : "overhead_") + std::to_string(state.range(0)) + ".png");
  const RenderStats& s = rs.stats();
  state.counters["draws"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = s.triangles;
  // A rate counter divides the iterations by the elapsed time, which UseRealTime makes wall time:
  // 200 frames in 4 s show as 50.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CityFrame_StreetView(benchmark::State& state) { Frames(state, View::Street, true); }
void BM_CityFrame_Overhead(benchmark::State& state) { Frames(state, View::Overhead, true); }
void BM_CityFrame_Headless(benchmark::State& state) { Frames(state, View::Street, false); }
// The ImGui pass walks every entity for OnGUI hooks: its cost is the difference to StreetView.
void BM_CityFrame_StreetViewNoImGui(benchmark::State& state) { Frames(state, View::Street, true, false); }

BENCHMARK(BM_CityFrame_StreetView)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityFrame_Overhead)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityFrame_StreetViewNoImGui)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Same view and box count as the 5000 run of StreetView, so the two differ only in having a
// window.
BENCHMARK(BM_CityFrame_Headless)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
