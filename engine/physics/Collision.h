#pragma once
// What OnCollisionEnter / Stay / Exit receive: the other side of a contact between two
// colliders. Pointers are valid for the duration of the callback only; keep Refs to hold them.

#include <vector>

#include "engine/core/Vector3.h"
#include "engine/physics/ContactPoint.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class Entity;

struct Collision {
  Collider* collider = nullptr;     // the other collider
  Rigidbody* rigidbody = nullptr;   // the other collider's attached body, or null
  Transform* transform = nullptr;   // the other body's transform, else the other collider's
  Entity* entity = nullptr;         // the other collider's own entity (its tag is the one to test)
  std::vector<ContactPoint> contacts;  // empty on exit
  /// Velocity of the other side relative to this one at the first contact point, taken before
  /// the step resolved the impact (m/s). Its magnitude is the impact speed.
  Vector3 relativeVelocity = Vector3::zero;
  /// Total impulse the solver applied to this side in the step (N·s).
  Vector3 impulse = Vector3::zero;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

}  // namespace engine
