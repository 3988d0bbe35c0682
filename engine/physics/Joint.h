#pragma once
// Base of the joints: links the Rigidbody on this entity to `connectedBody` (or to a fixed point
// in the world when it is empty). Anchors are in the local space of their entity. A joint whose
// force exceeds `breakForce` (or torque exceeds `breakTorque`) breaks: the joint component is
// destroyed at the end of the frame.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;

class Joint : public Component {
 public:
  ~Joint() override;

  Ref<Rigidbody> connectedBody;                // other body, empty = anchored to the world
  Vector3 anchor = Vector3::zero;              // metres, this entity's local space
  Vector3 axis = Vector3::right;               // main axis, this entity's local space
  bool autoConfigureConnectedAnchor = true;    // connectedAnchor is computed to match anchor at start
  Vector3 connectedAnchor = Vector3::zero;     // metres, connected body's local space (world if none)
  float breakForce = Mathf::Infinity;          // N, > 0
  float breakTorque = Mathf::Infinity;         // N·m, > 0
  bool enableCollision = false;                // the two bodies collide with each other

  static void Reflect(TypeBuilder<Joint>& t);

  /// False once the joint broke (it is then being destroyed).
  bool broken() const { return broken_; }

 protected:
  Joint() = default;
  void OnEnable() override;
  void OnDisable() override;

  /// Called by the physics world before each step (bodies exist).
  virtual void PrepareStep(float dt) = 0;
  /// Called after each step; returns the force (N) and torque (N·m) the joint carried.
  virtual void AfterStep(float dt, float& force, float& torque) = 0;
  /// Releases simulation objects (bodies are about to change or go away). Derived joints with
  /// simulation objects call it from their own destructor too.
  virtual void Release() {}
  /// Leaves the physics world (from derived destructors, while their Release still applies).
  void Detach();

  Rigidbody* ownBody() const;
  /// World position of the anchor and of the connected anchor.
  Vector3 worldAnchor() const;
  Vector3 worldConnectedAnchor() const;
  /// Fills connectedAnchor from the current anchor when autoConfigureConnectedAnchor is set.
  void AutoConfigure();

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  mutable Ref<Rigidbody> ownBody_;  // cache of ownBody()'s lookup
  uint64_t serial_ = 0;  // order of registration: joints are prepared (and built) in this order
  bool dormant_ = false;  // no own body in the world: left out of the steps until one registers
  bool broken_ = false;
  bool configured_ = false;
};

}  // namespace engine
