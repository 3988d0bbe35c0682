#pragma once
// The tyre smoke and tyre sound of one wheel on the ground, shared by cars and bikes: the smoke
// entity is spawned from the vehicle's template on first contact (with its own sound source), its
// tint and sound follow the surface's tag, and it shows while the vehicle rolls on a "grounded"
// surface or skids.

#include <array>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WheelHit.h"
#include "game/vehicles/HitGround.h"

namespace engine {
class AudioSource;
class Entity;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace game {

/// One wheel's smoke entity and its two components, found once when it is spawned.
struct WheelEffectSlot {
  engine::Ref<engine::Entity> entity;        // the smoke, spawned on the wheel's first contact
  engine::Ref<engine::ParticleSystem> smoke;  // its particles
  engine::Ref<engine::AudioSource> sound;     // its tyre sound

  /// Stops the smoke (emission off), as for a wheel in the air.
  void StopSmoke() const;
  /// Stops the smoke and silences the sound at once.
  void Silence() const;
};

struct WheelGroundState {
  bool brake = false;       // the brake pedal or hand brake is held
  float speed = 0;          // the vehicle's shown speed
  float accel = 0;          // the throttle input, negative when braking against motion
  bool skidWheel = false;   // a wheel whose sideways skids show (a car's rear wheels, a bike's rear)
  float skidVolume = 0.3f;  // the sound's volume while this wheel skids
};

/// Updates the smoke in `slot` for one grounded wheel at `wheel`; `owner` is the vehicle root the
/// smoke hangs under. Does nothing without a template.
void UpdateWheelGroundEffect(WheelEffectSlot& slot, const engine::TemplateRef& smokeTemplate,
                             engine::Transform& owner, const engine::Transform& wheel, const engine::WheelHit& hit,
                             const std::vector<HitGround>& grounds, const WheelGroundState& state, float dt);

}  // namespace game
