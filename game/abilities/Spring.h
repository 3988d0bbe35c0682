#pragma once
// A one-dimensional damped spring (not a component): the grapple rope's wave amplitude. With
// target 0 a throw gives it a velocity, the value swings out and the damping brings it back.

namespace game {

class Spring {
 public:
  /// One explicit Euler step of `deltaTime` seconds towards the target.
  void Update(float deltaTime);
  /// Velocity and value back to 0 (the settings and the target stay).
  void Reset();
  void SetValue(float value) { value_ = value; }
  void SetTarget(float target) { target_ = target; }
  void SetDamper(float damper) { damper_ = damper; }
  void SetStrength(float strength) { strength_ = strength; }
  void SetVelocity(float velocity) { velocity_ = velocity; }
  float Value() const { return value_; }

 private:
  float strength_ = 0;  // stiffness, 1/s² per unit of distance to the target
  float damper_ = 0;    // damping, 1/s
  float target_ = 0;    // rest value
  float velocity_ = 0;  // units per second
  float value_ = 0;     // current value
};

}  // namespace game
