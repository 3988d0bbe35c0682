#pragma once
// The rocket's warhead. The first contact of the rocket destroys it; when the rocket goes (by
// contact or at the end of the lifetime its gun gave it) it explodes once: an explosion effect, a
// push on every rigid body in the blast radius, the warhead's damage to every damageable collider
// in the radius (the firer included), and the blast sound where the rocket was.
//
// It does not explode when it goes with its scene (restart, back to the menu): spawning and
// dealing damage while the scene is torn down would touch half-destroyed components.

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"

namespace engine {
class Collider;
}

namespace game {

class WarheadRPG : public engine::Component {
 public:
  static constexpr float kEffectExtraSeconds = 5;  // s the effect outlives its particle duration
  static constexpr float kAudioSeconds = 3;        // s the sound's entity lives
  static constexpr float kAudioSpatialBlend = 0.5f;  // half positional

  int damage = 0;                        // damage to each damageable collider in the blast; the gun's damage (default 0)
  engine::TemplateRef explosionEffect;   // explosion effect template (default none)
  float explosionRadius = 5;             // m, blast radius (default 5)
  float explosionForce = 20;             // blast strength: impulse ×3 (N·s), lifted by force/5 m (default 20)
  engine::AssetRef<engine::AudioClip> explosionAudio;  // explosion sound (default none)
  bool hasHit = false;                   // state: the first contact was handled
  bool exploded = false;                 // state: the explosion ran

  /// Runs the explosion now (once): effect, push, damage, sound.
  void Explode();

  // The steps of the explosion, in the order Explode() runs them.
  void InitiateExplosionEffect();
  void ApplyExplosionImpact();
  void ApplyDamageToNearby(engine::Collider* _colInfo);
  void PlayExplosionAudio();

  static void Reflect(engine::TypeBuilder<WarheadRPG>& t);

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnDestroy() override;
};

}  // namespace game
