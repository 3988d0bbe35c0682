#pragma once
// A short shake of the game camera: on the hero being hit, on explosions near the camera and,
// lightly, on the hero's hard landings. It sits on the camera entity and works as an offset
// after the follow: in LateUpdate, after the follow cameras have placed the camera, it moves the
// camera sideways and up by a jitter whose amplitude falls to zero over the shake's duration; in
// Update, before any follow runs, it takes last frame's offset away again, so the follow cameras
// (which smooth from the camera's own pose) never see it. The offset is kept out of walls by a
// small sphere swept from the unshaken position, and it is at most `maxOffset` long.
//
// Gameplay code calls the static hooks (HeroHit, Explosion, HardLanding); they reach the shake on
// the main camera and do nothing when it has none.

#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

namespace game {

class CameraShake : public engine::Component {
 public:
  float hitAmplitude = 0.08f;          // m, shake of a hit of `hitReferenceDamage`
  float hitReferenceDamage = 20;       // damage giving `hitAmplitude`; weaker hits shake less, stronger up to twice
  float hitDuration = 0.3f;            // s
  float explosionAmplitude = 0.3f;     // m, shake of an explosion at the camera
  float explosionRadius = 45;          // m, explosions farther away do not shake it
  float explosionDuration = 0.7f;      // s
  float landingAmplitude = 0.05f;      // m, shake of a landing at `hardLandingSpeed`
  float hardLandingSpeed = 14;         // m/s falling speed from which a landing shakes (up to twice as much)
  float landingDuration = 0.25f;       // s
  float frequency = 14;                // Hz, rate of the jitter
  float maxOffset = 0.35f;             // m, longest offset
  engine::LayerMask collisionMask{0xFFFFFFFFu};  // layers the offset may not push the camera into

  /// Starts a shake of `amplitude` metres that dies away over `duration` seconds. A shake weaker
  /// than the one running now is dropped; a stronger one replaces it.
  void Shake(float amplitude, float duration);
  /// A shake from something at `source`: `amplitude` × DistanceFactor(distance to the camera, radius).
  void ShakeFrom(engine::Vector3 source, float amplitude, float radius, float duration);
  /// The amplitude now (m): the start amplitude × (time left / duration)².
  float CurrentAmplitude() const;
  /// The offset applied in the last LateUpdate (world space, m).
  engine::Vector3 currentOffset() const { return appliedOffset; }

  /// 1 at the source, falling with the square of (1 − distance / radius), 0 at the radius and beyond.
  static float DistanceFactor(float distance, float radius);

  /// The hero took `damage`.
  static void HeroHit(float damage);
  /// Something exploded at `position`.
  static void Explosion(engine::Vector3 position);
  /// The hero landed falling at `fallSpeed` m/s (nothing below the camera's hardLandingSpeed).
  static void HardLanding(float fallSpeed);
  /// The shake on the main camera, or null.
  static CameraShake* Main();

  static void Reflect(engine::TypeBuilder<CameraShake>& t);

 protected:
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void RemoveOffset();
  float amplitude = 0;                    // m, start amplitude of the running shake
  float duration = 0;                     // s, of the running shake
  float remaining = 0;                    // s left of it
  float clock = 0;                        // s of shaking, drives the jitter
  engine::Vector3 appliedOffset{0, 0, 0};  // offset added in the last LateUpdate
  engine::Vector3 shakenPosition{0, 0, 0};  // camera position right after adding it
};

}  // namespace game
