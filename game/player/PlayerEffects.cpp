/*
 * Starts and stops the wind particles each frame from the animator's state alone; without an
 * animator the hero never counts as fast.
 */
#include "game/player/PlayerEffects.h"

using namespace engine;

namespace game {

void PlayerEffects::Reflect(TypeBuilder<PlayerEffects>& t) { t.field("fastRunWindEffect", &PlayerEffects::fastRunWindEffect); }

void PlayerEffects::Awake() { animator = GetComponent<Animator>(); }

bool PlayerEffects::IsFast() const {
  const Animator* a = animator.get();
  if (!a) return false;
  // HasParameter is asked first, so a flag the animator lacks reads as false and GetBool is not
  // called for it.
  auto flag = [a](std::string_view name) { return a->HasParameter(name) && a->GetBool(name); };
  if (flag("grapple")) return true;
  if (flag("isGliding") && a->GetCurrentAnimatorStateInfo(0).IsName("Glide")) return true;
  return flag("isSprinting") && flag("OnGround");
}

void PlayerEffects::Update() {
  ParticleSystem* wind = fastRunWindEffect.get();
  if (!wind) return;
  if (IsFast()) wind->Play();  // keeps running when it already plays
  else if (wind->isPlaying()) wind->Stop();
}

}  // namespace game
