#pragma once
// A gun's projectile. On its first contact it damages what it hit through the damage contract
// (IDamageable on the hit body's entity or an ancestor), pushes a damageable body, shows one
// impact effect (the target's own damage effect when it has one) and destroys itself. Later
// contacts in the same frame (several pairs or physics steps before the end-of-frame destroy)
// are ignored, so a bullet hits exactly once.

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"

namespace game {

class Bullet : public engine::Component {
 public:
  engine::TemplateRef hitImpact;  // impact effect template, spawned at the contact for 2 s
  int damage = 0;                 // damage points; written by the gun at spawn
  float force = 0;                // N·s push along the flight direction; written by the gun at spawn
  bool hasHit = false;            // state: the first contact was handled

  static void Reflect(engine::TypeBuilder<Bullet>& t);

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
