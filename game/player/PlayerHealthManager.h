#pragma once
// The hero's health and energy. Health falls by damage and never comes back; at zero the hero
// dies once: the scene restarts through the game manager and OnDie fires. Energy is the laser's
// fuel: consumed while it fires, regained only after `regainAfterSeconds` without consumption.
// Both are shown as HUD bars.

#include "engine/core/Reflect.h"
#include "game/player/IDamageable.h"

namespace game {

class GameplayUIHandler;

class PlayerHealthManager : public engine::Component, public IDamageable {
 public:
  engine::Event OnDie;              // fired once when the hero dies
  bool isAlive = true;              // state: true from start until death
  float maxHealth = 100;            // health points at full health
  engine::TemplateRef hitImpact;    // hit effect template (the damage effect)
  float maxEnergy = 10;             // energy units at full energy (the laser uses 2 per second)
  float regainAfterSeconds = 2;     // s without consumption before energy comes back

  engine::TemplateRef damageEffect() const override { return hitImpact; }
  void GetDamage(float _amount, engine::Transform* _attacker) override;
  float GetCurrentHealth() override { return health; }

  void ConsumeEnergy(float _amount);
  void RegainEnergy(float _amount);
  float GetEnergy() const { return currentEnergy; }

  /// GetDamage without an attacker, for scene-bound events and scripts.
  void TakeDamage(float _amount) { GetDamage(_amount, nullptr); }

  static void Reflect(engine::TypeBuilder<PlayerHealthManager>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void ShowHealth();
  void ShowEnergy();

  float health = 100;         // current health; starts at maxHealth, not clamped below 0
  float currentEnergy = 10;   // current energy; starts at maxEnergy
  bool canRegain = false;     // energy may be regained now
  float counter = 0;          // s since the last consumption (stops at regainAfterSeconds)
  engine::Ref<GameplayUIHandler> gameplayUI;
};

}  // namespace game
