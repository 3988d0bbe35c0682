#pragma once
// Throttle, brake and steering for a four-wheel car body following the street graph: towards the
// lane point of the next node, cruising at `cruiseSpeed` (slower through sharp turns), on to a
// random leaving path at each junction. No sensing: cars drive through each other's way (the
// stand-ins and the physics floor need moving bodies, not traffic rules).

#include <vector>

#include "StreetNetwork.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace bench {

class CarPilot {
 public:
  float cruiseSpeed = 9.0f;  // m/s

  /// Takes the car's body and its wheels (the two frontmost steer) and where
  /// it starts on the network.
  void Attach(engine::Rigidbody& body, const StreetNetwork& network, const StreetSpot& start);
  /// Sets the wheels' torques and steering for the coming physics step.
  void Step();
  /// For a kinematic body (a far car): moves it along the same route by `dt` seconds of driving
  /// (MovePosition / MoveRotation) at the speed Step aims for, turning towards the lane point at
  /// most as sharply as the steering allows; the wheels' torques are cleared.
  void Glide(float dt);
  /// m/s along the car's heading of the last Glide.
  float glideSpeed() const { return glideSpeed_; }

 private:
  engine::Ref<engine::Rigidbody> body_;
  std::vector<engine::Ref<engine::WheelCollider>> wheels_;
  const StreetNetwork* network_ = nullptr;
  StreetSpot route_;
  int target_ = 1;  // node index along the route's path
  float glideSpeed_ = 0;  // m/s
  /// The lane point to drive at from `pos` (the next one once within 5 m); y = 0.
  engine::Vector3 Goal(const engine::Vector3& pos);
};

}  // namespace bench
