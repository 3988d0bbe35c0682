/*
 * Registers a component with the physics world while it is enabled, and answers questions about
 * its body, pose and bounds. The answers do not depend on registration: without a world the body
 * is searched for up the hierarchy, and without a built shape the bounds come from a temporary
 * one.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  // Normally OnDisable already unregistered; this covers components that never got one.
  if (world_) world_->RemoveCollider(*this);
  object_.reset();  // the object refers to the shape, declared after it
}

void Collider::Reflect(TypeBuilder<Collider>& t) {
  t.field("isTrigger", &Collider::isTrigger).field("friction", &Collider::friction).field("bounciness", &Collider::bounciness);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (world_) {
    // Queued changes are applied first, since they may alter the owner returned next.
    world_->FlushPending();
    return owner_;
  }
  // Not simulated (disabled or inactive): report the body it would belong to.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (auto* rb = t->entity().GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

Vector3 Collider::worldCenter() const { return transform().TransformPoint(center); }

Quaternion Collider::worldRotation() const { return transform().rotation(); }

// By default a collider adds no volume, so it has no mass share in a compound body.
float Collider::Volume(const Vector3& scale) const { return 0.0f; }

Bounds Collider::bounds() const {
  if (shape_) {
    btVector3 lo, hi;
    // The box uses the transform's current pose, so it follows a move made since the last step.
    shape_->getAabb(ToBt(worldCenter(), worldRotation()), lo, hi);
    Bounds b;
    b.SetMinMax(FromBt(lo), FromBt(hi));
    return b;
  }
  auto shape = BuildShape(transform().lossyScale());
  // Colliders without a shape get an empty box at their centre.
  if (!shape) return Bounds(worldCenter(), Vector3::zero);
  btVector3 lo, hi;
  shape->getAabb(ToBt(worldCenter(), worldRotation()), lo, hi);
  Bounds b;
  b.SetMinMax(FromBt(lo), FromBt(hi));
  return b;
}

// This fallback measures against the bounding box, so the result can lie off the real surface.
Vector3 Collider::ClosestPoint(const Vector3& position) const { return bounds().ClosestPoint(position); }

}  // namespace engine
