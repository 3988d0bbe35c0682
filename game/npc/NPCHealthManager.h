#pragma once
// Health of every pedestrian and cop pedestrian (the damage contract). A hit turns the
// pedestrian to face its attacker and plays "HitReaction"; the hit that brings health to 0 or
// below kills it exactly once: up to three cash pickups fall beside the body, the pedestrian
// leaves the population counts, one kill is reported to the wanted level, OnDie fires and the
// entity is removed 15 s later. A vehicle running into it faster than 10 m/s kills it outright.
// Die() switches the body to its ragdoll (the templates bind it to OnDie).

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/IDamageable.h"

namespace game {

class NPCHealthManager : public engine::Component, public IDamageable {
 public:
  static constexpr float kRemoveDelay = 15;        // s from death to removal of the entity
  static constexpr float kKillingVehicleSpeed = 10;  // m/s a vehicle must exceed to kill on contact
  static constexpr int kMaxCashDrops = 3;          // cash pickups dropped at most (0..3)

  engine::Ref<engine::Transform> root;                              // root of the ragdoll bones; default none
  std::vector<engine::AssetRef<engine::AudioClip>> deathSoundClips;  // one is played by Die; default none
  engine::TemplateRef hitImpact;                                    // hit effect attackers spawn; default none
  engine::Event OnDie;                                              // fired once, at death
  engine::Event OnGetDamage;                                        // fired on every hit while health > 0
  float maxHealth = 100;                                            // health points at start
  engine::TemplateRef cashPickup;                                   // dropped 0..3 times at death; default none

  engine::TemplateRef damageEffect() const override { return hitImpact; }
  void GetDamage(float _amount, engine::Transform* _attacker) override;
  float GetCurrentHealth() override { return health; }
  /// GetDamage without an attacker, for scene-bound events.
  void TakeDamage(float _amount) { GetDamage(_amount, nullptr); }

  /// Turns the living body into a ragdoll and plays a death sound (once).
  void Die();
  /// True makes the ragdoll bones physical (bodies dynamic, colliders on); false the reverse.
  void DisableRagdoll(bool active);

  bool alive() const { return isAlive; }
  bool ragdollActive() const { return ragdollOn; }

  static void Reflect(engine::TypeBuilder<NPCHealthManager>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void FaceAttacker(const engine::Transform& attacker);
  /// Spawns the 0..3 cash pickups; returns how many.
  int DropCash();
  void LeavePopulation();
  void ReportKill();
  void StopSteering();

  bool isAlive = true;     // true from start until the killing hit
  float health = 100;      // current health; starts at maxHealth, not clamped below 0
  bool ragdollOn = false;  // Die ran: the body is a ragdoll
  engine::Ref<engine::Rigidbody> body_;  // own body (its velocity at the start of the step judges impacts)
  engine::Ref<engine::Animator> animator;
};

}  // namespace game
