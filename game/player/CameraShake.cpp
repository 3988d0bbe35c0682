/*
 * Shakes the main camera by adding a fading offset in LateUpdate and taking it back in the next
 * Update, so offsets do not pile up. HeroHit, Explosion and HardLanding look up the component on
 * the main camera and turn an event into an amplitude and a duration for Shake, which holds a
 * single running shake. The applied offset and the resulting position are kept between frames, so
 * that RemoveOffset can tell whether something else has moved the camera.
 */
#include "game/player/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace game {

using namespace engine;

void CameraShake::Reflect(TypeBuilder<CameraShake>& t) {
  t.field("hitAmplitude", &CameraShake::hitAmplitude)
      .field("hitReferenceDamage", &CameraShake::hitReferenceDamage)
      .field("hitDuration", &CameraShake::hitDuration)
      .field("explosionAmplitude", &CameraShake::explosionAmplitude)
      .field("explosionRadius", &CameraShake::explosionRadius)
      .field("explosionDuration", &CameraShake::explosionDuration)
      .field("landingAmplitude", &CameraShake::landingAmplitude)
      .field("hardLandingSpeed", &CameraShake::hardLandingSpeed)
      .field("landingDuration", &CameraShake::landingDuration)
      .field("frequency", &CameraShake::frequency)
      .field("maxOffset", &CameraShake::maxOffset)
      .field("collisionMask", &CameraShake::collisionMask)
      .field("amplitude", &CameraShake::amplitude)
      .field("remaining", &CameraShake::remaining)
      .order(1000);  // after the follow cameras in every pass
}

// Falls with the square of the distance: 10 m from a source of radius 40 m gives 0.75 * 0.75 =
// 0.5625. The negated tests also turn NaN into 0.
float CameraShake::DistanceFactor(float distance, float radius) {
  if (!(radius > 0) || !(distance < radius)) return 0;
  const float k = 1 - std::max(distance, 0.0f) / radius;
  return k * k;
}

// Fades with the square of the time left, so halfway through a quarter of the amplitude remains.
float CameraShake::CurrentAmplitude() const {
  if (!(remaining > 0) || !(duration > 0)) return 0;
  const float k = remaining / duration;
  return amplitude * k * k;
}

// Shakes replace each other and do not add up. An amplitude of 0.2 has faded to 0.05 at half time,
// so a new 0.06 takes over while 0.04 is dropped.
void CameraShake::Shake(float a, float d) {
  if (!(a > 0) || !(d > 0) || !std::isfinite(a) || !std::isfinite(d)) return;
  if (a < CurrentAmplitude()) return;
  amplitude = a;
  duration = d;
  remaining = d;
}

void CameraShake::ShakeFrom(Vector3 source, float a, float radius, float d) {
  Shake(a * DistanceFactor(Vector3::Distance(source, transform().position()), radius), d);
}

CameraShake* CameraShake::Main() {
  // As Camera::main() picks it, without its warning: scenes without a game camera (tests,
  // template previews) blow things up too.
  Camera* best = nullptr;
  for (Camera* c : Camera::allCameras())
    if (c->entity().CompareTag("MainCamera") && !c->entity().destroyPending() &&
        (!best || c->instanceId() < best->instanceId()))
      best = c;
  return best ? best->entity().GetComponent<CameraShake>() : nullptr;
}

void CameraShake::HeroHit(float damage) {
  CameraShake* s = Main();
  if (!s || !(damage > 0) || !(s->hitReferenceDamage > 0)) return;
  // With a reference damage of 20, a hit of 2 gives 0.1, raised to 0.25, and a hit of 100 gives 5,
  // cut to 2.
  s->Shake(s->hitAmplitude * Mathf::Clamp(damage / s->hitReferenceDamage, 0.25f, 2.0f), s->hitDuration);
}

void CameraShake::Explosion(Vector3 position) {
  if (CameraShake* s = Main()) s->ShakeFrom(position, s->explosionAmplitude, s->explosionRadius, s->explosionDuration);
}

void CameraShake::HardLanding(float fallSpeed) {
  CameraShake* s = Main();
  if (!s || !(s->hardLandingSpeed > 0) || !(fallSpeed >= s->hardLandingSpeed)) return;
  // The test above makes the ratio at least 1, so the scale runs from 1 to 2.
  s->Shake(s->landingAmplitude * std::min(fallSpeed / s->hardLandingSpeed, 2.0f), s->landingDuration);
}

void CameraShake::RemoveOffset() {
  // Only when nothing moved the camera since: a follow camera that placed it again has already
  // dropped the offset.
  if (appliedOffset != Vector3::zero && transform().position() == shakenPosition)
    transform().SetPosition(shakenPosition - appliedOffset);
  // Cleared in both cases, so a second call before the next LateUpdate subtracts nothing.
  appliedOffset = Vector3::zero;
}

void CameraShake::Update() { RemoveOffset(); }

void CameraShake::OnDisable() { RemoveOffset(); }

void CameraShake::LateUpdate() {
  const float dt = Time::deltaTime();
  remaining = std::max(0.0f, remaining - dt);
  clock += dt;
  const float a = std::min(CurrentAmplitude(), maxOffset);
  if (!(a > 0)) return;
  // Smooth jitter: three sines of unrelated rates per axis, so it never repeats visibly.
  const float w = 2 * Mathf::PI * frequency * clock;
  // Dividing by 1.6, the sum of the two weights, keeps each axis within -1 to 1.
  const float jx = (std::sin(w) + 0.6f * std::sin(w * 2.31f + 1.3f)) / 1.6f;
  const float jy = (std::sin(w * 1.17f + 0.7f) + 0.6f * std::sin(w * 2.73f + 2.1f)) / 1.6f;
  Vector3 offset = (transform().right() * jx + transform().up() * jy) * a;
  // Both axes at their peak would reach about 1.41 times the amplitude, so the length is capped
  // again.
  const float length = std::min(offset.magnitude(), maxOffset);
  if (!(length > 1e-5f)) return;
  const Vector3 base = transform().position();
  const Vector3 dir = offset / offset.magnitude();
  // A small sphere swept along the offset: the shaken camera keeps this gap to every surface.
  RaycastHit hit;
  float allowed = length;
  constexpr float kWallGap = 0.1f;  // m
  if (Physics::SphereCast(base, kWallGap, dir, hit, length, collisionMask, QueryTriggerInteraction::Ignore))
    allowed = std::clamp(hit.distance, 0.0f, length);
  appliedOffset = dir * allowed;
  // Stored exactly as it is set, because RemoveOffset compares positions for equality.
  shakenPosition = base + appliedOffset;
  transform().SetPosition(shakenPosition);
}

}  // namespace game
