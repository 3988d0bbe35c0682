/*
 * Registers joints with the physics world and supplies what derived joints need to build their
 * constraints. Enabling adds the joint, while disabling or destruction takes it out through
 * Detach; ownBody and the anchor methods provide the body and world positions in between.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Joint::~Joint() { Detach(); }

void Joint::Detach() {
  if (world_) world_->RemoveJoint(*this);
}

void Joint::Reflect(TypeBuilder<Joint>& t) {
  t.field("connectedBody", &Joint::connectedBody)
      .field("anchor", &Joint::anchor)
      .field("axis", &Joint::axis)
      .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
      .field("connectedAnchor", &Joint::connectedAnchor)
      .field("breakForce", &Joint::breakForce)
      .field("breakTorque", &Joint::breakTorque)
      .field("enableCollision", &Joint::enableCollision);
}

void Joint::OnEnable() { PhysicsWorld::Get().AddJoint(*this); }

void Joint::OnDisable() { Detach(); }

Rigidbody* Joint::ownBody() const {
  // Asked every step for every joint: the body is looked up once and kept while it lives.
  Rigidbody* rb = ownBody_.get();
  if (!rb) {
    rb = GetComponent<Rigidbody>();
    ownBody_ = rb;
  }
  // An unregistered body is reported as null but stays cached, so it is returned again once it
  // registers.
  return rb && rb->registered() ? rb : nullptr;
}

Vector3 Joint::worldAnchor() const { return transform().TransformPoint(anchor); }

Vector3 Joint::worldConnectedAnchor() const {
  if (Rigidbody* other = connectedBody.get()) return other->transform().TransformPoint(connectedAnchor);
  return connectedAnchor;
}

void Joint::AutoConfigure() {
  if (configured_) return;
  // Set before the flag is tested. While it stays set, a rebuilt constraint reuses the first
  // connectedAnchor, even if the bodies have since drifted apart.
  configured_ = true;
  if (!autoConfigureConnectedAnchor) return;
  const Vector3 p = worldAnchor();
  if (Rigidbody* other = connectedBody.get()) connectedAnchor = other->transform().InverseTransformPoint(p);
  else connectedAnchor = p;
}

}  // namespace engine
