#pragma once
// Plays the wind streaks around the hero while it moves fast: swinging on the grapple, gliding
// (once the base layer has reached its "Glide" state, not during the take-off) or sprinting on
// the ground. Otherwise the effect stops emitting and its streaks fade out.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class PlayerEffects : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> fastRunWindEffect;  // wind particles around the hero (default none)

  /// The animator's parameters say the hero moves fast enough for the wind.
  bool IsFast() const;

  static void Reflect(engine::TypeBuilder<PlayerEffects>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::Animator> animator;
};

}  // namespace game
