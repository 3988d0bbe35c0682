#pragma once
// A wheel of a vehicle body: a ray cast along the wheel's down axis finds the ground, a spring
// and damper along the suspension carry the body, and two slip curves turn forward and sideways
// slip into tyre forces. The wheel spins with its own inertia under motor torque, brake torque
// and ground friction. Forces act on the attached Rigidbody inside the physics step.
//
// Geometry: `center` (entity-local) is the wheel centre at full compression; the wheel hangs up
// to `suspensionDistance` below it along the entity's down axis. The entity's forward axis,
// turned by `steerAngle` about its up axis, is the rolling direction.

#include "engine/physics/Collider.h"
#include "engine/physics/JointSpring.h"
#include "engine/physics/WheelFrictionCurve.h"
#include "engine/physics/WheelHit.h"

namespace engine {

class WheelCollider : public Collider {
 public:
  // ---- settings (defaults used when a vehicle sets nothing) ----
  float radius = 0.5f;                 // metres, > 0
  float mass = 20.0f;                  // kg, > 0: spin inertia = ½·mass·radius²
  float wheelDampingRate = 0.25f;      // N·m·s: spin damping torque per rad/s
  float suspensionDistance = 0.3f;     // metres of travel below `center`, ≥ 0
  float forceAppPointDistance = 0.0f;  // metres along the wheel's up axis above the centre-of-mass height where tyre forces act
  JointSpring suspensionSpring;        // spring 35000 N/m, damper 4500 N·s/m, targetPosition 0.5
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  float motorTorque = 0.0f;            // N·m, positive drives forward
  float brakeTorque = 0.0f;            // N·m, ≥ 0
  float steerAngle = 0.0f;             // degrees about the wheel's up axis, positive turns right

  static void Reflect(TypeBuilder<WheelCollider>& t);

  // ---- state ----
  /// Spin in revolutions per minute, positive when rolling forward.
  float rpm() const { return spin_ * 60.0f / (2.0f * 3.14159265f); }
  bool isGrounded() const { return grounded_; }
  /// Share of the body's mass carried by this wheel (kg), from the wheel layout and the centre
  /// of mass; the suspension preload carries it at the spring's target position.
  float sprungMass() const { return sprungMass_; }
  /// Ground contact of the last step; false (and `hit` untouched) in the air.
  bool GetGroundHit(WheelHit& hit) const;
  /// Wheel centre and rotation (steer and spin) for drawing the wheel mesh.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  /// Suspension compression of the last step: 0 = fully extended, 1 = fully compressed.
  float compression() const { return compression_; }

  Bounds bounds() const override;
  Vector3 ClosestPoint(const Vector3& position) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
  ShapeSignature Signature() const override;
  float Volume(const Vector3& scale) const override { return 0.0f; }

 private:
  friend class PhysicsWorld;
  friend class WheelSolver;

  float spin_ = 0.0f;         // rad/s
  float spinAngle_ = 0.0f;    // degrees, for GetWorldPose
  float compression_ = 0.0f;  // 0..1
  float sprungMass_ = 0.0f;
  bool grounded_ = false;
  WheelHit hit_;
  float lastBrakeTorque_ = 0.0f;  // for waking a sleeping body when the brake is released
  float lastSteerAngle_ = 0.0f;
};

}  // namespace engine
