// Physics costs: one simulation step of a busy street (60 four-wheel cars driving in circles,
// 200 character capsules walking, 400 static blocks), and 1,000 ray casts against a city-sized
// static mesh.
//
//   build-*/bench/physics/bench_physics

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {

using namespace engine;

// Has no Rigidbody, which is what makes the box static.
Entity* StaticBox(World& w, Vector3 center, Vector3 size) {
  Entity* e = w.CreateEntity("Block");
  e->transform().SetPosition(center);
  e->AddComponent<BoxCollider>()->size = size;
  return e;
}

// A 1,500 kg car like the city's: a body box and four wheel colliders.
std::vector<WheelCollider*> Car(World& w, Vector3 at) {
  Entity* root = w.CreateEntity("Car");
  root->transform().SetPosition(at);
  Entity* shell = w.CreateEntity("Shell");
  shell->transform().SetParent(&root->transform(), false);
  // The box spans 0.2 to 0.7 m above the root, which leaves room for the wheels to carry the car.
  shell->transform().SetLocalPosition({0, 0.45f, 0});
  shell->AddComponent<BoxCollider>()->size = Vector3{1.8f, 0.5f, 4.0f};
  root->AddComponent<Rigidbody>()->mass = 1500;
  std::vector<WheelCollider*> wheels;
  const Vector3 corners[4] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    Entity* we = w.CreateEntity("Wheel");
    we->transform().SetParent(&root->transform(), false);
    we->transform().SetLocalPosition(corners[i]);
    auto* wheel = we->AddComponent<WheelCollider>();
    wheel->radius = 0.35f;
    wheel->suspensionDistance = 0.25f;
    // Torque and steering are set once and stay constant. Drive on all four wheels with the front
    // pair turned by 12 degrees makes the car circle without any driver code.
    wheel->motorTorque = 150;
    wheel->steerAngle = i < 2 ? 12.0f : 0.0f;
    wheels.push_back(wheel);
  }
  return wheels;
}

void StepStreet(benchmark::State& state) {
  Log::SetEchoLevel(LogLevel::Error);
  World world;
  world.scenes().NewEmptyScene("Bench");
  StaticBox(world, {0, -0.5f, 0}, {600, 1, 600});
  for (int i = 0; i < 400; ++i)  // city blocks around the streets
    StaticBox(world, {static_cast<float>(i % 20) * 30 - 290, 10, static_cast<float>(i / 20) * 30 + 200}, {12, 20, 12});
  // Ten cars per row, 25 m apart, in rows 30 m apart: car 23 has column 3 and row 2, so it starts
  // at x = -35, z = -15.
  for (int i = 0; i < 60; ++i) Car(world, {static_cast<float>(i % 10) * 25 - 110, 0.5f, static_cast<float>(i / 10) * 30 - 75});
  std::vector<Rigidbody*> walkers;
  for (int i = 0; i < 200; ++i) {
    Entity* e = world.CreateEntity("Walker");
    // The walkers fill z = 120 to 156, between the last car row at 75 and the first blocks, whose
    // near side is at 194.
    e->transform().SetPosition({static_cast<float>(i % 20) * 4 - 40, 1, static_cast<float>(i / 20) * 4 + 120});
    auto* capsule = e->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    auto* rb = e->AddComponent<Rigidbody>();
    rb->mass = 70;
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    walkers.push_back(rb);
  }
  // The physics world is stepped directly and not through World::Frame, so the figure holds the
  // physics step without the rest of a frame.
  PhysicsWorld& physics = PhysicsWorld::Get();
  for (int i = 0; i < 100; ++i) physics.PhysicsStep(0.02f);  // settle and get going
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t i = 0; i < walkers.size(); ++i) {
      // The heading turns by 0.01 rad per step, a full circle in about 628 steps. The factor 7
      // spreads the walkers: in frame 1, walker 10 is at 0.71 rad. Sine and cosine keep the
      // horizontal speed at 1.5 m/s whatever the angle.
      const float a = static_cast<float>(frame + static_cast<int>(i) * 7) * 0.01f;
      const Vector3 v = walkers[i]->velocity();
      // Keeps the vertical speed, so gravity and ground contact still act on the walker.
      walkers[i]->SetVelocity({Mathf::Sin(a) * 1.5f, v.y, Mathf::Cos(a) * 1.5f});
    }
    physics.PhysicsStep(0.02f);
  }
  // One item is one step, so the item rate reads as steps per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StepStreet)->Unit(benchmark::kMicrosecond);

void RaycastCity(benchmark::State& state) {
  Log::SetEchoLevel(LogLevel::Error);
  World world;
  world.scenes().NewEmptyScene("Bench");
  // A 1 km square street mesh of 200 × 200 quads (80,000 triangles) with gentle bumps, and
  // 400 buildings as boxes.
  const int n = 200;
  const float cell = 5.0f;
  // Filled row by row with 201 x 201 corners, one more per side than there are quads. The index
  // arithmetic below relies on this order.
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      vertices.push_back({x * cell - 500, 0.3f * Mathf::Sin(x * 0.7f) * Mathf::Cos(z * 0.5f), z * cell - 500});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // The quad's first corner; adding n + 1 moves one row on. For x = 0, z = 1 it is 201, and
      // the triangles are 201, 402, 202 and 202, 402, 403. Both wind the same way, so the whole
      // surface faces one side.
      const int i = z * (n + 1) + x;
      triangles.insert(triangles.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
    }
  Entity* street = world.CreateEntity("Street");
  street->AddComponent<MeshCollider>()->SetMesh(std::move(vertices), std::move(triangles));
  for (int i = 0; i < 400; ++i)
    StaticBox(world, {static_cast<float>(i % 20) * 50 - 475, 10, static_cast<float>(i / 20) * 50 - 475}, {20, 20, 20});
  // The rays are drawn once, before timing starts, so each iteration casts the same set and pays
  // nothing for random numbers.
  Random::InitState(7);
  std::vector<std::pair<Vector3, Vector3>> rays;
  for (int i = 0; i < 1000; ++i) {
    const Vector3 origin{Random::Range(-480.0f, 480.0f), Random::Range(0.5f, 30.0f), Random::Range(-480.0f, 480.0f)};
    // Odd rays go straight down, even ones run in a mixed direction with a slight descent, which
    // takes them past more buildings.
    const Vector3 dir = i % 2 ? Vector3::down : Vector3{Random::Range(-1.0f, 1.0f), -0.1f, Random::Range(-1.0f, 1.0f)};
    rays.emplace_back(origin, dir);
  }
  // No simulation step runs in this benchmark, so the entity positions set above are passed to the
  // physics side here, before the first cast.
  Physics::SyncTransforms();
  int hits = 0;
  for (auto _ : state) {
    for (const auto& [origin, dir] : rays) {
      RaycastHit hit;
      hits += Physics::Raycast(origin, dir, hit, 100.0f) ? 1 : 0;
    }
  }
  // Using the hit count keeps the compiler from dropping the casts; it adds up over all
  // iterations.
  benchmark::DoNotOptimize(hits);
  // One item is one ray, so the item rate reads as rays per second.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(RaycastCity)->Unit(benchmark::kMicrosecond);

}  // namespace
