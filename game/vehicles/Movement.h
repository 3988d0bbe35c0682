#pragma once
// The helicopter's flight model. While the rotors turn faster than `moveOnPercentage` of their
// full speed the helicopter flies: gravity off, the root kept level, smoothed climb, sideways and
// forward speeds moved into the rigid body's position, a smoothed turn rate as its angular
// velocity, the visual body tilted towards the travel, and standing still in the air without
// input. Slower rotors leave the body to gravity. Inputs come from HeliControls every frame.

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class Rotator;
class HeliAudioManager;

class Movement : public engine::Component {
 public:
  float movementSpeed = 10;       // m/s, horizontal speed at full input
  float movementSmoothness = 1;   // s, smooth time of horizontal motion, tilt and turning
  float movementAngle = 30;       // degrees, body tilt at full input
  float yRotationSpeed = 10;      // turn rate factor at full input (× dt = rad/s)
  float moveOnPercentage = 0.5f;  // fraction of fanRotationSpeed above which it flies
  float upDownSpeed = 5;          // m/s, climb speed at full input
  float upDownSmoothness = 1;     // s, smooth time of climbing
  float fanRotationSpeed = 10;    // full rotor speed
  engine::Ref<engine::Transform> bodyTransform;  // visual body that tilts

  /// Stores this frame's inputs; `rotate` is clamped to −1..1.
  void SetInputs(float vertical, float horizontal, float upDown, bool engineEnabled, float rotate);

  /// The rotors are fast enough to fly (as decided in the last frame).
  bool flying() const { return flying_; }

  static void Reflect(engine::TypeBuilder<Movement>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  /// How far (m, up to `wanted`) the root may go down from `from` before it meets the ground.
  float GroundClearance(const engine::Vector3& from, float wanted) const;

  float vertical = 0, horizontal = 0, upDown = 0, rotate = 0;  // last inputs
  bool engineEnabled = false;                                   // last engine flag
  float verticalVel = 0, horizontalVel = 0, upDownVel = 0;      // smoothing velocities
  float yAngleVelocity = 0, xAngleVelocity = 0, zAngleVelocity = 0;
  float zVel = 0, xVel = 0, yVelocity = 0;  // m/s: forward, sideways, vertical
  float yAngle = 0;                         // current turn rate value
  float xAngle = 0, zAngle = 0;             // degrees: body pitch and roll
  bool flying_ = false;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<Rotator> rotator;
  engine::Ref<HeliAudioManager> audioManager;
};

}  // namespace game
