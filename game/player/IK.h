#pragma once
// Raises the hero's weapon layers while a gun is held and turns the head and upper body towards
// the aim target. Layer 1 holds the weapon in the arms, layer 2 is the rifle aim and the reload
// pose. The look-at weight eases towards the weapon layer's weight (0 while reloading) by a fixed
// share per frame, so the turn to the aim blends in and out over a few frames. The vehicle entry
// switches this component off while the hero drives.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "game/weapons/WeaponManager.h"

namespace game {

class IK : public engine::Component {
 public:
  static constexpr int kWeaponHoldingLayer = 1;
  static constexpr int kRifleAimLayer = 2;
  static constexpr float kLookEase = 0.3f;  // share of the remaining gap closed per frame

  float lookWeight = 0.0f;                          // state: current look-at weight 0..1 (starts at 0)
  engine::Ref<engine::Transform> lookAtTransform;  // aim target the head looks at (default none: no look-at)

  static void Reflect(engine::TypeBuilder<IK>& t);

 protected:
  void Awake() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;

 private:
  void SetLayer(int layer, float weight);

  engine::Ref<engine::Animator> animator;
  engine::Ref<WeaponManager> weaponManager;
};

}  // namespace game
