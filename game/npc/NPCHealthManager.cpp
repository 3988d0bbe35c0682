#include "game/npc/NPCHealthManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/HumanBone.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/abilities/MeleeCombatSystem.h"
#include "game/npc/AIAgent.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/WantedLevelManager.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/DestroyGameObject.h"

namespace game {

using namespace engine;

void NPCHealthManager::Reflect(TypeBuilder<NPCHealthManager>& t) {
  t.field("isAlive", &NPCHealthManager::isAlive)
      .field("root", &NPCHealthManager::root)
      .field("deathSoundClips", &NPCHealthManager::deathSoundClips)
      .field("hitImpact", &NPCHealthManager::hitImpact)
      .field("OnDie", &NPCHealthManager::OnDie)
      .field("OnGetDamage", &NPCHealthManager::OnGetDamage)
      .field("health", &NPCHealthManager::health)
      .field("maxHealth", &NPCHealthManager::maxHealth)
      .field("cashPickup", &NPCHealthManager::cashPickup)
      .field("ragdollOn", &NPCHealthManager::ragdollOn)
      .method("GetDamage", &NPCHealthManager::TakeDamage)
      .method("Die", &NPCHealthManager::Die)
      .method("DisableRagdoll", &NPCHealthManager::DisableRagdoll);
}

void NPCHealthManager::Awake() {
  animator = GetComponent<Animator>();
  body_ = GetComponent<Rigidbody>();
}

void NPCHealthManager::Start() {
  isAlive = true;
  health = maxHealth;
  if (!animator) animator = GetComponent<Animator>();
  if (!body_) body_ = GetComponent<Rigidbody>();
}

void NPCHealthManager::GetDamage(float _amount, Transform* _attacker) {
  // A hurt walker is a dynamic body again (it turns, reacts, may fall).
  if (auto* motor = GetComponent<ThirdPersonCharacter>()) motor->Wake();
  if (!isAlive) return;
  if (health > 0) {
    health -= _amount;
    if (_attacker) FaceAttacker(*_attacker);
    OnGetDamage.Invoke();
    if (Animator* anim = animator.get(); anim && anim->enabled()) anim->Play("HitReaction");
  }
  if (health > 0) return;
  // Cleared before anything else runs: an OnDie listener or the kill report may hit this
  // pedestrian again, and that hit must not count a second death.
  isAlive = false;
  const int cash = DropCash();
  Log::Info("NPCHealthManager: '" + entity().name + "' died, " + std::to_string(cash) + " cash pickups dropped");
  LeavePopulation();
  ReportKill();
  OnDie.Invoke();
  World::Current().Destroy(&entity(), kRemoveDelay);
}

void NPCHealthManager::FaceAttacker(const Transform& attacker) {
  Vector3 d = attacker.position() - transform().position();
  d.y = 0;
  // An attacker standing exactly here gives no direction: keep the current heading.
  if (d.sqrMagnitude() < 1e-10f) return;
  const float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
  transform().SetRotation(Quaternion::Euler(0, yaw, 0));
}

int NPCHealthManager::DropCash() {
  const auto tmpl = cashPickup.get();
  if (!tmpl) return 0;
  const int n = Random::Range(0, kMaxCashDrops);
  const Vector3 p = transform().position();
  for (int i = 0; i < n; ++i) {
    const Vector3 at = p + Vector3{Random::Range(-0.5f, 0.5f), 0.1f, Random::Range(-0.5f, 0.5f)};
    World::Current().Instantiate(*tmpl, at, Quaternion::identity);
  }
  return n;
}

// Only a pedestrian that was counted in gives its place back, and only once (a later despawn of
// the body by distance does not subtract it again).
void NPCHealthManager::LeavePopulation() {
  if (DestroyGameObject* d = GetComponent<DestroyGameObject>()) d->CountOut();
}

// Every death counts, whoever caused it.
void NPCHealthManager::ReportKill() {
  if (WantedLevelManager* w = WantedLevelManager::Find()) w->UpdateWantedLevel();
  else Log::Debug("NPCHealthManager: no wanted-level manager; the kill of '" + entity().name + "' is not counted");
}

void NPCHealthManager::Die() {
  if (ragdollOn) return;
  ragdollOn = true;
  // Dynamic first, so that the motor switched off below does not undo the kinematic body.
  if (auto* motor = GetComponent<ThirdPersonCharacter>()) motor->Wake();
  if (auto* body = GetComponent<Rigidbody>()) body->isKinematic = true;
  if (auto* main = GetComponent<Collider>()) main->isTrigger = true;
  if (Animator* anim = animator.get()) anim->SetEnabled(false);
  if (auto* motor = GetComponent<ThirdPersonCharacter>()) motor->SetEnabled(false);
  StopSteering();
  DisableRagdoll(true);
  if (!deathSoundClips.empty()) {
    if (auto* source = GetComponent<AudioSource>()) {
      source->clip = deathSoundClips[static_cast<size_t>(Random::Range(0, static_cast<int>(deathSoundClips.size()) - 1))];
      source->Play();
    }
  }
}

// The steering and the fists would keep turning the root (and with it every ragdoll bone) and
// punching from the ground.
void NPCHealthManager::StopSteering() {
  if (auto* c = GetComponent<AIAgent>()) c->SetEnabled(false);
  if (auto* c = GetComponent<AIBehaviour>()) c->SetEnabled(false);
  if (auto* c = GetComponent<MeleeCombatSystem>()) {
    c->SetMeleeAttackInput(false);
    c->SetEnabled(false);
  }
  if (auto* c = GetComponent<NavMeshAgent>()) c->SetEnabled(false);
}

void NPCHealthManager::DisableRagdoll(bool active) {
  Transform* r = root.get();
  if (!r) return;
  Animator* anim = animator.get();
  for (Rigidbody* body : r->entity().GetComponentsInChildren<Rigidbody>(true)) {
    body->isKinematic = !active;
    // Living bones need no simulation at all (see Ragdoll); a body switched off is switched on.
    body->SetEnabled(active || body->enabled());
    // The bones fall on with the speed the animation gave them.
    if (active && anim)
      if (auto* bone = body->GetComponent<HumanBone>()) body->SetVelocity(anim->GetBoneVelocity(bone->bone));
  }
  for (Collider* c : r->entity().GetComponentsInChildren<Collider>(true)) c->SetEnabled(active);
}

void NPCHealthManager::OnCollisionEnter(const Collision& collision) {
  if (!collision.entity || !collision.entity->CompareTag("Vehicle")) return;
  Rigidbody* other = collision.rigidbody;
  if (!other) return;
  // The vehicle's own speed as it arrived: after the step the impact has already slowed it. The
  // contact's relative velocity is taken before the step, so adding this body's velocity from
  // before the step gives the vehicle's (a pedestrian walking into a parked car stays unhurt).
  // The physics keeps that velocity for every body: no hook of its own on every step.
  const Rigidbody* own = body_.get();
  const Vector3 ownBefore = own ? own->preStepVelocity() : Vector3::zero;
  const float arriving = (collision.relativeVelocity + ownBefore).magnitude();
  if (std::max(arriving, other->velocity().magnitude()) <= kKillingVehicleSpeed) return;
  GetDamage(maxHealth + 1, &other->transform());
  Die();
}

}  // namespace game
