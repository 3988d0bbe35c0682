#include "StandIns.h"

#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/player/ThirdPersonCharacter.h"

namespace bench {

using namespace engine;

Entity* MakeWalkerBody(World& world, const Vector3& at, const char* name) {
  Entity* e = world.CreateEntity(name);
  e->tag = "Human";
  e->transform().SetPosition(at);
  auto* capsule = e->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 1.8f;
  capsule->center = {0, 0.9f, 0};
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 70;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  return e;
}

Entity* MakeCarBody(World& world, const Vector3& at, const Quaternion& rotation, const char* name) {
  Entity* root = world.CreateEntity(name);
  root->tag = "Vehicle";
  root->transform().SetPositionAndRotation(at, rotation);
  Entity* shell = world.CreateEntity("Shell");
  shell->transform().SetParent(&root->transform(), false);
  shell->transform().SetLocalPosition({0, 0.45f, 0});
  shell->AddComponent<BoxCollider>()->size = Vector3{1.8f, 0.5f, 4.0f};
  root->AddComponent<Rigidbody>()->mass = 1500;
  const Vector3 corners[4] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    Entity* we = world.CreateEntity("Wheel" + std::to_string(i));
    we->transform().SetParent(&root->transform(), false);
    we->transform().SetLocalPosition(corners[i]);
    auto* w = we->AddComponent<WheelCollider>();
    w->radius = 0.35f;
    w->suspensionDistance = 0.25f;
    w->mass = 20;
  }
  return root;
}

// ---- walker ----

void StandInWalker::Start() {
  body_ = GetComponent<Rigidbody>();
  agent_ = GetComponent<NavMeshAgent>();
  character_ = GetComponent<game::ThirdPersonCharacter>();
  if (!agent_) {
    auto* a = entity().AddComponent<NavMeshAgent>();
    a->followBody = true;
    a->speed = speed;
    a->radius = 0.35f;
    a->height = 1.8f;
    agent_ = a;
  }
}

void StandInWalker::FixedUpdate() {
  if (!body_ || !agent_) return;
  NavMeshAgent& a = *agent_;
  if (a.isOnNavMesh() && !a.pathPending() && a.remainingDistance() < 1.0f) {
    Vector3 next;
    if (NavMesh::RandomPointInRadius(transform().position(), wanderRadius, next)) a.SetDestination(next);
  }
  const Vector3 v = a.desiredVelocity();
  if (character_) {
    // Input-like: the direction, scaled by the share of the agent's top speed it wants.
    const float share = a.speed > 0 ? Mathf::Clamp01(v.magnitude() / a.speed) : 0.0f;
    character_->Move(v.normalized() * share, false, false, false, true, true);
    return;
  }
  const Vector3 current = body_->velocity();
  body_->SetVelocity({v.x, current.y, v.z});
}

// ---- driver ----

void StandInDriver::Start() {
  body_ = GetComponent<Rigidbody>();
  for (WheelCollider* w : GetComponentsInChildren<WheelCollider>()) wheels_.emplace_back(w);
  target_ = route.segment + 1;
}

void StandInDriver::FixedUpdate() {
  if (!body_ || !network || wheels_.size() < 4 || route.path < 0) return;
  const Vector3 pos = transform().position();
  Vector3 goal = network->LanePoint(route.path, target_, route.forward);
  Vector3 to = goal - pos;
  to.y = 0;
  if (to.magnitude() < 5.0f) {
    if (++target_ >= network->NodeCount(route.path)) {
      if (!network->NextPath(route.path, route.forward)) route.forward = !route.forward;
      target_ = 0;
    }
    goal = network->LanePoint(route.path, target_, route.forward);
    to = goal - pos;
    to.y = 0;
  }
  Vector3 forward = transform().forward();
  forward.y = 0;
  const float angle = Vector3::SignedAngle(forward, to, Vector3::up);  // positive: goal to the right
  const float steer = Mathf::Clamp(angle, -30.0f, 30.0f);
  const float speed = Vector3::Dot(body_->velocity(), forward.normalized());
  // Slower through sharp turns; throttle and brake on the speed error.
  const float wanted = cruiseSpeed * (std::abs(angle) > 35.0f ? 0.4f : 1.0f);
  const float error = wanted - speed;
  const float motor = error > 0 ? Mathf::Clamp(error * 250.0f, 0.0f, 500.0f) : 0.0f;
  const float brake = error < -1.0f ? Mathf::Clamp(-error * 400.0f, 0.0f, 2000.0f) : 0.0f;
  for (size_t i = 0; i < wheels_.size(); ++i) {
    if (!wheels_[i]) continue;
    wheels_[i]->steerAngle = i < 2 ? steer : 0.0f;
    wheels_[i]->motorTorque = motor;
    wheels_[i]->brakeTorque = brake;
  }
}

}  // namespace bench
