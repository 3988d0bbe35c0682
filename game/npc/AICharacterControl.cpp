#include "game/npc/AICharacterControl.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/npc/AIAgent.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/NPCHealthManager.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using namespace engine;

namespace {
constexpr int kWanderAreaMask = 1;  // the default walkable area
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void AICharacterControl::Reflect(TypeBuilder<AICharacterControl>& t) {
  t.field("doNotMove", &AICharacterControl::doNotMove)
      .field("detailRadius", &AICharacterControl::detailRadius)
      .field("farReplanPeriod", &AICharacterControl::farReplanPeriod)
      .field("playerRoot", &AICharacterControl::playerRoot)
      .field("deathSoundClips", &AICharacterControl::deathSoundClips);
}

void AICharacterControl::Start() {
  agent_ = GetComponentInChildren<NavMeshAgent>(true);
  character_ = GetComponent<ThirdPersonCharacter>();
  animator = GetComponent<Animator>();
  aiBehaviour = GetComponent<AIBehaviour>();
  rayAgent_ = GetComponent<AIAgent>();
  health_ = GetComponent<NPCHealthManager>();
  if (NavMeshAgent* a = agent_.get()) {
    // The motor turns the body; the agent keeps its simulation where the body is.
    a->updateRotation = false;
    a->updatePosition = true;
  }
}

void AICharacterControl::Update() {
  if (dead_) return;
  // A pedestrian killed through its health (hits, a vehicle) is the health manager's ragdoll.
  if (NPCHealthManager* h = health_.get(); h && !h->alive()) {
    dead_ = true;
    World::Current().Destroy(this);
    return;
  }
  NavMeshAgent* a = agent_.get();
  ThirdPersonCharacter* motor = character_.get();
  // Without an agent on the mesh the ray steering moves the body; a switched-off motor (seated
  // in a vehicle) takes no input. Anything but walking along the agent's path wakes a dormant
  // walker.
  if (!a || !motor || !motor->enabled()) {
    if (motor) motor->Wake();
    return;
  }
  if (!a->enabled() || !a->isOnNavMesh()) {
    motor->Wake();
    return;
  }
  if (AIAgent* rays = rayAgent_.get(); rays && rays->enabled()) rays->SetEnabled(false);

  Animator* anim = animator.get();
  if (doNotMove || (anim && anim->GetCurrentAnimatorStateInfo(0).IsName("HitReaction"))) {
    motor->Wake();
    a->updatePosition = false;
    return;
  }

  bool sprint = false;
  if (const AIBehaviour* b = aiBehaviour.get()) {
    if (b->agentBehaviour == AgentBehaviour::Normal) {
      handledByExternalScript = false;
      sprint = b->agentCurrentState != AgentState::Normal;  // a frightened pedestrian runs
    } else if (b->agentCurrentState == AgentState::Normal) {
      handledByExternalScript = false;
    } else if (b->agentCurrentState == AgentState::RunTowards) {
      handledByExternalScript = true;
      GotoTarget();
      sprint = true;
    } else if (b->agentCurrentState == AgentState::Insane) {
      handledByExternalScript = true;
      GotoTarget();
    }
  }

  if (handledByExternalScript) {
    const bool armed = anim && anim->GetBool("isHoldingWeapon");
    a->stoppingDistance = armed && aiBehaviour ? aiBehaviour->minDistanceForWeaponAttack : kStopDistance;
  } else {
    a->stoppingDistance = kStopDistance;
    a->updatePosition = true;
    if (a->pathPending()) return;
    MuckAbout();
  }

  // The motor's share of this hook, apart for the benchmarks (one branch while profiling is off).
  static const int motorSection = FrameProfiler::Section("ThirdPersonCharacter.Move by AICharacterControl",
                                                         FrameProfiler::Section("Update:AICharacterControl"));
  const bool walk = a->RemainingDistanceAbove(a->stoppingDistance);
  FrameProfiler::Scope timed(motorSection);
  motor->GuideOnMesh(*a);
  if (walk)
    motor->Move(a->desiredVelocity() / 2.0f, false, false, sprint, true, false);
  else
    motor->Move(Vector3::zero, false, false, false, true, false);
}

void AICharacterControl::MuckAbout() {
  NavMeshAgent* a = agent_.get();
  if (!a || a->desiredVelocity().magnitude() >= kRetargetSpeed) return;
  // A failed draw keeps the current destination; the next frame draws again.
  Vector3 target;
  if (GetRandomTargetPoint(target)) a->SetDestination(target);
}

void AICharacterControl::GotoTarget() {
  NavMeshAgent* a = agent_.get();
  const AIBehaviour* b = aiBehaviour.get();
  if (!a || !b || !b->target) return;
  a->updatePosition = true;
  // Every request replans the whole path; far away the player's last few steps change nothing
  // that can be seen. A chaser without a path yet asks at once.
  if (a->hasPath() && !DetailFocus::Near(transform().position(), detailRadius) &&
      !DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), farReplanPeriod))
    return;
  a->SetDestination(b->target->position());
}

