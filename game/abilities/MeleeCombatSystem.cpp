/*
 * Turns held attack input into timed punch triggers and, separately, turns a punch's impact into
 * damage and sound. The two halves meet only through the animator: Update sets a trigger, and
 * nothing here calls ApplyDamageToTarget, which Reflect registers by name. The counter paces punch
 * starts and also decides when updating may stop, so the input setter has to wake the component.
 */
#include "game/abilities/MeleeCombatSystem.h"

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/player/IDamageable.h"

namespace game {

using namespace engine;

void MeleeCombatSystem::Reflect(TypeBuilder<MeleeCombatSystem>& t) {
  t.field("canAttack", &MeleeCombatSystem::canAttack)
      .field("attack", &MeleeCombatSystem::attack)
      .field("waitForNextCombo", &MeleeCombatSystem::waitForNextCombo)
      .field("counter", &MeleeCombatSystem::counter)
      .field("detectionRadius", &MeleeCombatSystem::detectionRadius)
      .field("detectableLayers", &MeleeCombatSystem::detectableLayers)
      .field("hitSounds", &MeleeCombatSystem::hitSounds)
      .field("airWooshSounds", &MeleeCombatSystem::airWooshSounds)
      .method("SetMeleeAttackInput", &MeleeCombatSystem::SetMeleeAttackInput)
      .method("Attack", &MeleeCombatSystem::Attack)
      .method("ApplyDamageToTarget", &MeleeCombatSystem::ApplyDamageToTarget)
      .method("PlayAudio", &MeleeCombatSystem::PlayAudio);
}

void MeleeCombatSystem::Awake() {
  animator = GetComponent<Animator>();
  Entity* child = World::Current().CreateEntity("Combat AudioSource");
  child->transform().SetParent(&transform(), false);
  child->SetLayer(entity().layer());
  auto* source = child->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->loop = false;
  source->spatialBlend = 1;  // heard from the fighter, not everywhere in the city
  source->maxDistance = 40;
  source->rolloffMode = AudioRolloffMode::Linear;
  audioSource = source;
}

// Nothing has been thrown yet, so the first press punches at once.
void MeleeCombatSystem::Start() { counter = waitForNextCombo; }

void MeleeCombatSystem::Update() {
  Animator* anim = animator.get();
  canAttack = anim && anim->GetBool("OnGround") && !anim->GetBool("isHoldingWeapon") &&
              anim->GetFloat("Forward") < kMaxForward;
  // Time is added before the test, so the current frame counts towards the wait, and overshoot is
  // lost when a punch resets the counter: with 0.25 s frames and a 0.4 s wait it reads 0.25, then
  // 0.5, and punches start 0.5 s apart.
  if (counter < waitForNextCombo) counter += Time::deltaTime();
  if (canAttack && counter >= waitForNextCombo && attack) {
    counter = 0;
    Attack();
  }
  // The counter advances only in this method, so suspending before the wait is over would freeze
  // it and delay the next punch.
  if (!attack && counter >= waitForNextCombo) SuspendUpdates();
}

void MeleeCombatSystem::SetMeleeAttackInput(bool _attack) {
  attack = _attack;
  // A release needs no wake-up: a suspended component has already run out its wait.
  if (_attack) ResumeUpdates();
}

void MeleeCombatSystem::Attack() {
  if (Animator* anim = animator.get()) anim->SetTrigger("meleeAttack");
}

Vector3 MeleeCombatSystem::HitCentre() const {
  const Transform& t = transform();
  // With the default radius of 0.5 m the sphere reaches 0.9 m ahead of the pivot and 0.1 m behind
  // it.
  return t.position() + t.up() * 1.0f + t.forward() * 0.4f;
}

void MeleeCombatSystem::ApplyDamageToTarget(float _damage) {
  const std::vector<Collider*> hits = Physics::OverlapSphere(HitCentre(), detectionRadius, detectableLayers);
  int touched = 0;
  for (Collider* c : hits) {
    if (!c) continue;
    Entity& e = c->entity();
    // The fighter's own body (capsule, ragdoll bones, a held weapon) is never its own target:
    // with its layer in the mask it would hurt itself and turn to face itself.
    if (e.transform().IsChildOf(transform())) continue;
    // Something without a damage contract still counts as touched, so its swoosh comes from this
    // loop and not from the fallback below.
    ++touched;
    IDamageable* target = e.GetComponent<IDamageable>();
    if (!target) target = e.GetComponentInParent<IDamageable>();
    if (target) target->GetDamage(_damage, &transform());
    PlayAudio(target != nullptr);
  }
  if (touched == 0) PlayAudio(false);
}

void MeleeCombatSystem::PlayAudio(bool _hit) {
  AudioSource* source = audioSource.get();
  if (!source) return;
  const auto& list = _hit ? hitSounds : airWooshSounds;
  if (!list.empty()) source->clip = list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size()) - 1))];
  if (source->clip) source->Play();
}

}  // namespace game
