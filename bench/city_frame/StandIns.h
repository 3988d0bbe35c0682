#pragma once
// Stand-in bodies for the population kinds that have no template yet (--stand-ins), and the
// same bodies for the physics floor: a 70 kg walking capsule and a 1,500 kg car on four wheel
// colliders. Two small driver components move them the way gameplay will: the walker follows a
// navmesh agent (followBody) by setting its body's velocity, the driver follows the street graph
// with throttle, brake and steering on its wheels.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "CarPilot.h"
#include "StreetNetwork.h"

namespace engine {
class Entity;
class NavMeshAgent;
class Rigidbody;
class WheelCollider;
class World;
}  // namespace engine

namespace game {
class ThirdPersonCharacter;
}  // namespace game

namespace bench {

/// A 0.3 m × 1.8 m capsule body with frozen rotation at `at` (standing on it).
engine::Entity* MakeWalkerBody(engine::World& world, const engine::Vector3& at, const char* name = "StandInPedestrian");
/// A 1.8 × 0.5 × 4 m box on four 0.35 m wheels, facing `rotation`.
engine::Entity* MakeCarBody(engine::World& world, const engine::Vector3& at, const engine::Quaternion& rotation,
                            const char* name = "StandInCar");

/// Walks to random navmesh points within `wanderRadius`: through the entity's character motor
/// when it has one (as the pedestrian AI will), else by setting its body's velocity to the
/// agent's desired velocity. Adds a followBody agent when the entity has none.
class StandInWalker : public engine::Component {
 public:
  float wanderRadius = 60.0f;  // m, how far the next destination may be
  float speed = 1.4f;          // m/s, walking speed

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::NavMeshAgent> agent_;
  engine::Ref<game::ThirdPersonCharacter> character_;
};

/// Drives its car along the street graph (CarPilot) at about 9 m/s.
class StandInDriver : public engine::Component {
 public:
  const StreetNetwork* network = nullptr;
  StreetSpot route;  // where it starts on the network (path, node index, direction)

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  CarPilot pilot_;
};

}  // namespace bench
