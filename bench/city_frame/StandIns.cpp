/*
 * Assembles walking capsules and four-wheel cars from engine colliders and rigidbodies, and steers
 * them on every fixed step. The two Make functions attach no driver, so a body stays passive until
 * it is given one. A walker turns its agent's desired velocity into a motor call or a body
 * velocity, while a car leaves all steering to its CarPilot.
 */
#include "StandIns.h"

#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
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
  // Half the height: the capsule spans 0 to 1.8 m above the entity's origin, so `at` is the point
  // under its feet.
  capsule->center = {0, 0.9f, 0};
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 70;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  rb->interpolation = RigidbodyInterpolation::Interpolate;  // as the character templates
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
  // Front pair first, then the rear pair, since +z is the facing direction.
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
  // An agent that is already there keeps its own settings; `speed` applies only to the one created
  // here.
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
  // The pending check comes first because the distance says nothing about a path still being
  // computed. If no random point is found, the old destination stays and the next step tries
  // again.
  if (a.isOnNavMesh() && !a.pathPending() && a.remainingDistance() < 1.0f) {
    Vector3 next;
    if (NavMesh::RandomPointInRadius(transform().position(), wanderRadius, next)) a.SetDestination(next);
  }
  const Vector3 v = a.desiredVelocity();
  if (character_) {
    // The motor's own cost, apart from the walker's: a child of this hook's section.
    static const int motorSection =
        FrameProfiler::Section("ThirdPersonCharacter.Move", FrameProfiler::Section("FixedUpdate:StandInWalker"));
    FrameProfiler::Scope timed(motorSection);
    // Input-like: the direction, scaled by the share of the agent's top speed it wants.
    const float share = a.speed > 0 ? Mathf::Clamp01(v.magnitude() / a.speed) : 0.0f;
    // With an agent speed of 1.4 and a desired speed of 0.7, the motor gets a direction of length
    // 0.5.
    character_->Move(v.normalized() * share, false, false, false, true, true);
    return;
  }
  const Vector3 current = body_->velocity();
  // The vertical speed stays the body's own, otherwise each step would cancel gravity.
  body_->SetVelocity({v.x, current.y, v.z});
}

// ---- driver ----

void StandInDriver::Start() {
  // Both `network` and `route` must be set before Start runs, as they are read only here.
  if (auto* body = GetComponent<Rigidbody>(); body && network) pilot_.Attach(*body, *network, route);
}

void StandInDriver::FixedUpdate() { pilot_.Step(); }

}  // namespace bench
