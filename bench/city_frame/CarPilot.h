#pragma once
// Throttle, brake and steering for a four-wheel car body following the street graph: towards the
// lane point of the next node, cruising at `cruiseSpeed` (slower through sharp turns), on to a
// random leaving path at each junction. No sensing: cars drive through each other's way (the
// stand-ins and the physics floor need moving bodies, not traffic rules).

#include <vector>

#include "StreetNetwork.h"
#include "engine/core/Object.h"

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

 private:
  engine::Ref<engine::Rigidbody> body_;
  std::vector<engine::Ref<engine::WheelCollider>> wheels_;
  const StreetNetwork* network_ = nullptr;
  StreetSpot route_;
  int target_ = 1;  // node index along the route's path
};

}  // namespace bench
