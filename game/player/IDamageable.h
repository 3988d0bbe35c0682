#pragma once
// The damage contract of everything that can be hurt (the hero, pedestrians, vehicles). Attackers
// look it up on the entity they hit (Entity::GetComponent<IDamageable>() works on interfaces) and
// never need the concrete health component.

#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace game {

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  /// Effect template spawned where this entity is hit; empty when it has none.
  virtual engine::TemplateRef damageEffect() const = 0;
  /// Applies `_amount` points of damage dealt by the entity whose transform is `_attacker`
  /// (null when the damage has no source, e.g. a scene-bound event or a script).
  virtual void GetDamage(float _amount, engine::Transform* _attacker) = 0;
  /// Current health points.
  virtual float GetCurrentHealth() = 0;
};

}  // namespace game
