#pragma once
// The kinematic stand-in for a car's wheels while the car is dormant (far from every detail
// focus, its body kinematic and its wheel colliders out of the simulation).
//
// Speed: the drivetrain's motor and brake torques act on wheels that roll without slipping, so
// the car and the spin inertia of its wheels speed up and slow down together; a wheel whose
// torque asks for more ground force than its grip gives slides at its sliding grip and leaves
// its inertia out (a locked wheel under the hand brake). Brakes hold a standing car. Heading: a
// bicycle model, the yaw rate is speed × tan(front steer angle) / wheelbase. Height: the
// chassis keeps the height over the ground it had when it went dormant; the ground is given
// by the owner (a ray every few steps). The tilt (pitch and roll) it had then is kept too.

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace game {

class DormantDrive {
 public:
  /// One wheel's drive this step, as the car's dynamics set it on its wheel collider.
  struct Wheel {
    float motorTorque = 0;  // N·m, positive drives forward
    float brakeTorque = 0;  // N·m, >= 0
    float grip = 1;         // ground force per newton of load while rolling (the curve's peak)
    float slideGrip = 1;    // ground force per newton of load while sliding
    float steerAngle = 0;   // degrees, positive turns right (front wheels)
    bool front = false;     // steers the car (its angle enters the bicycle model)
  };
  /// The car's figures.
  struct Figures {
    float mass = 1000;       // kg, the body
    float wheelMass = 20;    // kg, each wheel (spin inertia ½·m·r²)
    float radius = 0.4f;     // m, wheel radius
    float wheelbase = 2.5f;  // m, front to rear axle
    float gravity = 9.81f;   // m/s²
  };

  /// Starts from the body's pose, its speed along its forward axis (m/s) and the ground height
  /// under it (m).
  void Begin(const engine::Vector3& position, const engine::Quaternion& rotation, float forwardSpeed, float groundY);
  /// Follows a pose written from outside (a teleport) without changing the speed.
  void Resync(const engine::Vector3& position, const engine::Quaternion& rotation, float groundY);
  /// A new ground height under the car (m).
  void SetGround(float groundY) { groundY_ = groundY; }

  /// One step of `dt` seconds with the wheels' torques: the new speed, heading and pose.
  void Step(const Figures& car, const Wheel* wheels, int count, float dt);

  /// m/s along the heading (negative when reversing).
  float speed() const { return speed_; }
  /// The pose after the last step.
  engine::Vector3 position() const { return position_; }
  engine::Quaternion rotation() const;
  /// Unit horizontal heading.
  engine::Vector3 heading() const;
  /// Rolling wheel speed in rpm at the current speed.
  float WheelRpm(float radius) const;
  /// m, height of the entity origin over the ground.
  float rideHeight() const { return rideHeight_; }

 private:
  engine::Vector3 position_;
  float yaw_ = 0;         // degrees about the world up axis
  engine::Quaternion tilt_ = engine::Quaternion::identity;  // the rotation relative to the yaw alone
  float speed_ = 0;       // m/s
  float rideHeight_ = 0;  // m
  float groundY_ = 0;     // m
};

}  // namespace game
