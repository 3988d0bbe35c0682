#pragma once
// Draws the grapple rope with the entity's line renderer, after all per-frame updates: from the
// hero's hand to a far end that shoots out towards the grapple point, with a sine wave across
// the rope whose amplitude a damped spring throws out and lets die, so the rope snaps straight.
// While no swing runs the line has no points.

#include "engine/core/AnimationCurve.h"
#include "engine/core/Reflect.h"
#include "engine/render/LineRenderer.h"
#include "game/abilities/Spring.h"

namespace game {

class GrappleSystem;

class GrapplingRope : public engine::Component {
 public:
  int quality = 100;            // rope segments (the line has quality + 1 points); read as at least 1 (default 100)
  float damper = 14;            // spring damping, 1/s (default 14)
  float strength = 800;         // spring stiffness, 1/s² (default 800)
  float velocity = 15;          // spring velocity given at the first frame of a swing, 1/s (default 15)
  float waveCount = 3;          // half-waves along the rope (default 3)
  float waveHeight = 1;         // m, wave amplitude (default 1)
  engine::AnimationCurve affectCurve = engine::AnimationCurve::Constant(0, 1, 1);  // wave weight along the rope at 0..1 (default 1 everywhere)

  /// Redraws the rope (called after all per-frame updates).
  void DrawRope();

  /// The rope's moving far end.
  engine::Vector3 currentEnd() const { return currentGrapplePosition; }
  /// The spring's current value (the wave amplitude factor).
  float springValue() const { return spring.Value(); }

  static void Reflect(engine::TypeBuilder<GrapplingRope>& t);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  Spring spring;
  engine::Ref<engine::LineRenderer> lr;
  engine::Vector3 currentGrapplePosition{0, 0, 0};
  engine::Ref<GrappleSystem> grappleSystem;
};

}  // namespace game
