#pragma once
// Gliding: in the air with no ground within `groundDetectionRange` below and movement input
// held, the hero lies along its forward axis, flies forward at `glidingForwardSpeed` and sinks
// at exactly `glidingDownwardForce` (once the animator has entered "Glide"). Runs in the physics
// step; drives the motor's gravity multiplier (1 while gliding, 2 otherwise). Ground ("OnGround")
// or a grapple ("grapple") ends it. Wall crawling switches this component off on a wall.
// Inside static geometry (a ground slab the body was pushed into) there is no glide: the ray
// sees nothing from in there, and the body is lifted onto the top when it is within 2 m.
//
// Animator: reads "OnGround", "grapple" and the layer-0 state name; writes "isGliding".

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ThirdPersonCharacter;

class GlidingSystem : public engine::Component {
 public:
  float glidingForwardSpeed = 10;      // m/s forward while gliding (default 10)
  float glidingDownwardForce = 2;      // m/s constant sink speed while gliding (default 2)
  float groundDetectionRange = 3;      // m, length of the ground ray from 0.5 m above the pivot (default 3)
  engine::LayerMask detectableLayers;  // layers that count as ground for the ground ray (default none)

  /// Called every frame by the input layer: whether there is any movement input.
  void SetGlideInput(bool _isGliding);
  /// The hero glides: the glide wish survived the checks of the last physics step.
  bool gliding() const { return glidingNow; }

  static void Reflect(engine::TypeBuilder<GlidingSystem>& t);

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDisable() override;
  /// Whether `origin` (the ground ray's start) lies inside a static collider on the detectable
  /// layers; lifts the body onto that collider's top when it is close above the feet.
  bool LeaveStaticGeometry(const engine::Vector3& origin);

 private:
  bool isGliding = false;  // glide wish, cleared here when gliding is impossible
  bool glidingNow = false;  // the outcome of the last physics step (what "isGliding" shows)
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::CapsuleCollider> capCollider;
  engine::Ref<ThirdPersonCharacter> thirdPersonCharacter;
};

}  // namespace game
