/*
 * Sets the arm layers from the animator's flags each frame, then eases the look-at weight towards
 * the resulting holding-layer weight; the animator's IK callback applies that weight to the aim
 * target.
 */
#include "game/player/IK.h"

#include "engine/core/Mathf.h"

using namespace engine;

namespace game {

void IK::Reflect(TypeBuilder<IK>& t) {
  t.field("lookWeight", &IK::lookWeight).field("lookAtTransform", &IK::lookAtTransform);
}

void IK::Awake() {
  animator = GetComponent<Animator>();
  weaponManager = GetComponent<WeaponManager>();
}

// Skips layers the animator does not have, so a simpler rig can use this component.
void IK::SetLayer(int layer, float weight) {
  Animator* a = animator.get();
  if (a && layer < a->layerCount()) a->SetLayerWeight(layer, weight);
}

void IK::Update() {
  Animator* a = animator.get();
  if (!a) return;
  const bool reloading = a->HasParameter("isReloading") && a->GetBool("isReloading");
  if (a->HasParameter("isHoldingWeapon") && a->GetBool("isHoldingWeapon")) {
    // A missing weapon manager counts as a pistol: the arms hold the gun, no rifle aim.
    const WeaponManager* w = weaponManager.get();
    const bool rifle = w && w->currentGunType == Gun::GunType::Rifle;
    // Reloading uses this layer for any gun, so a pistol raises it only while reloading.
    SetLayer(kRifleAimLayer, reloading || rifle ? 1.0f : 0.0f);
    SetLayer(kWeaponHoldingLayer, 1.0f);
  } else {
    SetLayer(kWeaponHoldingLayer, 0.0f);
    SetLayer(kRifleAimLayer, 0.0f);
  }
  // Read after the layers are set above, so it already reflects this frame's flags.
  const float target = reloading || a->layerCount() <= kWeaponHoldingLayer ? 0.0f : a->GetLayerWeight(kWeaponHoldingLayer);
  // From 0 towards 1 the weight goes 0.3, 0.51, 0.657; the steps are per frame, not per second.
  lookWeight = Mathf::Lerp(lookWeight, target, kLookEase);
}

void IK::OnAnimatorIK(int /*layerIndex*/) {
  Animator* a = animator.get();
  const Transform* target = lookAtTransform.get();
  if (!a || !target) return;
  a->SetLookAtPosition(target->position());
  a->SetLookAtWeight(lookWeight, lookWeight);
}

}  // namespace game
