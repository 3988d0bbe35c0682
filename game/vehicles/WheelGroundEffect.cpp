/*
 * Spawns a wheel's smoke and sound on demand, then on each call picks clip and tint by surface tag
 * and decides whether the effect shows or fades. The slot keeps the spawned entity and its
 * components between calls, so a fade builds up over successive calls.
 */
#include "game/vehicles/WheelGroundEffect.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"

namespace game {

using namespace engine;

void WheelEffectSlot::StopSmoke() const {
  if (ParticleSystem* ps = smoke.get()) ps->emission.enabled = false;
}

void WheelEffectSlot::Silence() const {
  StopSmoke();
  if (AudioSource* src = sound.get()) {
    src->volume = 0;
    if (src->isPlaying()) src->Stop();
  }
}

void UpdateWheelGroundEffect(WheelEffectSlot& slot, const TemplateRef& smokeTemplate, Transform& owner,
                             const Transform& wheel, const WheelHit& hit, const std::vector<HitGround>& grounds,
                             const WheelGroundState& state, float dt) {
  if (!smokeTemplate.get()) return;
  if (!slot.entity) {
    Entity* e = World::Current().Instantiate(*smokeTemplate.get(), wheel.position(), Quaternion::identity);
    if (!e) return;
    e->name = "WheelParticle";
    e->transform().SetParent(&owner, true);
    auto* src = e->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->volume = 0.2f;
    src->maxDistance = 50;
    src->spatialBlend = 1;
    src->dopplerLevel = 5;
    src->rolloffMode = AudioRolloffMode::Custom;
    slot.entity = e;
    slot.smoke = e->GetComponent<ParticleSystem>();
    slot.sound = src;
  }
  ParticleSystem* ps = slot.smoke.get();
  AudioSource* src = slot.sound.get();
  const float s = hit.sidewaysSlip;
  const bool brake = state.brake;
  const float speed = state.speed;
  bool grounded = false;
  if (hit.collider) {
    // The loop runs on after a match, so with several entries for one tag the last sets grounded
    // and the tint. With no match grounded stays false, and only a skid can show the effect.
    for (const HitGround& g : grounds) {
      if (!hit.collider->CompareTag(g.tag)) continue;
      grounded = g.grounded;
      if (src) {
        // A slip of 0.55 at speed 10 already selects the brake sound, though a skid below needs
        // more than 0.6. The ground sound waits until the current clip has stopped.
        if ((brake || Mathf::Abs(s) > 0.5f) && speed > 1) src->clip = g.brakeSound;
        else if (!(src->clip == g.groundSound) && !src->isPlaying()) src->clip = g.groundSound;
      }
      if (ps) ps->main.startColor = g.brakeColor;
    }
  }
  auto fade = [&] {
    if (ps) ps->emission.enabled = false;
    // With dt 0.02 the factor is 0.2, so a volume of 0.2 drops to 0.16 in one call.
    if (src) src->volume = Mathf::Lerp(src->volume, 0, 10 * dt);
  };
  auto show = [&](float volume) {
    if (ps) ps->emission.enabled = true;
    if (src) {
      src->volume = volume;
      if (!src->isPlaying() && src->isActiveAndEnabled()) src->Play();
    }
  };
  const bool skid = brake || Mathf::Abs(s) > 0.6f;
  if ((!grounded || speed <= 5) && !skid) {
    fade();
  } else if (grounded && speed > 5 && !brake) {
    // Sliding without the brake lands here too: slip 0.8 at speed 20 on a grounded surface plays
    // at 0.2, not at skidVolume.
    show(0.2f);
  } else if (speed <= 1) {
    fade();
  } else if (state.accel < 0 || state.skidWheel) {
    show(state.skidVolume);
  }
}

}  // namespace game
