#pragma once
// The health of every car, bike and the helicopter, behind the damage contract. A hit on a car or
// bike driven by the AI takes the control away (status EmptyOn); below a quarter of its health the
// vehicle burns (fire child on) and loses health by itself every frame; at zero it explodes once:
// explosion effect and a blast that throws it, a destruction sound, the burnt look, OnDie, its
// live count lowered (once, and only if the population counted it in), one kill reported to the
// wanted level, 5000 damage to whoever sits in it, and the wreck removed 30 s later.

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/player/IDamageable.h"

namespace game {

class VehicleHealthManager : public engine::Component, public IDamageable {
 public:
  static constexpr float kBurnBelow = 0.25f;          // fraction of maxHealth below which it burns
  static constexpr float kBurnDamagePerFrame = 0.1f;  // health lost per frame while burning
  static constexpr float kOccupantDamage = 5000;      // damage to the seated character at the explosion
  static constexpr float kWreckSeconds = 30;          // s from the explosion to the wreck's removal
  static constexpr float kBlastStrength = 20;         // m/s velocity change at the blast centre
  static constexpr float kBlastRadius = 7;            // m
  static constexpr float kBlastUpwards = 3;           // m, the blast centre is lowered by this for the push
  static constexpr float kBlastDepth = 0.5f;          // m below the vehicle's origin

  engine::Event OnDie;                                // fired once when the vehicle is destroyed
  engine::TemplateRef hitImpact;                      // hit effect attackers spawn (the damage effect)
  float maxHealth = 100;                              // health points at start
  engine::Ref<engine::Entity> fireEffect;             // fire child: off at start, on when burning
  engine::TemplateRef explosionEffect;                // spawned at the explosion; unset = none
  engine::AssetRef<engine::AudioClip> explosionSound;  // played at the explosion; unset = none
  std::vector<engine::Ref<engine::MeshRenderer>> bodyParts;  // renderers that get the burnt look
  std::shared_ptr<engine::Material> destroyedMaterial;       // the burnt look; null = none

  engine::TemplateRef damageEffect() const override { return hitImpact; }
  void GetDamage(float _amount, engine::Transform* _attacker) override;
  float GetCurrentHealth() override { return health; }

  /// The three parts of the explosion (called by GetDamage).
  void AddExplosionEffect();
  void PlayDestroySound();
  void ChangeMaterial();

  /// GetDamage without an attacker, for scene-bound events and scripts.
  void TakeDamage(float _amount) { GetDamage(_amount, nullptr); }
  bool alive() const { return isAlive; }
  bool burning() const { return health > 0 && health < kBurnBelow * maxHealth; }

  static void Reflect(engine::TypeBuilder<VehicleHealthManager>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void TakeControlAway();
  void CountOut();
  void ReportKill();
  void HurtOccupant();

  bool isAlive = true;  // false after the destroying hit; later hits are ignored
  float health = 100;   // current health; starts at maxHealth, not clamped below 0
};

}  // namespace game
