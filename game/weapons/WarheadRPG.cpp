#include "game/weapons/WarheadRPG.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/Dormancy.h"
#include "game/player/CameraShake.h"
#include "game/player/IDamageable.h"

namespace game {

using namespace engine;

void WarheadRPG::Reflect(TypeBuilder<WarheadRPG>& t) {
  t.field("damage", &WarheadRPG::damage)
      .field("explosionEffect", &WarheadRPG::explosionEffect)
      .field("explosionRadius", &WarheadRPG::explosionRadius)
      .field("explosionForce", &WarheadRPG::explosionForce)
      .field("explosionAudio", &WarheadRPG::explosionAudio)
      .field("hasHit", &WarheadRPG::hasHit)
      .field("exploded", &WarheadRPG::exploded);
}

void WarheadRPG::OnCollisionEnter(const Collision&) {
  // Destruction waits for the end of the frame: later contacts before it are ignored.
  if (hasHit) return;
  hasHit = true;
  World::Current().Destroy(&entity());
}

void WarheadRPG::OnDestroy() {
  // Going with the scene (restart, scene change, shutdown) is not a detonation.
  const Scene* scene = entity().scene();
  if (scene == nullptr || !scene->isLoaded()) return;
  Explode();
}

void WarheadRPG::Explode() {
  if (exploded) return;
  exploded = true;
  CameraShake::Explosion(transform().position());
  InitiateExplosionEffect();
  ApplyExplosionImpact();
  PlayExplosionAudio();
}

void WarheadRPG::InitiateExplosionEffect() {
  const auto t = explosionEffect.get();
  if (!t) return;
  World& world = World::Current();
  Entity* effect = world.Instantiate(*t);
  if (effect == nullptr) return;
  effect->transform().SetPosition(transform().position());
  float duration = 0;
  if (const ParticleSystem* ps = effect->GetComponent<ParticleSystem>()) duration = ps->main.duration;
  world.Destroy(effect, duration + kEffectExtraSeconds);
}

void WarheadRPG::ApplyExplosionImpact() {
  const Vector3 centre = transform().position();
  const std::vector<Collider*> inBlast =
      Physics::OverlapSphere(centre, explosionRadius, LayerMask::All(), QueryTriggerInteraction::UseGlobal);
  // Every collider pushes its body and damages once, so the list is taken before anything reacts
  // (a dying pedestrian switches its ragdoll colliders on).
  std::vector<Ref<Collider>> hits(inBlast.begin(), inBlast.end());
  // Far walkers and cars in the blast may be dormant (kinematic): they wake before the push.
  bool woke = false;
  for (const Ref<Collider>& ref : hits)
    if (Collider* c = ref.get())
      if (Rigidbody* body = c->attachedRigidbody()) woke = WakeDormant(*body, false) || woke;
  if (woke) Physics::SyncTransforms();
  for (const Ref<Collider>& ref : hits) {
    Collider* c = ref.get();
    if (c == nullptr) continue;
    if (Rigidbody* body = c->attachedRigidbody())
      body->AddExplosionForce(explosionForce * 3, centre, explosionRadius, explosionForce / 5, ForceMode::Impulse);
    ApplyDamageToNearby(c);
  }
}

void WarheadRPG::ApplyDamageToNearby(Collider* _colInfo) {
  if (_colInfo == nullptr) return;
  // The collider's own entity; a collider that is part of a rigid body's compound shape (a car's
  // body and cabin boxes) answers for that body's entity, which carries the health.
  IDamageable* target = _colInfo->entity().GetComponent<IDamageable>();
  if (target == nullptr) {
    if (Rigidbody* body = _colInfo->attachedRigidbody()) target = body->entity().GetComponent<IDamageable>();
  }
  if (target != nullptr) target->GetDamage(static_cast<float>(damage), &transform());
}

void WarheadRPG::PlayExplosionAudio() {
  if (explosionAudio.get() == nullptr) return;
  World& world = World::Current();
  Entity* audio = world.CreateEntity("Warhead Audio Source");
  // At the warhead, so the half-positional blast is heard from where it happened.
  audio->transform().SetPosition(transform().position());
  AudioSource* source = audio->AddComponent<AudioSource>();
  source->spatialBlend = kAudioSpatialBlend;
  source->playOnAwake = false;
  source->PlayOneShot(explosionAudio);
  world.Destroy(audio, kAudioSeconds);
}

}  // namespace game