bool AICharacterControl::ComputeBounds() {
  // The mesh keeps its box: a pedestrian's first wander no longer triangulates the whole mesh.
  Vector3 lo, hi;
  if (!NavMesh::CalculateBounds(lo, hi)) return false;
  minBoundsPoint = lo;
  maxBoundsPoint = hi;
  boundsSize = Vector3::Distance(minBoundsPoint, maxBoundsPoint);
  return true;
}

bool AICharacterControl::GetRandomTargetPoint(Vector3& point) {
  // An empty mesh has no box (its corners would be ±∞ and every draw NaN): no target until
  // a mesh with vertices is there.
  if (boundsSize < 0 && !ComputeBounds()) return false;
  const Vector3 drawn(Random::Range(minBoundsPoint.x, maxBoundsPoint.x), Random::Range(minBoundsPoint.y, maxBoundsPoint.y),
                      Random::Range(minBoundsPoint.z, maxBoundsPoint.z));
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(drawn, hit, boundsSize / 100, kWanderAreaMask) || !Finite(hit.position)) return false;
  point = hit.position;
  return true;
}

void AICharacterControl::DisableRagdoll(bool active) {
  Transform* r = playerRoot.get();
  if (!r) return;
  for (Rigidbody* body : r->entity().GetComponentsInChildren<Rigidbody>(true)) {
    body->isKinematic = !active;
    body->SetEnabled(active || body->enabled());
  }
  for (Collider* c : r->entity().GetComponentsInChildren<Collider>(true)) c->SetEnabled(active);
}

void AICharacterControl::OnDisable() {
  // Nobody guides the motor any more: a dormant walker is not left kinematic.
  if (ThirdPersonCharacter* motor = character_.get()) motor->Wake();
}

void AICharacterControl::OnCollisionEnter(const Collision& collision) {
  // A dynamic body touching a dormant walker makes it dynamic too (the contact is played out by
  // the solver from the next step on).
  if (const Rigidbody* other = collision.rigidbody; other && !other->isKinematic)
    if (ThirdPersonCharacter* motor = character_.get()) motor->Wake();
  if (dead_ || !collision.entity || !collision.entity->CompareTag("Vehicle")) return;
  // With a health component the hit is its business: it kills, counts, reports and ragdolls once.
  if (health_) return;
  const Rigidbody* other = collision.rigidbody;
  if (!other || other->velocity().magnitude() <= kKillingVehicleSpeed) return;
  Die();
}

void AICharacterControl::Die() {
  // Destruction of the component waits for the end of the frame: a second contact in the same
  // frame must not play a second sound or destroy the agent twice.
  if (dead_) return;
  dead_ = true;
  World::Current().Destroy(this);
  // Dynamic first, so that the motor switched off below does not undo the kinematic body.
  if (ThirdPersonCharacter* motor = character_ ? character_.get() : GetComponent<ThirdPersonCharacter>()) motor->Wake();
  if (auto* body = GetComponent<Rigidbody>()) body->isKinematic = true;
  if (auto* main = GetComponent<Collider>()) main->isTrigger = true;
  if (Animator* anim = animator ? animator.get() : GetComponent<Animator>()) anim->SetEnabled(false);
  if (NavMeshAgent* a = agent_ ? agent_.get() : GetComponentInChildren<NavMeshAgent>(true)) World::Current().Destroy(a);
  if (ThirdPersonCharacter* motor = character_ ? character_.get() : GetComponent<ThirdPersonCharacter>())
    motor->SetEnabled(false);
  DisableRagdoll(true);
  if (!deathSoundClips.empty()) {
    if (auto* source = GetComponent<AudioSource>()) {
      source->clip = deathSoundClips[static_cast<size_t>(Random::Range(0, static_cast<int>(deathSoundClips.size()) - 1))];
      source->Play();
    }
  }
}

}  // namespace game
