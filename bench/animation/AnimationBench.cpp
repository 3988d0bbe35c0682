// Animation costs: one frame of N characters running the humanoid controller (state machines,
// blend trees, pose written to 55 bones, root motion), and the same without a rig.
//
//   build-*/bench/animation/bench_animation

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

void Characters(benchmark::State& state, bool humanoid) {
  Log::SetEchoLevel(LogLevel::Error);
  RegisterAnimationTypes();
  World world;
  world.scenes().NewEmptyScene("Bench");
  std::vector<Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    Entity* e = world.CreateEntity("Walker");
    e->transform().SetPosition({static_cast<float>(i), 0, 0});
    e->SetActive(false);  // the animator wakes (and builds its rig or not) on activation
    auto* a = e->AddComponent<Animator>();
    a->humanoid = humanoid;
    e->SetActive(true);
    a->controller = AssetRef<AnimatorController>("Pedestrian");
    a->SetFloat("Forward", 0.3f + 0.7f * static_cast<float>(i % 4) / 3.0f);
    a->SetFloat("Turn", 0.2f * static_cast<float>(i % 3));
    animators.push_back(a);
  }
  for (auto _ : state) world.Frame(1.0f / 30.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HumanoidCharactersFrame(benchmark::State& state) { Characters(state, true); }
void BM_CharactersWithoutRigFrame(benchmark::State& state) { Characters(state, false); }

BENCHMARK(BM_HumanoidCharactersFrame)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharactersWithoutRigFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
